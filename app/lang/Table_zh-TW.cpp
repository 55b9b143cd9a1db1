// Chinese (Traditional) texts of the user interface.
#include "app/lang/Tables.h"

namespace PlvLang {

extern const Pair PairsZhTw[] = {
    {nullptr, nullptr},
};

} // namespace PlvLang
