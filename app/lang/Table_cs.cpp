// Czech texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsCs[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
