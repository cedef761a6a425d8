#include "ModelDefineInterface.h"

#include <cstddef>

namespace UI {

namespace {

const char* const kEntryNames[kRootKindCount] = {
    "Mixing",           "CurrentMixing",    "PreviewMixing",     "Overlay",           "Processing",
    "CurrentProcessing", "PreviewProcessing", "Setup",           "Volatile",          "Trigger",
    "Backup",           "Status",           "Cache",             "ToDevCtrl",         "CardSetup",
    "CardStatus",       "Meter",            "SnakeNetwork",      "SnakeNetwork0",     "SnakeNetwork1",
    "ConsoleNetwork",   "ConsoleNetwork0",  "ConsoleNetwork1",   "PresetList",        "SceneList",
    "SceneInfo",        "CurrentSceneInfo", "PreviewSceneInfo",  "PresetInfo",        "Property",
    "Property0",        "Property1",        "Patch",             "CoralRack",         "CurrentCoralRack",
    "PreviewCoralRack", "RemoteInfo",       "ConsoleSetup",      "ConsoleStatus",     "ConsoleVolatile",
    "ConsoleProperty",  "ConsoleSceneInfo0", "ConsoleSceneInfo1", "ConsoleSceneInfo2", "ConsoleMixing0",
    "ConsoleMixing1",   "ConsoleMixing2",   "ConsoleCoralRack0", "ConsoleCoralRack1", "ConsoleCoralRack2",
    "ConsoleRecallSafe0", "ConsoleRecallSafe1", "ConsoleRecallSafe2", "Console",
};

// The current-memory roots and the numbered instances are served by the
// registry item of their base root.
const char* itemNameOf(uint32_t kind)
{
    switch (kind) {
    case 1:
        return "Mixing";
    case 5:
        return "Processing";
    case 18:
    case 19:
        return "SnakeNetwork";
    case 21:
    case 22:
        return "ConsoleNetwork";
    case 26:
        return "SceneInfo";
    case 30:
    case 31:
        return "Property";
    case 34:
        return "CoralRack";
    default:
        return kEntryNames[kind];
    }
}

constexpr RootDefinition row(uint8_t unit, int32_t kind, uint8_t preview = 0, uint8_t numbered = 0,
                             uint8_t instance = 0, uint32_t sides = 7)
{
    return RootDefinition{unit, kind, preview, numbered, instance, 1, sides};
}

const RootDefinition kConsoleRows[] = {
    row(0, 37), row(0, 38), row(0, 39), row(0, 40), row(0, 41), row(0, 42), row(0, 43),
    row(0, 44), row(0, 45), row(0, 46), row(0, 47), row(0, 48), row(0, 49), row(0, 50),
    row(0, 51), row(0, 52), row(0, 53), row(0, 12, 0, 0, 0, 5), row(0, 13),
};

const RootDefinition kCsioRows[] = {
    row(3, 4, 1), row(3, 5), row(3, 6), row(3, 7), row(3, 11), row(3, 10),
};

const RootDefinition kEngineRows[] = {
    row(1, 0, 1),  row(1, 1),        row(1, 2),  row(1, 3),  row(1, 4, 1),    row(1, 5),  row(1, 6),
    row(1, 7),     row(1, 8),        row(1, 9),  row(1, 10), row(1, 11),      row(1, 14), row(1, 15),
    row(1, 17, 0, 1), row(1, 18),    row(1, 19, 0, 0, 1), row(1, 20, 0, 1), row(1, 21), row(1, 22, 0, 0, 1),
    row(1, 23),    row(1, 24),       row(1, 25, 1), row(1, 26), row(1, 27),   row(1, 28), row(1, 29, 0, 1),
    row(1, 30),    row(1, 31, 0, 0, 1), row(1, 33, 1), row(1, 34), row(1, 35), row(1, 36),
};

const RootDefinition kTarnRows[] = {
    row(2, 14), row(2, 15), row(2, 4, 1), row(2, 5), row(2, 6), row(2, 7), row(2, 11), row(2, 10, 0, 0, 0, 5),
};

static_assert(sizeof(kEngineRows) / sizeof(kEngineRows[0]) == 33);
static_assert(sizeof(kConsoleRows) / sizeof(kConsoleRows[0]) == 19);

// A row getter takes the low 8 bits of its index and asks the count through
// the object's own operations, so a description that overrides a count
// changes the bound of its getter; the table's own size bounds it too.
template <size_t N>
const RootDefinition* rowAt(const RootDefinition (&rows)[N], uint32_t index, uint32_t count)
{
    const uint32_t i = index & 0xFF;
    return i < count && i < N ? &rows[i] : nullptr;
}

} // namespace

const char* ModelDefineInterface::getRootEntryName(uint32_t kind) const
{
    return kind < kRootKindCount ? kEntryNames[kind] : nullptr;
}

const char* ModelDefineInterface::getRootItemName(uint32_t kind) const
{
    return kind < kRootKindCount ? itemNameOf(kind) : nullptr;
}

const RootDefinition* ModelDefineInterface::getConsoleRoot(uint32_t index) const
{
    return rowAt(kConsoleRows, index, getConsoleRootCount());
}

const RootDefinition* ModelDefineInterface::getCsioRoot(uint32_t index) const
{
    return rowAt(kCsioRows, index, getCsioRootCount());
}

const RootDefinition* ModelDefineInterface::getEngineRoot(uint32_t index) const
{
    return rowAt(kEngineRows, index, getEngineRootCount());
}

const RootDefinition* ModelDefineInterface::getTarnRoot(uint32_t index) const
{
    return rowAt(kTarnRows, index, getTarnRootCount());
}

const char* getCardKindName(uint32_t kind)
{
    static const char* const kNames[] = {"ZX", "PX", "WX"};
    return kind < 3 ? kNames[kind] : nullptr;
}

} // namespace UI
