// Portuguese (Portugal) texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsPtPt[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
