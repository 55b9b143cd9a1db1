// Arabic texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsAr[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
