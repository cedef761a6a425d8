#include "RegistryOperations.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "services/PluginHost.h"
#include "units/InterfaceLists.h"
#include "units/OperationRows.h"
#include "units/Registry.h"
#include "units/UnitHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::kNotProvided;
using Kestrel::Word;
using R = CKestrelHostLib;
using P = IKestrelPluginHost;

using rowwords::out;
using rowwords::asFloat;
using rowwords::i32;
using rowwords::on;

// The answer of a catalogue accessor, composed at the step its row names.
template <class Read>
int32_t catalogue(R& r, uint32_t step, Read read)
{
    std::lock_guard lock(r.mutex());
    return on(read(r.catalogue()), step);
}

// A text of a catalogue entry into a (size, text) pair of slots.
template <class Read>
int32_t textSize(R& r, Word size, Read read)
{
    if (!size)
        return code(0x80000002);
    std::string text;
    const int32_t rc = catalogue(r, 0x80000003, [&](const Catalogue& c) { return read(c, &text); });
    if (rc >= 0)
        *out<uint32_t>(size) = uint32_t(text.size() + 1);
    return rc;
}
template <class Read>
int32_t text(R& r, Word buffer, Word size, uint32_t nullCode, uint32_t step, Read read)
{
    if (!buffer)
        return code(nullCode);
    std::string t;
    const int32_t rc = catalogue(r, step, [&](const Catalogue& c) { return read(c, &t); });
    if (rc >= 0)
        copyText(t, out<char>(buffer), uint32_t(size));
    return rc;
}

// A unit host operation of the instance named by the first word.
template <class Call>
int32_t unitCall(R& r, Word id, Call call)
{
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(id));
    if (!u)
        return code(0x80000002);
    return on(call(*u), 0x80000003);
}
template <class Call>
int32_t pluginCall(R& r, Word id, Call call)
{
    return unitCall(r, id, [&](CKestrelUnitHostImpl& u) { return u.callPlugin(call); });
}

// A list of 32-bit entries from (pointer, byte count): 0x80000001 for a
// count that is no multiple of 4.
int32_t wordList(Word pointer, Word bytes, uint32_t* n)
{
    if (uint32_t(bytes) % 4 != 0)
        return code(0x80000001);
    *n = pointer ? uint32_t(bytes) / 4 : 0;
    return 0;
}

// The console shell's bridge of this program does nothing: its one-way
// notifications answer 0, its questions 0x80000000 with nothing filled.
constexpr int32_t kBridgeRefuses = kNotProvided;

// A registry callback operation with the instance id (or the value in its
// place) first and the words after it; its failure composed with `step`.
int32_t toCallback(R& r, int32_t slot, const Word* w, uint32_t n, uint32_t step)
{
    const int32_t rc = r.toCallback(slot, i32(w[0]), w + 1, n - 1);
    return rc < 0 ? compose(rc, step) : rc;
}

#define W const Word* w
#define ID(f) [](R& r, W) -> int32_t { return pluginCall(r, w[0], [&](P& h) { return f; }); }
#define UNIT(f) [](R& r, W) -> int32_t { return unitCall(r, w[0], [&](CKestrelUnitHostImpl& u) { return f; }); }
#define CAT(step, f) [](R& r, W) -> int32_t { return catalogue(r, step, [&](const Catalogue& c) { return f; }); }
#define EDITOR(slot, n) [](R& r, W) -> int32_t { return r.editorForward(slot, i32(w[0]), w + 1, n); }

constexpr auto S = RegistryReach::Served;
constexpr auto L = RegistryReach::Lifetime;
constexpr auto N = RegistryReach::NotBuilt;

int32_t findClass(R& r, W)
{
    if (!w[0])
        return code(0x80000002);
    if (!w[1])
        return code(0x80000003);
    size_t index = 0;
    const int32_t rc = catalogue(r, 0x80000004, [&](const Catalogue& c) {
        return c.findAvailablePluginByName(out<const char>(w[0]), &index);
    });
    if (rc >= 0)
        *out<uint32_t>(w[1]) = uint32_t(index);
    return rc;
}

int32_t getInstanceClass(R& r, W)
{
    if (!w[1])
        return code(0x80000002);
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(w[0]));
    if (!u)
        return code(0x80000003);
    uint32_t size = 0;
    int32_t rc = u->getPluginNameSize(&size);
    if (rc < 0)
        return compose(rc, 0x80000004);
    std::vector<char> name(size + 1, '\0');
    if ((rc = u->getPluginName(name.data(), size)) < 0)
        return compose(rc, 0x80000005);
    size_t index = 0;
    if ((rc = r.catalogue().findAvailablePluginByName(name.data(), &index)) < 0)
        return compose(rc, 0x80000006);
    *out<uint32_t>(w[1]) = uint32_t(index);
    return rc;
}

