// French texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsFr[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
