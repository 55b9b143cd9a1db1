// Portuguese (Brazil) texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsPtBr[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
