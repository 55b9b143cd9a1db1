// Serbian (Latin) texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsSrLatn[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
