// Estonian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsEt[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
