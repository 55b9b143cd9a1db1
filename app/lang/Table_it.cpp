// Italian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsIt[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