int32_t isClassDualMono(R& r, W)
{
    if (!w[1])
        return code(0x80000002);
    int32_t* flag = out<int32_t>(w[1]);
    *flag = 0;
    std::string gui;
    const int32_t rc = catalogue(r, 0x80000004, [&](const Catalogue& c) { return c.getProperty(w[0], "$GuiType", &gui); });
    if (rc >= 0 && gui == "DualMono")
        *flag = 1;
    return rc;
}

int32_t getClassDefaultValues(R& r, W)
{
    if (!w[1] || !w[2])
        return code(0x80000002);
    std::vector<uint32_t> values;
    const int32_t rc = catalogue(r, 0x80000003, [&](const Catalogue& c) { return c.getParameterValues(w[0], &values); });
    if (rc < 0)
        return rc;
    if (uint32_t(w[2]) / 4 != values.size())
        return code(0x80000004);
    std::memcpy(out<uint32_t>(w[1]), values.data(), values.size() * 4);
    return rc;
}

int32_t preShellList(Word bytes, Word pointer)
{
    uint32_t n = 0;
    const int32_t rc = wordList(pointer, bytes, &n);
    return rc < 0 ? compose(rc, 0x80000002) : compose(kBridgeRefuses, 0x80000003);
}

// The bridge refuses 10 and 11, so nothing comes back to copy.
int32_t preShellTexts(R&, W) { return preShellList(w[2], w[1]); }

int32_t editorOp36(R& r, W)
{
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(w[0]));
    if (!u)
        return code(0x80000003);
    const int32_t rc = u->editorOperation(89, w + 1, 4);
    if (rc < 0)
        return compose(rc, 0x80000004);
    return toCallback(r, 6, w, 5, 0x80000002);
}

// What a held-value write reports to the registry callback: the changed
// range of the kind (for kinds 1 and 6 the range written), its values, the
// plug-in's sides and parameter count, with the caller's two tags and
// extra value.
int32_t heldReport(R& r, CKestrelUnitHostImpl& u, int32_t id, uint32_t kind, uint32_t writtenFirst,
                   uint32_t writtenBytes, Word firstTag, Word secondTag, Word extra)
{
    uint32_t first = 0, bytes = 0;
    int32_t rc = u.collectChanges(kind, &first, &bytes);
    if (rc < 0)
        return compose(rc, 0x80000004);
    if (kind == 1 || kind == 6) {
        first = writtenFirst;
        bytes = writtenBytes;
    } else if (bytes == 0) {
        return rc;
    }
    std::vector<uint32_t> values(bytes / 4, 0);
    if ((rc = u.getHeldValues(first, values.data(), bytes)) < 0)
        return compose(rc, 0x80000005);
    int32_t dual = 0;
    if ((rc = r.isDualMonoInstance(id, &dual)) < 0)
        return compose(rc, 0x80000006);
    uint32_t count = 0;
    if ((rc = u.getParameterCount(&count)) < 0)
        return compose(rc, 0x80000007);
    const Word report[10] = {Word(uint32_t(id)), first, firstTag, secondTag, Word(values.data()), bytes, count,
                             Word(uint32_t(dual)), kind, extra};
    return toCallback(r, 2, report, 10, 0x80000008);
}

// A held-value write with its report: (id, index, two tags, value, kind,
// extra) or (id, first, two tags, values, bytes, kind, extra).
int32_t setHeldValue(R& r, W)
{
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(w[0]));
    if (!u)
        return code(0x80000002);
    const int32_t rc = u->setHeldValue(uint32_t(w[1]), uint32_t(w[4]), w[5] != 0);
    if (rc < 0)
        return compose(rc, 0x80000003);
    return heldReport(r, *u, i32(w[0]), uint32_t(w[5]), uint32_t(w[1]), 4, w[2], w[3], w[6]);
}
int32_t setHeldValues(R& r, W)
{
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(w[0]));
    if (!u)
        return code(0x80000002);
    const int32_t rc = u->setHeldValues(uint32_t(w[1]), out<const uint32_t>(w[4]), uint32_t(w[5]), w[6] != 0);
    if (rc < 0)
        return compose(rc, 0x80000003);
    return heldReport(r, *u, i32(w[0]), uint32_t(w[6]), uint32_t(w[1]), uint32_t(w[5]), w[2], w[3], w[7]);
}

