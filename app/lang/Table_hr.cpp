// Croatian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsHr[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
