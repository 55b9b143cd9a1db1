#include "programs/Arrange.h"

namespace PlvArrange {

// Groups, extra items and the user's order are not stored yet: the scanned order stands.

void ApplyGroups(ProgramsTree&) {}

void ApplyExtras(ProgramsTree&, ListItem&) {}

void ApplyOrder(ProgramsTree&, ListItem&) {}

void ApplyGroupOrder(ProgramsTree&) {}

} // namespace PlvArrange
