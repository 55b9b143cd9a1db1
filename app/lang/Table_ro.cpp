// Romanian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsRo[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
