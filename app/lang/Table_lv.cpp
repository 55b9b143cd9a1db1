// Latvian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsLv[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
