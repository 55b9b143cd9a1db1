// Thai texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsTh[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
