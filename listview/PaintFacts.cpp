#include "listview/PaintFacts.h"

namespace PlvList {

ListFacts FactsFor(const ListView& list)
{
    (void)list;
    return ListFacts{};
}

} // namespace PlvList
