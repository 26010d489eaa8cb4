/*
 * Maps the level data's cell names to integer type codes and builds the piece object for a code.
 * The names come from three constant tables: single names, n/s/e/w directional families and
 * numbered runs. allNames expands these once into a static list, and initGameObjectTypes copies
 * that list into g_gameObjectTypes on first use. lookupGameObjectType reads the map and
 * gameObjectTypeName scans the list. Construction goes through CLASSES instead: GameObject::create
 * finds the code's range, calls its maker with the code's offset inside the range and stamps the
 * full code onto the new piece. Nothing checks that the name tables and the class table agree;
 * codes 32 and 33, for example, have a class but no name.
 */
#include "game/cpp/gameobjectlist/gameobjectlist.h"

#include <vector>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

// Piece classes, one include each.
#include "game/cpp/gameobjects/boulder.h"
#include "game/cpp/gameobjects/brush.h"
#include "game/cpp/gameobjects/combokiller.h"
#include "game/cpp/gameobjects/draggableshadowblock.h"
#include "game/cpp/gameobjects/edraggableredirector.h"
#include "game/cpp/gameobjects/edraggablespinnertile.h"
#include "game/cpp/gameobjects/espinner.h"
#include "game/cpp/gameobjects/eundraggableredirector.h"
#include "game/cpp/gameobjects/eundraggablespinnertile.h"
#include "game/cpp/gameobjects/ewbouncer.h"
#include "game/cpp/gameobjects/fallingitem.h"
#include "game/cpp/gameobjects/freeitem.h"
#include "game/cpp/gameobjects/goforwardhivebutton.h"
#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/gameobjects/immobileitem.h"
#include "game/cpp/gameobjects/killer.h"
#include "game/cpp/gameobjects/ndraggableredirector.h"
#include "game/cpp/gameobjects/ndraggablespinnertile.h"
#include "game/cpp/gameobjects/normalitem.h"
#include "game/cpp/gameobjects/nsbouncer.h"
#include "game/cpp/gameobjects/nspinner.h"
#include "game/cpp/gameobjects/nundraggableredirector.h"
#include "game/cpp/gameobjects/nundraggablespinnertile.h"
#include "game/cpp/gameobjects/pickywall.h"
#include "game/cpp/gameobjects/pushoveritem.h"
#include "game/cpp/gameobjects/sdraggableredirector.h"
#include "game/cpp/gameobjects/sdraggablespinnertile.h"
#include "game/cpp/gameobjects/shadowblock.h"
#include "game/cpp/gameobjects/singlekiller.h"
#include "game/cpp/gameobjects/slideritem.h"
#include "game/cpp/gameobjects/sspinner.h"
#include "game/cpp/gameobjects/stupiditem.h"
#include "game/cpp/gameobjects/sundraggableredirector.h"
#include "game/cpp/gameobjects/sundraggablespinnertile.h"
#include "game/cpp/gameobjects/teleportentrance.h"
#include "game/cpp/gameobjects/teleportexit.h"
#include "game/cpp/gameobjects/turnaroundhivebutton.h"
#include "game/cpp/gameobjects/turnlefthivebutton.h"
#include "game/cpp/gameobjects/turnrighthivebutton.h"
#include "game/cpp/gameobjects/wall.h"
#include "game/cpp/gameobjects/wdraggableredirector.h"
#include "game/cpp/gameobjects/wdraggablespinnertile.h"
#include "game/cpp/gameobjects/wspinner.h"
#include "game/cpp/gameobjects/wundraggableredirector.h"
#include "game/cpp/gameobjects/wundraggablespinnertile.h"

