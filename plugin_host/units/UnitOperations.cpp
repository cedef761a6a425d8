#include "UnitOperations.h"

#include <bit>
#include <string>
#include <vector>

#include "services/PluginHost.h"
#include "units/OperationRows.h"
#include "units/UnitHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::Word;
using U_ = CKestrelUnitHostImpl;
using P = IKestrelPluginHost;

using rowwords::out;
using rowwords::asFloat;
using rowwords::i32;
std::string text(Word w) { return w ? std::string(out<const char>(w)) : std::string(); }

#define W const Word* w
#define U(f) [](U_& u, W) -> int32_t { (void)w; return f; }
#define PH(f) [](U_& u, W) -> int32_t { return u.callPlugin([&](P& h) { return f; }); }

constexpr auto S = UnitReach::Served;
constexpr auto L = UnitReach::Lifetime;
constexpr auto N = UnitReach::NotBuilt;

// A state record's values and bypasses, by pointer.
int32_t setUnitState(U_& u, W)
{
    if (!w[0])
        return code(0x80000001);
    return u.setUnitState(*out<const UnitState>(w[0]), uint32_t(w[1]));
}

} // namespace

const UnitOperationRow kUnitCoreOperations[kUnitCoreOperationCount] = {
    {0, "destructor", 0, L, nullptr},
    {1, "attachSetFactory", 1, L, nullptr},
    {2, "mountUnit", 8, S, U(u.mountUnit(i32(w[0]), text(w[1]), text(w[2]), i32(w[3]), i32(w[4]), i32(w[5]),
                                         i32(w[6]), i32(w[7])))},
    {3, "unmountUnit", 0, S, U(u.unmountUnit())},
    {4, "changeSamplingRate", 1, S, U(u.changeSamplingRate(i32(w[0])))},
    {5, "getPluginNameSize", 1, S, U(u.getPluginNameSize(out<uint32_t>(w[0])))},
    {6, "getPluginName", 2, S, U(u.getPluginName(out<char>(w[0]), uint32_t(w[1])))},
    {7, "getMountFigures", 2, S, U(u.getMountFigures(out<int32_t>(w[0]), out<int32_t>(w[1])))},
    {8, "getMountFigureForRate", 1, S, U(u.getMountFigureForRate(out<int32_t>(w[0])))},
    {9, "setBypass", 2, S, U(u.setBypass(uint32_t(w[0]), i32(w[1])))},
    {10, "getBypass", 2, S, U(u.getBypass(uint32_t(w[0]), out<int32_t>(w[1])))},
    {11, "getParameterCount", 1, S, U(u.getParameterCount(out<uint32_t>(w[0])))},
    {12, "getSubCount", 1, S, PH(h.getSubCount(out<uint32_t>(w[0])))},
    {13, "setHeldValue", 3, S, U(u.setHeldValue(uint32_t(w[0]), uint32_t(w[1]), w[2] != 0))},
    {14, "setHeldValueAndApply", 3, S, U(u.setHeldValueAndApply(uint32_t(w[0]), uint32_t(w[1]), uint32_t(w[2])))},
    {15, "getHeldValue", 2, S, U(u.getHeldValue(uint32_t(w[0]), out<uint32_t>(w[1])))},
    {16, "setHeldValues", 4, S, U(u.setHeldValues(uint32_t(w[0]), out<const uint32_t>(w[1]), uint32_t(w[2]), w[3] != 0))},
    {17, "setHeldValuesAndApply", 4, S,
     U(u.setHeldValuesAndApply(uint32_t(w[0]), out<const uint32_t>(w[1]), uint32_t(w[2]), uint32_t(w[3])))},
    {18, "getHeldValues", 3, S, U(u.getHeldValues(uint32_t(w[0]), out<uint32_t>(w[1]), uint32_t(w[2])))},
    {19, "collectChanges", 3, S, U(u.collectChanges(uint32_t(w[0]), out<uint32_t>(w[1]), out<uint32_t>(w[2])))},
    {20, "setUnitState", 2, S, setUnitState},
    {21, "getUnitState", 1, S, U(w[0] ? u.getUnitState(out<UnitState>(w[0])) : code(0x80000001))},
    {22, "parameterInfoOp4", 3, S, PH(h.parameterInfoOp4(i32(w[0]), uint32_t(w[1]), out<float>(w[2])))},
    {23, "parameterInfoOp5", 3, S, PH(h.parameterInfoOp5(i32(w[0]), asFloat(w[1]), out<uint32_t>(w[2])))},
    {24, "parameterInfoOp6", 3, S, PH(h.parameterInfoOp6(i32(w[0]), w[1], w[2]))},
    {25, "parameterInfoOp7", 3, S, PH(h.parameterInfoOp7(i32(w[0]), asFloat(w[1]), w[2]))},
    {26, "parameterInfoOp8", 4, S, PH(h.parameterInfoOp8(i32(w[0]), w[1], w[2], w[3]))},
    {27, "parameterInfoOp9", 3, S, PH(h.parameterInfoOp9(i32(w[0]), w[1], w[2]))},
    {28, "parameterInfoOp12", 2, S, PH(h.parameterInfoOp12(i32(w[0]), w[1]))},
    {29, "parameterInfoOp61", 2, S, PH(h.parameterInfoOp61(i32(w[0]), w[1]))},
    {30, "parameterInfoOp13", 3, S, PH(h.parameterInfoOp13(i32(w[0]), out<char>(w[1]), w[2]))},
    {31, "parameterInfoOp14", 3, S, PH(h.parameterInfoOp14(i32(w[0]), w[1], w[2]))},
    {32, "getParameterValue", 2, S, PH(h.getParameterValue(i32(w[0]), out<uint32_t>(w[1])))},
    {33, "getParameterMin", 2, S, PH(h.getParameterMin(i32(w[0]), out<uint32_t>(w[1])))},
    {34, "getParameterMax", 2, S, PH(h.getParameterMax(i32(w[0]), out<uint32_t>(w[1])))},
    {35, "parameterInfoOp65", 2, S, PH(h.parameterInfoOp65(i32(w[0]), out<int32_t>(w[1])))},
    {36, "parameterInfoOp66", 2, S, PH(h.parameterInfoOp66(i32(w[0]), out<int32_t>(w[1])))},
    {37, "parameterInfoOp67", 2, S, PH(h.parameterInfoOp67(i32(w[0]), out<int32_t>(w[1])))},
    {38, "parameterInfoOp20", 3, S, PH(h.parameterInfoOp20(i32(w[0]), w[1], w[2]))},
    {39, "parameterInfoOp31", 3, S, PH(h.parameterInfoOp31(i32(w[0]), w[1], w[2]))},
    {40, "parameterInfoOp32", 2, S, PH(h.parameterInfoOp32(i32(w[0]), w[1]))},
    {41, "parameterInfoOp33", 2, S, PH(h.parameterInfoOp33(i32(w[0]), w[1]))},
    {42, "parameterInfoOp34", 2, S, PH(h.parameterInfoOp34(i32(w[0]), out<Word>(w[1])))},
    {43, "parameterInfoOp35", 2, S, PH(h.parameterInfoOp35(i32(w[0]), out<Word>(w[1])))},
    {44, "parameterInfoOp68", 3, S, PH(h.parameterInfoOp68(i32(w[0]), w[1], w[2]))},
    {45, "internalOp7", 2, S, PH(h.internalOp7(i32(w[0]), out<uint32_t>(w[1])))},
    {46, "parameterInfoOp79", 4, S, PH(h.parameterInfoOp79(i32(w[0]), w[1], w[2], w[3]))},
    {47, "parameterInfoOp80", 4, S, PH(h.parameterInfoOp80(i32(w[0]), w[1], w[2], w[3]))},
    {48, "presetOp4", 1, S, PH(h.presetOp4(w[0]))},
    {49, "presetOp5", 2, S, PH(h.presetOp5(w[0], w[1]))},
    {50, "presetOp6", 3, S, PH(h.presetOp6(w[0], w[1], w[2]))},
    {51, "presetOp7", 2, S, PH(h.presetOp7(w[0], w[1]))},
    {52, "presetOp9", 3, S, PH(h.presetOp9(w[0], w[1], out<int32_t>(w[2])))},
    {53, "presetOp9Range", 4, S, U(u.presetOp9Range(w[0], uint32_t(w[1]), out<int32_t>(w[2]), uint32_t(w[3])))},
    {54, "getEditorCount", 1, S, U(u.getEditorCount(out<uint32_t>(w[0])))},
    // Measuring and opening need the registry's editor factory and system
    // objects: the registry's own rows open and measure editors.
    {55, "measureEditor", 2, N, nullptr},
    {56, "openEditor", 7, N, nullptr},
    {57, "closeEditor", 1, S, U(u.closeEditor(i32(w[0])))},
    {58, "closeAllEditors", 0, S, U(u.closeAllEditors())},
};

