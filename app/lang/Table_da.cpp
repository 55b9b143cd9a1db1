// Danish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsDa[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