// A held-value write applied at once: the bridge takes the report (0), then
// every editor and the plug-in are refreshed with the kind.
template <class Write>
int32_t writeAndRefresh(R& r, Word id, Word kind, Write write)
{
    std::lock_guard lock(r.mutex());
    CKestrelUnitHostImpl* u = r.unit(i32(id));
    if (!u)
        return code(0x80000002);
    int32_t rc = write(*u);
    if (rc < 0)
        return compose(rc, 0x80000003);
    const Word refresh = kind;
    rc = u->editorOperation(64, &refresh, 1);
    return rc < 0 ? compose(rc, 0x80000005) : rc;
}

// A notification that goes where its route says: the bridge, the registry
// callback's `callbackSlot` (its failure step 3, or 4 for the second
// callback route), or nowhere.
int32_t routed(R& r, int32_t route, int32_t bridgeAt, int32_t callbackAt, int32_t secondCallbackAt,
               int32_t callbackSlot, const Word* w, uint32_t n)
{
    if (route == bridgeAt)
        return compose(kBridgeRefuses, 0x80000002);
    if (route == callbackAt)
        return toCallback(r, callbackSlot, w, n, 0x80000003);
    if (route == secondCallbackAt)
        return toCallback(r, callbackSlot, w, n, 0x80000004);
    return 0;
}

} // namespace

void copyText(const std::string& t, char* buffer, uint32_t size)
{
    const size_t n = std::min<size_t>(t.size(), size);
    std::memcpy(buffer, t.data(), n);
    std::memset(buffer + n, 0, size - n);
}

