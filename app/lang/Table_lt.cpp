// Lithuanian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsLt[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
