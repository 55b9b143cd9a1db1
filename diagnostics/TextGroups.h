#pragma once
// The program's menus and dialogs as their own builders make them in the current language, each as
// the texts that stand together in it: the language check looks for two that mark one access key.
#include "base/AccessKeys.h"

#include <vector>

namespace PlvTest {

std::vector<PlvAccessKeys::Group> TextGroups();

} // namespace PlvTest