const RegistryOperationRow kRegistryOperations[kRegistryOperationCount] = {
    {0, "~CKestrelHostLib", 0, L, nullptr},
    {1, "open", 0, L, nullptr},
    {2, "close", 0, L, nullptr},
    {3, "installPluginFolder", 1, L, nullptr},
    {4, "installPluginFile", 1, L, nullptr},
    {5, "preShellOp9", 4, S, [](R&, W) -> int32_t {
         if (!w[1] || !w[2] || !w[3])
             return code(0x80000002);
         return compose(kBridgeRefuses, 0x80000003);
     }},
    {6, "getClassCount", 1, S, [](R& r, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         std::lock_guard lock(r.mutex());
         *out<uint32_t>(w[0]) = uint32_t(r.catalogue().size());
         return 0;
     }},
    {7, "findClass", 2, S, findClass},
    {8, "getInstanceClass", 2, S, getInstanceClass},
    {9, "getClassEditorFlags", 2, S, [](R& r, W) -> int32_t {
         return w[1] ? CAT(0x80000003, c.getEditorFlags(w[0], out<uint32_t>(w[1])))(r, w) : code(0x80000002);
     }},
    {10, "isClassDualMono", 2, S, isClassDualMono},
    {11, "getClassValues", 3, S, [](R& r, W) -> int32_t {
         if (!w[1])
             return code(0x80000002);
         if (!w[2])
             return code(0x80000003);
         return CAT(0x80000004, c.getValues(w[0], out<int32_t>(w[1]), out<int32_t>(w[2])))(r, w);
     }},
    {12, "getClassNameSize", 2, S, [](R& r, W) -> int32_t {
         return textSize(r, w[1], [&](const Catalogue& c, std::string* t) { return c.getName(w[0], t); });
     }},
    {13, "getClassName", 3, S, [](R& r, W) -> int32_t {
         return text(r, w[1], w[2], 0x80000002, 0x80000003,
                     [&](const Catalogue& c, std::string* t) { return c.getName(w[0], t); });
     }},
    {14, "getClassPathSize", 2, S, [](R& r, W) -> int32_t {
         return textSize(r, w[1], [&](const Catalogue& c, std::string* t) { return c.getPath(w[0], t); });
     }},
    {15, "getClassPath", 3, S, [](R& r, W) -> int32_t {
         return text(r, w[1], w[2], 0x80000002, 0x80000003,
                     [&](const Catalogue& c, std::string* t) { return c.getPath(w[0], t); });
     }},
    {16, "getClassPropertyCount", 2, S, [](R& r, W) -> int32_t {
         return w[1] ? CAT(0x80000003, c.getPropertyCount(w[0], out<uint32_t>(w[1])))(r, w) : code(0x80000002);
     }},
    {17, "getClassPropertyKeySize", 3, S, [](R& r, W) -> int32_t {
         return textSize(r, w[2], [&](const Catalogue& c, std::string* t) { return c.getPropertyKey(w[0], w[1], t); });
     }},
    {18, "getClassPropertyKey", 4, S, [](R& r, W) -> int32_t {
         return text(r, w[2], w[3], 0x80000002, 0x80000003,
                     [&](const Catalogue& c, std::string* t) { return c.getPropertyKey(w[0], w[1], t); });
     }},
    {19, "getClassPropertySize", 3, S, [](R& r, W) -> int32_t {
         if (!w[1])
             return code(0x80000002);
         if (!w[2])
             return code(0x80000003);
         std::string t;
         const int32_t rc = catalogue(r, 0x80000004, [&](const Catalogue& c) { return c.getProperty(w[0], out<const char>(w[1]), &t); });
         if (rc >= 0)
             *out<uint32_t>(w[2]) = uint32_t(t.size() + 1);
         return rc;
     }},
    {20, "getClassProperty", 4, S, [](R& r, W) -> int32_t {
         if (!w[1])
             return code(0x80000002);
         return text(r, w[2], w[3], 0x80000003, 0x80000004,
                     [&](const Catalogue& c, std::string* t) { return c.getProperty(w[0], out<const char>(w[1]), t); });
     }},
    {21, "getClassChannelItemCount", 3, S, [](R& r, W) -> int32_t {
         return w[2] ? CAT(0x80000003, c.getChannelItemCount(w[0], w[1], out<uint32_t>(w[2])))(r, w) : code(0x80000002);
     }},
    {22, "getClassChannelStringCount", 4, S, [](R& r, W) -> int32_t {
         return w[3] ? CAT(0x80000003, c.getChannelStringCount(w[0], w[1], w[2], out<uint32_t>(w[3])))(r, w)
                     : code(0x80000002);
     }},
    {23, "getClassChannelStringSize", 5, S, [](R& r, W) -> int32_t {
         return textSize(r, w[4],
                         [&](const Catalogue& c, std::string* t) { return c.getChannelString(w[0], w[1], w[2], w[3], t); });
     }},
    {24, "getClassChannelString", 6, S, [](R& r, W) -> int32_t {
         return text(r, w[4], w[5], 0x80000002, 0x80000003,
                     [&](const Catalogue& c, std::string* t) { return c.getChannelString(w[0], w[1], w[2], w[3], t); });
     }},
    {25, "getClassEncoderAssignCount", 2, S, [](R& r, W) -> int32_t {
         return w[1] ? CAT(0x80000003, c.getEncoderAssignCount(w[0], out<uint32_t>(w[1])))(r, w) : code(0x80000002);
     }},
    {26, "getClassEncoderAssignSize", 3, S, [](R& r, W) -> int32_t {
         return w[2] ? CAT(0x80000003, c.getEncoderAssignSize(w[0], w[1], out<uint32_t>(w[2])))(r, w) : code(0x80000002);
     }},
    {27, "getClassEncoderAssignValue", 4, S, [](R& r, W) -> int32_t {
         return w[3] ? CAT(0x80000003, c.getEncoderAssignValue(w[0], w[1], w[2], out<uint32_t>(w[3])))(r, w)
                     : code(0x80000002);
     }},
    {28, "getClassTableValue", 2, S, [](R& r, W) -> int32_t {
         return w[1] ? CAT(0x80000003, c.getTableValue(w[0], out<int32_t>(w[1])))(r, w) : code(0x80000002);
     }},
    {29, "getClassTableFlag", 2, S, [](R& r, W) -> int32_t {
         return w[1] ? CAT(0x80000003, c.getTableFlag(w[0], out<uint8_t>(w[1])))(r, w) : code(0x80000002);
     }},
    {30, "getClassDefaultValueCount", 2, S, [](R& r, W) -> int32_t {
         if (!w[1])
             return code(0x80000002);
         std::vector<uint32_t> values;
         const int32_t rc = catalogue(r, 0x80000003, [&](const Catalogue& c) { return c.getParameterValues(w[0], &values); });
         if (rc >= 0)
             *out<uint32_t>(w[1]) = uint32_t(values.size());
         return rc;
     }},
    {31, "getClassDefaultValues", 3, S, getClassDefaultValues},
    {32, "getInstanceCount", 1, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         return r.getInstanceCount(out<int32_t>(w[0]));
     }},
    {33, "getInstanceIdAt", 2, S, [](R& r, W) -> int32_t { return r.getInstanceIdAt(uint32_t(w[0]), out<int32_t>(w[1])); }},
    {34, "newInstanceId", 1, S, [](R& r, W) -> int32_t { return r.newInstanceId(out<int32_t>(w[0])); }},
    // An instance is made and dropped by the rack host with its whole state.
    {35, "createInstance", 6, L, nullptr},
    {36, "deleteInstance", 2, L, nullptr},
    {37, "getPluginNameSize", 2, S, UNIT(u.getPluginNameSize(out<uint32_t>(w[1])))},
    {38, "getPluginName", 3, S, UNIT(u.getPluginName(out<char>(w[1]), uint32_t(w[2])))},
    {39, "getMountFigures", 3, S, UNIT(u.getMountFigures(out<int32_t>(w[1]), out<int32_t>(w[2])))},
    {40, "callbackOp3", 7, S, [](R& r, W) -> int32_t { return toCallback(r, 3, w, 7, 0x80000002); }},
    {41, "setBypass", 3, S, [](R& r, W) -> int32_t {
         // The bridge's report of the change answers 0.
         return UNIT(u.setBypass(uint32_t(w[1]), i32(w[2])))(r, w);
     }},
    {42, "getBypass", 3, S, UNIT(u.getBypass(uint32_t(w[1]), out<int32_t>(w[2])))},
    {43, "getParameterCount", 2, S, UNIT(u.getParameterCount(out<uint32_t>(w[1])))},
    {44, "getSubCount", 2, S, ID(h.getSubCount(out<uint32_t>(w[1])))},
    {45, "setHeldValue", 7, S, setHeldValue},
    {46, "setHeldValueAndApply", 4, S, [](R& r, W) -> int32_t {
         return writeAndRefresh(r, w[0], w[3], [&](CKestrelUnitHostImpl& u) {
             return u.setHeldValueAndApply(uint32_t(w[1]), uint32_t(w[2]), uint32_t(w[3]));
         });
     }},
    {47, "getHeldValue", 3, S, UNIT(u.getHeldValue(uint32_t(w[1]), out<uint32_t>(w[2])))},
    {48, "setHeldValues", 8, S, setHeldValues},
    {49, "setHeldValuesAndApply", 5, S, [](R& r, W) -> int32_t {
         return writeAndRefresh(r, w[0], w[4], [&](CKestrelUnitHostImpl& u) {
             return u.setHeldValuesAndApply(uint32_t(w[1]), out<const uint32_t>(w[2]), uint32_t(w[3]), uint32_t(w[4]));
         });
     }},
    {50, "getHeldValues", 4, S, UNIT(u.getHeldValues(uint32_t(w[1]), out<uint32_t>(w[2]), uint32_t(w[3])))},
    {51, "parameterInfoOp4", 4, S, ID(h.parameterInfoOp4(i32(w[1]), uint32_t(w[2]), out<float>(w[3])))},
    {52, "parameterInfoOp5", 4, S, ID(h.parameterInfoOp5(i32(w[1]), asFloat(w[2]), out<uint32_t>(w[3])))},
    {53, "parameterInfoOp6", 4, S, ID(h.parameterInfoOp6(i32(w[1]), w[2], w[3]))},
    {54, "parameterInfoOp7", 4, S, ID(h.parameterInfoOp7(i32(w[1]), asFloat(w[2]), w[3]))},
    {55, "parameterInfoOp8", 5, S, ID(h.parameterInfoOp8(i32(w[1]), w[2], w[3], w[4]))},
    {56, "parameterInfoOp9", 4, S, ID(h.parameterInfoOp9(i32(w[1]), w[2], w[3]))},
    {57, "parameterInfoOp12", 3, S, ID(h.parameterInfoOp12(i32(w[1]), w[2]))},
    {58, "parameterInfoOp61", 3, S, ID(h.parameterInfoOp61(i32(w[1]), w[2]))},
    {59, "parameterInfoOp13", 4, S, ID(h.parameterInfoOp13(i32(w[1]), out<char>(w[2]), w[3]))},
    {60, "parameterInfoOp14", 4, S, ID(h.parameterInfoOp14(i32(w[1]), w[2], w[3]))},
    {61, "getParameterValue", 3, S, ID(h.getParameterValue(i32(w[1]), out<uint32_t>(w[2])))},
    {62, "getParameterMin", 3, S, ID(h.getParameterMin(i32(w[1]), out<uint32_t>(w[2])))},
    {63, "getParameterMax", 3, S, ID(h.getParameterMax(i32(w[1]), out<uint32_t>(w[2])))},
    {64, "parameterInfoOp65", 3, S, ID(h.parameterInfoOp65(i32(w[1]), out<int32_t>(w[2])))},
    {65, "parameterInfoOp66", 3, S, ID(h.parameterInfoOp66(i32(w[1]), out<int32_t>(w[2])))},
    {66, "parameterInfoOp67", 3, S, ID(h.parameterInfoOp67(i32(w[1]), out<int32_t>(w[2])))},
    {67, "parameterInfoOp20", 4, S, ID(h.parameterInfoOp20(i32(w[1]), w[2], w[3]))},
    {68, "parameterInfoOp31", 4, S, ID(h.parameterInfoOp31(i32(w[1]), w[2], w[3]))},
    {69, "parameterInfoOp32", 3, S, ID(h.parameterInfoOp32(i32(w[1]), w[2]))},
    {70, "parameterInfoOp33", 3, S, ID(h.parameterInfoOp33(i32(w[1]), w[2]))},
    {71, "parameterInfoOp34", 3, S, ID(h.parameterInfoOp34(i32(w[1]), out<Word>(w[2])))},
    {72, "parameterInfoOp35", 3, S, ID(h.parameterInfoOp35(i32(w[1]), out<Word>(w[2])))},
    {73, "parameterInfoOp68", 4, S, ID(h.parameterInfoOp68(i32(w[1]), w[2], w[3]))},
    {74, "internalOp7", 3, S, ID(h.internalOp7(i32(w[1]), out<uint32_t>(w[2])))},
    {75, "parameterInfoOp79", 5, S, ID(h.parameterInfoOp79(i32(w[1]), w[2], w[3], w[4]))},
    {76, "parameterInfoOp80", 5, S, ID(h.parameterInfoOp80(i32(w[1]), w[2], w[3], w[4]))},
    {77, "presetOp4", 2, S, ID(h.presetOp4(w[1]))},
    {78, "presetOp5", 3, S, ID(h.presetOp5(w[1], w[2]))},
    {79, "presetOp6", 4, S, ID(h.presetOp6(w[1], w[2], w[3]))},
    {80, "presetOp7", 3, S, ID(h.presetOp7(w[1], w[2]))},
    {81, "presetOp9", 4, S, ID(h.presetOp9(w[1], w[2], out<int32_t>(w[3])))},
    {82, "presetOp9Range", 5, S, UNIT(u.presetOp9Range(w[1], uint32_t(w[2]), out<int32_t>(w[3]), uint32_t(w[4])))},
    {83, "measureEditor", 3, S, [](R& r, W) -> int32_t {
         return r.measureEditor(i32(w[0]), out<int32_t>(w[1]), out<int32_t>(w[2]));
     }},
    {84, "newEditorId", 2, S, [](R& r, W) -> int32_t { return r.newEditorId(i32(w[0]), out<int32_t>(w[1])); }},
    {85, "openEditor", 8, S, [](R& r, W) -> int32_t {
         // The two floats (w[5], w[6]) place the window on the console's screen; there is none here.
         return r.openEditor(i32(w[0]), i32(w[1]), w[2], w[3], w[4], i32(w[7]));
     }},
    {86, "closeEditor", 2, S, [](R& r, W) -> int32_t { return r.closeEditor(i32(w[0]), i32(w[1])); }},
    {87, "editorOp8", 8, S, EDITOR(87, 7)},
    {88, "editorOp13", 3, S, EDITOR(88, 2)},
    {89, "getEditorBounds", 6, S, EDITOR(89, 5)},
    {90, "editorOp10", 3, S, EDITOR(90, 2)},
    {91, "editorOp11", 2, S, EDITOR(91, 1)},
    {92, "idleEditors", 0, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         return r.idleEditors();
     }},
    {93, "idle", 0, S, [](R& r, W) -> int32_t { return r.idle(); }},
    {94, "editorOp14", 5, S, EDITOR(94, 4)},
    {95, "editorOp15", 3, S, EDITOR(95, 2)},
    {96, "allEditorsOp15", 2, S, EDITOR(96, 1)},
    {97, "editorOp16", 5, S, EDITOR(97, 4)},
    {98, "editorOp17", 6, S, EDITOR(98, 5)},
    {99, "editorOp18", 6, S, EDITOR(99, 5)},
    {100, "editorOp19", 7, S, EDITOR(100, 6)},
    {101, "editorOp20", 4, S, EDITOR(101, 3)},
    {102, "editorOp21", 3, S, EDITOR(102, 2)},
    {103, "editorOp22", 5, S, EDITOR(103, 4)},
    {104, "editorOp23", 6, S, EDITOR(104, 5)},
    {105, "editorOp24", 5, S, EDITOR(105, 4)},
    {106, "editorOp25", 3, S, EDITOR(106, 2)},
    {107, "editorOp26", 6, S, EDITOR(107, 5)},
    {108, "editorOp27", 6, S, EDITOR(108, 5)},
    {109, "editorOp28", 6, S, EDITOR(109, 5)},
    {110, "editorOp29", 6, S, EDITOR(110, 5)},
    {111, "editorOp30", 5, S, EDITOR(111, 4)},
    {112, "editorOp31", 5, S, EDITOR(112, 4)},
    {113, "editorOp32", 6, S, EDITOR(113, 5)},
    {114, "editorOp33", 6, S, EDITOR(114, 5)},
    {115, "editorOp34", 6, S, EDITOR(115, 5)},
    {116, "editorOp35", 6, S, EDITOR(116, 5)},
    {117, "setSampleRate", 1, S, [](R& r, W) -> int32_t { return r.setSampleRate(i32(w[0])); }},
    {118, "getSampleRate", 1, S, [](R& r, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         *out<int32_t>(w[0]) = r.samplingRate();
         return 0;
     }},
    {119, "preShellOp10", 5, S, preShellTexts},
    {120, "preShellOp11", 5, S, preShellTexts},
    {121, "preShellOp3", 1, S, [](R&, W) -> int32_t {
         // Each (rack key, name) of the list goes to the bridge, which refuses the first.
         const auto* list = out<const std::vector<KeyedText>>(w[0]);
         return list && !list->empty() ? compose(kBridgeRefuses, 0x80000002) : 0;
     }},
    // (rack key, rack set): a missing rack set restores an empty one.
    {122, "restoreInstances", 2, S, [](R& r, W) -> int32_t {
         const RackSet* set = out<const RackSet>(w[1]);
         return r.restoreInstances(i32(w[0]), set ? *set : RackSet{});
     }},
    {123, "preShellOp29", 1, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {124, "preShellOp30", 3, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {125, "getEmptyValue", 1, S, [](R&, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         *out<int32_t>(w[0]) = 0;
         return 0;
     }},
    {126, "getEmptyText", 2, S, [](R&, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         if (w[1])
             *out<char>(w[0]) = '\0';
         return 0;
     }},
    {127, "getEmptyValueAt", 3, S, [](R&, W) -> int32_t {
         if (!w[2])
             return code(0x80000002);
         *out<int32_t>(w[2]) = 0;
         return 0;
     }},
    {128, "getEmptyTextAt", 4, S, [](R&, W) -> int32_t {
         if (!w[2])
             return code(0x80000002);
         if (w[3])
             *out<char>(w[2]) = '\0';
         return 0;
     }},
    {129, "preShellOp31", 6, S, [](R&, W) -> int32_t { return preShellList(w[1], w[2]); }},
    {130, "preShellOp32", 4, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {131, "preShellOp33", 4, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {132, "preShellOp28", 4, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {133, "preShellOp27", 4, S, [](R&, W) -> int32_t { return compose(kBridgeRefuses, 0x80000002); }},
    {134, "routedOp25", 3, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         return routed(r, r.routeA, 1, 2, -1, 10, w, 3);
     }},
    {135, "routedOp24", 3, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         return routed(r, r.routeB, 0, 1, -1, 9, w, 3);
     }},
    {136, "routedOp26", 2, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         return routed(r, r.routeA, 0, 1, 2, 8, w, 2);
     }},
    {137, "setRouteA", 1, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         r.routeA = i32(w[0]);
         return 0;
     }},
    {138, "getRouteA", 1, S, [](R& r, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         std::lock_guard lock(r.mutex());
         *out<int32_t>(w[0]) = r.routeA;
         return 0;
     }},
    {139, "setRouteB", 1, S, [](R& r, W) -> int32_t {
         std::lock_guard lock(r.mutex());
         r.routeB = i32(w[0]);
         return 0;
     }},
    {140, "getRouteB", 1, S, [](R& r, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         std::lock_guard lock(r.mutex());
         *out<int32_t>(w[0]) = r.routeB;
         return 0;
     }},
    {141, "callbackOp4", 6, S, [](R& r, W) -> int32_t { return toCallback(r, 4, w, 6, 0x80000002); }},
    {142, "callbackOp5", 2, S, [](R& r, W) -> int32_t { return toCallback(r, 5, w, 2, 0x80000002); }},
    {143, "editorOp36", 5, S, editorOp36},
    {144, "callbackOp7", 1, S, [](R& r, W) -> int32_t { return toCallback(r, 7, w, 1, 0x80000002); }},
    {145, "preShellOp36", 7, S, [](R&, W) -> int32_t { return 0; }},
    {146, "preShellOp37", 2, S, [](R&, W) -> int32_t { return 0; }},
};

