// Bulgarian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsBg[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
