// Slovenian texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsSl[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
