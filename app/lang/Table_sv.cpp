// Swedish texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsSv[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
