// Finnish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsFi[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
