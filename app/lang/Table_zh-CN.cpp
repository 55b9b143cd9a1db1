// Chinese (Simplified) texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsZhCn[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
