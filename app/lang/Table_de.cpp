// German texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsDe[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
