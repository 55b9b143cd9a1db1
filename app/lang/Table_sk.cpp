// Slovak texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsSk[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
