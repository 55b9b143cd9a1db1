// Spanish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsEs[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