namespace {

struct TqTable {
    TqUnitOperations rows{};
    std::vector<std::string> names;
    TqTable()
    {
        for (uint32_t p = 0; p < kUnitCoreOperationCount; ++p)
            rows[p] = kUnitCoreOperations[p];
        names.reserve(kTqUnitOperationCount);
        for (uint32_t p = kUnitCoreOperationCount; p < kTqUnitOperationCount; ++p) {
            names.push_back("tqEditorOp" + std::to_string(p));
            rows[p] = {int32_t(p), names.back().c_str(), 0, UnitReach::NotBuilt, nullptr};
        }
    }
};

} // namespace

int32_t unitOperation(CKestrelUnitHostImpl& unit, int32_t position, const Word* words, uint32_t count)
{
    if (position >= int32_t(kUnitCoreOperationCount) && position < int32_t(kUnitOperationCount))
        return unit.editorOperation(position, words, count);
    const UnitOperationRow* row = nullptr;
    const int32_t r = checkOperationRow(kUnitCoreOperations, position, words, count,
                                        [](const UnitOperationRow&) { return true; }, &row);
    return r < 0 ? r : row->call(unit, words);
}

const TqUnitOperations& tqUnitOperations()
{
    static const TqTable table;
    return table.rows;
}

int32_t tqUnitOperation(CKestrelUnitHostImpl& unit, int32_t position, const Word* words, uint32_t count)
{
    const UnitOperationRow* row = nullptr;
    const int32_t r = checkOperationRow(tqUnitOperations(), position, words, count,
                                        [](const UnitOperationRow&) { return true; }, &row);
    return r < 0 ? r : row->call(unit, words);
}

} // namespace KestrelHost
