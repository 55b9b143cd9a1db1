// Japanese texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsJa[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
