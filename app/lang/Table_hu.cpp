// Hungarian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsHu[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
