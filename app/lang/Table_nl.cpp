// Dutch texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsNl[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
