// Hebrew texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsHe[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
