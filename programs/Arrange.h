#pragma once
// The user's arrangement of the programs tree: groups, extra items, the user's order and the
// group order, applied in this order to every tree being built.
#include "programs/ListItem.h"

namespace PlvArrange {

void ApplyGroups(ProgramsTree& tree);
void ApplyExtras(ProgramsTree& tree, ListItem& root);
void ApplyOrder(ProgramsTree& tree, ListItem& root);
void ApplyGroupOrder(ProgramsTree& tree);

} // namespace PlvArrange
