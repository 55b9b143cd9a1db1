// Norwegian Bokmål texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsNb[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
