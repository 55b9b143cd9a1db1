// Korean texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsKo[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