namespace tovak::vantrel {

// Filled lazily by initGameObjectTypes. Only the map's emptiness marks it as filled, not a
// separate flag, so anything written into it first stops the fill.
std::map<std::string, int> g_gameObjectTypes;

namespace {

// Makers: a class constructed with no argument, or with the code's offset
// from the first code of its run (colour, pair number).
typedef ref<GameObject> (*Maker)(int offset);

// Ignores the offset; every entry that uses it covers a single code, where the offset is always 0.
template <class T>
ref<GameObject> plain(int) {
    return ref<GameObject>(new T());
}

// The offset is the code minus the entry's first code, e.g. 0..9 for teleport entrances 58..67, so
// T needs a constructor taking one int.
template <class T>
ref<GameObject> withOffset(int offset) {
    return ref<GameObject>(new T(offset));
}

// An inclusive range first..last of type codes and the one maker used for all of them.
struct ClassEntry {
    int first;
    int last;
    Maker make;
};

// The factory's classes by code range.
const ClassEntry CLASSES[] = {
    {1, 1, plain<Wall>},
    {3, 3, plain<GoForwardHiveButton>},
    {4, 4, plain<TurnLeftHiveButton>},
    {5, 5, plain<TurnRightHiveButton>},
    {6, 6, plain<TurnAroundHiveButton>},
    {7, 7, plain<Killer>},
    {8, 8, plain<SingleKiller>},
    {9, 9, plain<NSBouncer>},
    {10, 10, plain<EWBouncer>},
    {14, 14, plain<NSpinner>},
    {15, 15, plain<SSpinner>},
    {16, 16, plain<ESpinner>},
    {17, 17, plain<WSpinner>},
    {18, 18, plain<Boulder>},
    {19, 19, plain<ShadowBlock>},
    {20, 20, plain<DraggableShadowBlock>},
    {24, 33, withOffset<Brush>},
    {42, 42, plain<NUndraggableRedirector>},
    {43, 43, plain<SUndraggableRedirector>},
    {44, 44, plain<EUndraggableRedirector>},
    {45, 45, plain<WUndraggableRedirector>},
    {46, 46, plain<NDraggableRedirector>},
    {47, 47, plain<SDraggableRedirector>},
    {48, 48, plain<EDraggableRedirector>},
    {49, 49, plain<WDraggableRedirector>},
    {50, 50, plain<NUndraggableSpinnerTile>},
    {51, 51, plain<SUndraggableSpinnerTile>},
    {52, 52, plain<EUndraggableSpinnerTile>},
    {53, 53, plain<WUndraggableSpinnerTile>},
    {54, 54, plain<NDraggableSpinnerTile>},
    {55, 55, plain<SDraggableSpinnerTile>},
    {56, 56, plain<EDraggableSpinnerTile>},
    {57, 57, plain<WDraggableSpinnerTile>},
    {58, 67, withOffset<TeleportEntrance>},
    {68, 77, withOffset<TeleportExit>},
    {78, 85, withOffset<ComboKiller>},
    {86, 93, withOffset<PickyWall>},
    {94, 101, withOffset<FreeItem>},
    {102, 109, withOffset<NormalItem>},
    {110, 117, withOffset<FallingItem>},
    {118, 125, withOffset<PushoverItem>},
    {126, 133, withOffset<HiveItem>},
    {134, 141, withOffset<StupidItem>},
    {142, 149, withOffset<SliderItem>},
    {150, 157, withOffset<ImmobileItem>},
};

// Linear scan returning the first entry whose inclusive range holds the code; the ranges do not
// overlap, so order only affects speed. Codes in the gaps (0, 2, 11..13, 21..23, 34..41, above
// 157) and negatives give nullptr.
const ClassEntry* findClass(int code) {
    for (const ClassEntry& e : CLASSES) {
        if (code >= e.first && code <= e.last) {
            return &e;
        }
    }
    return nullptr;
}

struct NamedCode {
    const char* name;
    int code;
};

// Codes with exactly one name, each matching a one-code entry of CLASSES.
const NamedCode SINGLE_NAMES[] = {
    {"wall", 1},
    {"hive_button", 3},
    {"turn_left_hive_button", 4},
    {"turn_right_hive_button", 5},
    {"turn_around_hive_button", 6},
    {"item_killer", 7},
    {"single_item_killer", 8},
    {"nsbouncer", 9},
    {"ewbouncer", 10},
    {"n_spinner", 14},
    {"s_spinner", 15},
    {"e_spinner", 16},
    {"w_spinner", 17},
    {"boulder", 18},
    {"shadowblock", 19},
    {"draggable_shadowblock", 20},
};

// Runs of names "<prefix><i><suffix>" for i = 0 .. count - 1 from a first
// code.
struct NameRun {
    const char* prefix;
    const char* suffix;
    int count;
    int firstCode;
};

// Hive items have four runs over the same codes 126..133, one per heading suffix, so each bee code
// has four names that all map to it. undraggable_item_ names land on 110..117, the FallingItem
// range of CLASSES.
const NameRun RUNS[] = {
    {"brush_", "", 8, 24},
    {"teleport_entrance_", "", 10, 58},
    {"teleport_exit_", "", 10, 68},
    {"combo_tile_", "", 8, 78},
    {"picky_block_", "", 8, 86},
    {"free_item_", "", 8, 94},
    {"normal_item_", "", 8, 102},
    {"undraggable_item_", "", 8, 110},
    {"pushover_item_", "", 8, 118},
    {"hive_item_", "_n", 8, 126},
    {"hive_item_", "_s", 8, 126},
    {"hive_item_", "_e", 8, 126},
    {"hive_item_", "_w", 8, 126},
    {"stupid_item_", "", 8, 134},
    {"slider_item_", "", 8, 142},
    {"immobile_item_", "", 8, 150},
};

// The four directional families: "<kind>_<h>_<what>" with h = n, s, e, w.
struct DirectionalRun {
    const char* format;
    int firstCode;
};

// Each printf-style format takes a heading character, and the four headings get consecutive codes
// in n, s, e, w order; e.g. draggable_e_redir is 46 + 2 = 48.
const DirectionalRun DIRECTIONAL[] = {
    {"undraggable_%c_redir", 42},
    {"draggable_%c_redir", 46},
    {"undraggable_%c_spintile", 50},
    {"draggable_%c_spintile", 54},
};

// Every name in table order.
const std::vector<NamedCode>& allNames() {
    // Function-local statics are built once, on the first call, and the language makes that
    // initialisation thread-safe. storage owns the strings and, being const, never changes
    // afterwards, which keeps the c_str pointers in view valid for the program's life.
    static const std::vector<std::pair<std::string, int>> storage = [] {
        std::vector<std::pair<std::string, int>> names;
        for (const NamedCode& n : SINGLE_NAMES) {
            names.emplace_back(n.name, n.code);
        }
        for (const DirectionalRun& d : DIRECTIONAL) {
            const char headings[] = "nsew";
            for (int i = 0; i < 4; ++i) {
                // The index i is also the code offset, so the character order in headings must
                // match the N, S, E, W order of the classes in CLASSES.
                names.emplace_back(formatString(d.format, headings[i]), d.firstCode + i);
            }
        }
        for (const NameRun& r : RUNS) {
            for (int i = 0; i < r.count; ++i) {
                // Example: the run with prefix "hive_item_", suffix "_e" and first code 126 gives
                // "hive_item_2_e" with code 128 at i = 2.
                names.emplace_back(formatString("%s%d%s", r.prefix, i, r.suffix), r.firstCode + i);
            }
        }
        return names;
    }();
    // Must come after storage: it is built by reading storage, and its pointers borrow storage's
    // strings instead of copying them.
    static const std::vector<NamedCode> view = [] {
        std::vector<NamedCode> v;
        for (const auto& n : storage) {
            v.push_back(NamedCode{n.first.c_str(), n.second});
        }
        return v;
    }();
    return view;
}

}  // namespace

void initGameObjectTypes() {
    // Once filled, this returns at once, so repeated lookups cost only a size check; nothing here
    // clears the map.
    if (!g_gameObjectTypes.empty()) {
        return;
    }
    for (const NamedCode& n : allNames()) {
        // operator[] overwrites on a duplicate name, so a later entry would win; every generated
        // name is distinct, including the four hive_item suffixes.
        g_gameObjectTypes[n.name] = n.code;
    }
}

int lookupGameObjectType(const std::string& name) {
    initGameObjectTypes();
    auto found = g_gameObjectTypes.find(name);
    // 0 is no code in any table, so it doubles as the not-found result; e.g. "brush_3" gives 27
    // and "Brush_3" gives 0.
    return found == g_gameObjectTypes.end() ? 0 : found->second;
}

bool isEmptyCellName(const std::string& name) { return name == " " || name == "filler" || name == "empty"; }

// Ranges are inclusive; 78..157 covers every code from the combination tiles through the immobile
// items.
bool needsFloor(int code) {
    return code == 8 || code == 9 || code == 10 || code == 18 || code == 20 || (code >= 46 && code <= 49) ||
           (code >= 54 && code <= 57) || (code >= 78 && code <= 157);
}

std::string gameObjectTypeName(int code) {
    // Bees: the name with the first heading north.
    if (code >= 126 && code <= 133) {
        // Example: code 130 returns "hive_item_4_n" without scanning the list.
        return formatString("hive_item_%d_n", code - 126);
    }
    // Linear scan in allNames order (single names, directional families, runs), returning the
    // first match.
    for (const NamedCode& n : allNames()) {
        if (n.code == code) {
            return n.name;
        }
    }
    // Codes with no name, such as 2, 32 or 33, give an empty string.
    return std::string();
}

bool hasGameObjectClass(int code) { return findClass(code) != nullptr; }

ref<GameObject> GameObject::create(int code) {
    const ClassEntry* entry = findClass(code);
    // An unknown code logs a warning and returns an empty reference, so callers must check the
    // result before use.
    if (!entry) {
        TE_LOG(WARN)("unhandled game object type: %d", code);
        return ref<GameObject>();
    }
    // Example: code 27 falls in 24..33 and builds Brush(3); code 130 builds HiveItem(4).
    ref<GameObject> piece = entry->make(code - entry->first);
    // mType is set only after construction, so a constructor cannot read it; attach and later
    // calls see the full code, not the offset.
    piece->mType = code;
    return piece;
}

}  // namespace tovak::vantrel
