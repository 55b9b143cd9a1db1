// Greek texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsEl[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
