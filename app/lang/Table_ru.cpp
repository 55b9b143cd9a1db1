// Russian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsRu[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
