// Ukrainian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsUk[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
