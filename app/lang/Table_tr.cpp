// Turkish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsTr[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
