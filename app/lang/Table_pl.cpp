// Polish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsPl[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