int32_t registryOperation(CKestrelHostLib& registry, int32_t slot, const Word* words, uint32_t count)
{
    const RegistryOperationRow* row = nullptr;
    const int32_t r = checkOperationRow(kRegistryOperations, slot, words, count,
                                        [&](const RegistryOperationRow&) { return registry.isOpen(); }, &row);
    return r < 0 ? r : row->call(registry, words);
}

namespace {

// Runs of TQ slots that are the newer revision's rows, in order.
struct SameRun {
    int32_t firstTq;
    int32_t lastTq;
    int32_t firstNewer;
};
constexpr SameRun kSameRuns[] = {
    {0, 28, 0},     // lifetime and catalogue queries
    {29, 38, 30},   // past the table byte query: defaults, instances, names, mount figures
    {42, 44, 42},   // bypass read, counts
    {52, 52, 50},   // held values read
    {53, 88, 51},   // parameter information, presets, editor opening and closing
    {106, 129, 117}, // sampling rate, bridge lists, empty answers, routes
    {135, 136, 145}, // the last two bridge slots
};

// The revision's own slots, with the words its rack binding hands them.
struct OwnSlot {
    int32_t slot;
    const char* name;
    uint32_t words;
};
constexpr OwnSlot kOwnSlots[] = {
    {39, "tqBypassReport", 5},       {40, "tqSetBypassReporting", 4}, {41, "tqBypassRelay", 3},
    {45, "tqSetHeldValueReporting", 4}, {46, "tqSetHeldValue", 3},  {47, "tqHeldValueOp47", 3},
    {49, "tqSetHeldValuesReporting", 6}, {50, "tqSetHeldValues", 5},
    {51, "tqHeldValuesOp51", 4},     {82, "tqPresetCount", 2},
    {89, "tqEditorOp89", 3},         {90, "tqEditorOp90", 6},         {91, "tqEditorOp91", 2},
    {92, "tqEditorOp92", 2},         {93, "tqEditorOp93", 0},         {94, "tqIdleEditors", 0},
    {95, "tqEditorOp95", 5},         {96, "tqEditorOp96", 3},         {97, "tqEditorOp97", 2},
    {98, "tqEditorOp98", 3},         {99, "tqEditorOp99", 6},         {100, "tqEditorOp100", 6},
    {101, "tqEditorOp101", 6},       {102, "tqEditorOp102", 6},       {103, "tqEditorOp103", 5},
    {104, "tqEditorOp104", 5},       {105, "tqEditorOp105", 6},
    {130, "tqCallbackOp130", 0},     {131, "tqCallbackOp131", 0},     {132, "tqCallbackOp132", 0},
    {133, "tqCallbackOp133", 0},     {134, "tqCallbackOp134", 0},
};

struct TqTable {
    TqRegistryOperations rows{};
    TqTable()
    {
        for (const SameRun& run : kSameRuns)
            for (int32_t s = run.firstTq; s <= run.lastTq; ++s) {
                rows[s] = kRegistryOperations[run.firstNewer + (s - run.firstTq)];
                rows[s].slot = s;
            }
        for (const OwnSlot& own : kOwnSlots)
            rows[own.slot] = {own.slot, own.name, own.words, RegistryReach::NotBuilt, nullptr};
        // The held-value read sits between the two pairs of reporting writes.
        rows[48] = kRegistryOperations[47];
        rows[48].slot = 48;
    }
};

} // namespace

const TqRegistryOperations& tqRegistryOperations()
{
    static const TqTable table;
    return table.rows;
}

int32_t tqRegistryOperation(CKestrelHostLib& registry, int32_t slot, const Word* words, uint32_t count)
{
    const RegistryOperationRow* row = nullptr;
    const int32_t r = checkOperationRow(tqRegistryOperations(), slot, words, count,
                                        [&](const RegistryOperationRow&) { return registry.isOpen(); }, &row);
    if (r < 0)
        return r;
    // The TQ library's plug-ins and console code may throw; nothing crosses
    // this revision's slots.
    try {
        return row->call(registry, words);
    } catch (...) {
        return code(0x80000004);
    }
}

} // namespace KestrelHost
