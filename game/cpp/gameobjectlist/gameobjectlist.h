// The object type table: the 164 cell names of the level data, their type
// codes 1..157, and the factory that builds the piece class of a code.
//
// Adding a piece class is one line in the class table of gameobjectlist.cpp
// (its first and last code and its maker) and the include of its header
// there. The table is plain data in that one file: nothing registers itself
// at static initialisation.
#pragma once

#include <map>
#include <string>

#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

// Name -> type code; empty at start-up, filled at the first lookup.
extern std::map<std::string, int> g_gameObjectTypes;

// Fills g_gameObjectTypes with the 164 pairs; nothing when it is not empty.
void initGameObjectTypes();
// The code of a name (exact, case-sensitive), 0 for a name not in the table.
int lookupGameObjectType(const std::string& name);
// " ", "filler" and "empty": cells without a piece.
bool isEmptyCellName(const std::string& name);
// Codes whose cell gets a floor tile under the piece: 8, 9, 10, 18, 20,
// 46..49, 54..57, 78..157 (the caller adds the name "empty").
bool needsFloor(int code);
// The first name of the table with the code ("hive_item_C_n" for a bee), or
// an empty string.
std::string gameObjectTypeName(int code);
// Whether the factory builds a class for the code.
bool hasGameObjectClass(int code);

// GameObject::create(code) is declared in GameObject; it is defined in
// gameobjectlist.cpp with the class table.

}  // namespace tovak::vantrel
