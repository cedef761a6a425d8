// The monitor's module over the parameter memory as the item registry
// publishes it ("mms"): a current facade, reads and writes by address,
// defaults, export and import of a part, a part copied from one address to
// another, the children of a collection, the fixed tag sizes and timed
// searches of a subscribed facade.
#include "PlatformModules.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "Broker.h"
#include "ExportDataAccessor.h"
#include "Facade.h"
#include "ModuleSupport.h"
#include "krnl_services.h"
#include "olib_OVariant.h"

namespace DebugMonitorModule {

namespace {

constexpr uint32_t kMaxIndices = 5;
constexpr uint32_t kRootIdMax = 256;
constexpr uint32_t kMaxOptionLetters = 8;
constexpr uint32_t kTextValueMax = 256;

struct MmsState {
    DeviceControl::IFacade* facade = nullptr;
    char name[24] = "";
    std::vector<uint8_t> exported;
    // The facade the speed test subscribed, with the field it is of.
    DeviceControl::IFacade* subscribed = nullptr;
    std::string subscribedField;
};

MmsState& mmsState()
{
    static MmsState state;
    return state;
}

struct Address {
    std::string path;
    uint32_t indices[kMaxIndices] = {};
    uint32_t count = 0;
};

// "Path:1,2,3": up to five decimal indices after the colon, separated by
// anything else; with a sixth the path stands without indices.
Address parseAddress(const char* text)
{
    Address a;
    const char* colon = std::strchr(text, ':');
    a.path.assign(text, colon != nullptr ? size_t(colon - text) : std::strlen(text));
    if (colon == nullptr)
        return a;
    uint32_t count = 0;
    for (const char* p = colon + 1; *p;) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        uint32_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + uint32_t(*p - '0');
        if (count == kMaxIndices)
            return Address{a.path, {}, 0};
        a.indices[count++] = value;
    }
    a.count = count;
    return a;
}

// The values of one command's option words.
struct Options {
    std::string facade, root, text;
    Address address;
    bool hasAddress = false, hasRoot = false, hasNumber = false, hasText = false, recursive = false;
    bool array = false, hasArray = false;
    int32_t number = 0;
    uint32_t flag = 0;
    std::string select;
    // "accessor export" takes a source and a destination of each.
    std::vector<std::string> roots;
    std::vector<Address> addresses;
};

constexpr size_t kAccessorEnds = 2;

// Each letter of an option word takes the next word, in the letters' order;
// "r" takes none. Words that are no option group are left for the caller.
void readOptions(int count, char** words, Options* o, std::vector<const char*>* rest)
{
    for (int i = 0; i < count; ++i) {
        char letters[kMaxOptionLetters + 1] = {};
        const uint32_t n = dbgc_getOptionLetters(letters, kMaxOptionLetters, words[i]);
        if (n == 0x80000000u) {
            rest->push_back(words[i]);
            continue;
        }
        for (uint32_t l = 0; l < n; ++l) {
            if (letters[l] == 'r') {
                o->recursive = true;
                continue;
            }
            if (i + 1 >= count)
                return;
            const char* value = words[++i];
            switch (letters[l]) {
            case 'F': o->facade = value; break;
            case 'R':
                o->root.assign(value, std::min<size_t>(std::strlen(value), kRootIdMax));
                o->hasRoot = true;
                if (o->roots.size() < kAccessorEnds)
                    o->roots.push_back(o->root);
                break;
            case 'a':
                o->address = parseAddress(value);
                o->hasAddress = true;
                if (o->addresses.size() < kAccessorEnds)
                    o->addresses.push_back(o->address);
                break;
            case 'd':
            case 'u':
                o->number = int32_t(std::strtol(value, nullptr, 10));
                o->hasNumber = true;
                break;
            case 'p': {
                std::string t = value;
                if (!t.empty() && t.front() == '"')
                    t.erase(0, 1);
                if (!t.empty() && t.back() == '"')
                    t.pop_back();
                o->text = t;
                o->hasText = true;
                break;
            }
            case 'f': o->flag = uint32_t(std::strtoul(value, nullptr, 10)); break;
            case 'w':
                o->array = std::strtoul(value, nullptr, 10) != 0;
                o->hasArray = true;
                break;
            case 's': o->select = value; break;
            default: break;  // a letter this command does not use still takes its word
            }
        }
    }
}

void giveBack()
{
    MmsState& s = mmsState();
    if (s.facade != nullptr)
        DeviceControl::Broker::getInstance().releaseFacade(&s.facade, s.name);
    s.facade = nullptr;
    s.name[0] = 0;
}

bool selectFacade(const std::string& name)
{
    giveBack();
    MmsState& s = mmsState();
    DeviceControl::IFacade* f = nullptr;
    if (DeviceControl::Broker::getInstance().acquireFacade(&f, name.c_str(), 0, 0, 0, 0) != 0 || f == nullptr)
        return false;
    s.facade = f;
    std::snprintf(s.name, sizeof s.name, "%s", name.c_str());
    dbgPrint("Facade: %s\n", s.name);
    return true;
}

// The facade a command works on: the current one, or one of the mixing
// memory for this command only (given back when the command ends).
class CommandFacade {
public:
    explicit CommandFacade(const Options& o)
    {
        if (!o.facade.empty())
            selectFacade(o.facade);
        facade_ = mmsState().facade;
        if (facade_ != nullptr)
            return;
        for (const char* item : {"Mixing", "Engine00/Mixing"}) {
            if (DeviceControl::Broker::getInstance().acquireFacade(&facade_, item, 0, 0, 0, 0) == 0 && facade_) {
                borrowed_ = item;
                return;
            }
            facade_ = nullptr;
        }
    }
    ~CommandFacade()
    {
        if (borrowed_ != nullptr)
            DeviceControl::Broker::getInstance().releaseFacade(&facade_, borrowed_);
    }
    CommandFacade(const CommandFacade&) = delete;
    CommandFacade& operator=(const CommandFacade&) = delete;
    DeviceControl::IFacade* get() const { return facade_; }

private:
    DeviceControl::IFacade* facade_ = nullptr;
    const char* borrowed_ = nullptr;
};

const char* rootOf(const Options& o) { return o.hasRoot ? o.root.c_str() : nullptr; }
uint32_t lengthOf(const std::string& path) { return uint32_t(path.size() + 1); }

// A command that needs a facade: without one it says so and ends as a success,
// as the console's own monitor does.
template <typename Body>
int onFacade(int count, char** words, Body body)
{
    Options o;
    std::vector<const char*> rest;
    readOptions(count, words, &o, &rest);
    CommandFacade facade(o);
    if (facade.get() == nullptr) {
        dbgc_puts("No facade available.\n");
        return 0;
    }
    body(facade.get(), o);
    return 0;
}

int mmsGet(int count, char** words)
{
    Options o;
    std::vector<const char*> rest;
    readOptions(count, words, &o, &rest);
    if (!o.hasAddress && rest.size() == 1) {
        o.address = parseAddress(rest[0]);
        o.hasAddress = true;
    }
    CommandFacade facade(o);
    if (facade.get() == nullptr) {
        dbgc_puts("No facade available.\n");
        dbgc_puts("failed to get parameter.\n");
        return kModuleFailure;
    }
    OVariant value;
    const uint32_t r = facade.get()->getPrm(&value, nullptr, rootOf(o), o.address.path.c_str(),
                                            lengthOf(o.address.path), o.address.indices, o.address.count, false);
    if (r & 0x80000000u) {
        dbgc_puts("failed to get parameter.\n");
        return 0;
    }
    switch (value.getType()) {
    case OVariant::TYPE_INT: dbgPrint("%d\n", int(value.getInteger())); break;
    case OVariant::TYPE_UINT: dbgPrint("%d\n", int(value.getInteger())); break;
    case OVariant::TYPE_STRING: dbgPrint("%s\n", value.getString() ? value.getString() : ""); break;
    case OVariant::TYPE_FLOAT: dbgPrint("%f\n", double(value.getFloat())); break;
    default: dbgc_puts("unknown parameter type.\n"); break;
    }
    return 0;
}

int mmsSet(int count, char** words)
{
    if (count < 1)
        return kModuleFailure;
    return onFacade(count, words, [](DeviceControl::IFacade* facade, const Options& o) {
        const OVariant value = o.hasText ? OVariant(o.text.c_str(), kTextValueMax) : OVariant(int(o.number));
        uint32_t r = 0;
        if (o.array) {
            OVariantArray one(value.getType(), value.getType() == OVariant::TYPE_STRING ? kTextValueMax : 4, 1);
            one.setAt(0, value);
            r = facade->setPrmArray(one, rootOf(o), o.address.path.c_str(), lengthOf(o.address.path),
                                        o.address.indices, o.address.count, false, true, o.flag, 0, nullptr, nullptr);
        } else {
            r = facade->setPrm(value, rootOf(o), o.address.path.c_str(), lengthOf(o.address.path),
                                   o.address.indices, o.address.count, true, o.flag, 0, nullptr);
        }
        if (r & 0x80000000u)
            dbgc_puts("failed to set parameter.\n");
    });
}

int mmsFacade(int count, char** words)
{
    MmsState& s = mmsState();
    if (count < 1) {
        if (s.facade != nullptr)
            dbgPrint("%s\n", s.name);
        else
            dbgc_puts("current facade is not selected.\n");
        return 0;
    }
    Options o;
    std::vector<const char*> rest;
    readOptions(count, words, &o, &rest);
    if (o.recursive)
        giveBack();
    if (!o.select.empty())
        selectFacade(o.select);
    return 0;
}

int mmsRoot(int, char**)
{
    MmsState& s = mmsState();
    if (s.facade == nullptr)
        return kModuleFailure;
    uint32_t roots = 0;
    s.facade->getRootNum(&roots);
    for (uint32_t i = 0; i < roots; ++i) {
        char id[24] = "";
        s.facade->getRootId(id, i);
        dbgPrint("RootId for %d: %.24s\n", int(i), id);
    }
    return 0;
}

int mmsSetDefault(int count, char** words)
{
    return onFacade(count, words, [](DeviceControl::IFacade* facade, const Options&) {
        if (facade->setDefaultPrms(nullptr, 0, true) & 0x80000000u)
            dbgc_puts("failed to setDefaultPrms.\n");
    });
}

int mmsExport(int count, char** words)
{
    return onFacade(count, words, [](DeviceControl::IFacade* facade, const Options& o) {
        MmsState& s = mmsState();
        const std::string& path = o.address.path;
        uint32_t size = 0, written = 0;
        uint32_t r = facade->getExportDataSize(&size, rootOf(o), path.c_str(), lengthOf(path), false);
        if ((r & 0x80000000u) == 0) {
            if (s.exported.size() < size)
                s.exported.resize(size);
            r = facade->exportData(s.exported.data(), uint32_t(s.exported.size()), &written, rootOf(o),
                                       path.c_str(), lengthOf(path), o.address.indices, o.address.count, false, 2,
                                       false, false);
        }
        dbgPrint((r & 0x80000000u) ? "%s export failure.\n" : "%s export success.\n", path.c_str());
    });
}

int mmsImport(int count, char** words)
{
    return onFacade(count, words, [](DeviceControl::IFacade* facade, const Options& o) {
        MmsState& s = mmsState();
        const std::string& path = o.address.path;
        uint32_t r = 0x80000000u;
        if (!s.exported.empty())
            r = facade->importData(s.exported.data(), uint32_t(s.exported.size()), nullptr, 0, rootOf(o),
                                       path.c_str(), lengthOf(path), o.address.indices, o.address.count, true,
                                       uint32_t(o.number), 0, nullptr);
        dbgPrint((r & 0x80000000u) ? "%s import failure.\n" : "%s import success.\n", path.c_str());
    });
}

// "accessor export": the part at the source address, cut out of an export of
// the whole source root, imported at the destination. A missing destination
// root or address is the source's.
int mmsAccessor(int count, char** words)
{
    if (count < 1 || std::strcmp(words[0], "export") != 0)
        return 0;
    Options o;
    std::vector<const char*> rest;
    readOptions(count - 1, words + 1, &o, &rest);
    if (o.addresses.empty())
        return kModuleFailure;
    CommandFacade facade(o);
    if (facade.get() == nullptr) {
        dbgc_puts("No facade available.\n");
        return kModuleFailure;
    }
    const char* sourceRoot = o.roots.empty() ? nullptr : o.roots.front().c_str();
    const char* targetRoot = o.roots.size() < kAccessorEnds ? sourceRoot : o.roots.back().c_str();
    const Address& source = o.addresses.front();
    const Address& target = o.addresses.back();
    uint32_t size = 0, written = 0;
    uint32_t r = facade.get()->getExportDataSizeFast(&size, sourceRoot, nullptr, 0, false);
    if (MMS::isFailure(r))
        return int(r);
    std::vector<uint8_t> whole(size);
    // In host order: the cut reads the export's values and lengths as they stand.
    r = facade.get()->exportDataFast(whole.data(), size, &written, sourceRoot, nullptr, nullptr, 0, false, 0, false,
                                     false);
    if (MMS::isFailure(r))
        return int(r);
    uint32_t partSize = 0;
    r = mms_getSubExportSize(&partSize, whole.data(), written, sourceRoot, source.path.c_str(),
                             lengthOf(source.path), source.indices, source.count, o.array, true);
    if (MMS::isFailure(r))
        return int(r);
    std::vector<uint8_t> part(partSize);
    r = mms_extractSubExport(part.data(), &partSize, partSize, whole.data(), written, sourceRoot, source.path.c_str(),
                             lengthOf(source.path), source.indices, source.count, o.array, true);
    if (MMS::isFailure(r))
        return int(r);
    r = facade.get()->importData(part.data(), partSize, nullptr, 0, targetRoot, target.path.c_str(),
                                 lengthOf(target.path), target.indices, target.count, true, 0, 0, nullptr);
    return MMS::isFailure(r) ? int(r) : 0;
}

void printTagSizes()
{
    dbgPrint("Dump Header Size: %d\n", 48);
    dbgPrint("Root Tag Size: %d\n", 88);
    dbgPrint("Collection Tag Size: %d\n", 48);
    dbgPrint("Parameter Tag Size: %d\n", 32);
}

int mmsHsize(int, char**)
{
    printTagSizes();
    return 0;
}

int mmsSize(int count, char** words)
{
    Options o;
    o.array = true;
    std::vector<const char*> rest;
    readOptions(count, words, &o, &rest);
    if (!o.facade.empty())
        selectFacade(o.facade);
    MmsState& s = mmsState();
    if (s.facade == nullptr) {
        printTagSizes();
        return 0;
    }
    uint32_t size = 0, r = 0;
    if (!o.hasRoot || std::strncmp(o.root.c_str(), s.name, 24) != 0) {
        if (o.hasAddress) {
            r = s.facade->getExportDataSize(&size, rootOf(o), o.address.path.c_str(), lengthOf(o.address.path),
                                            o.array);
            dbgPrint("getExportDataSize(%s, %s, %d)", o.hasRoot ? o.root.c_str() : "NULL", o.address.path.c_str(),
                     int(o.array));
        } else {
            r = s.facade->getExportDataSizeFast(&size, rootOf(o), nullptr, 0, o.array);
            dbgPrint("getExportDataSizeFast(%s, NULL, %d)", o.hasRoot ? o.root.c_str() : "NULL", int(o.array));
        }
    } else {
        r = s.facade->getDumpSizeFast(&size);
        dbgc_puts("getDumpSizeFast()");
    }
    if (r & 0x80000000u)
        dbgPrint("error! %08X\n", r);
    else
        dbgPrint(" for %s is %d\n", s.name, int(size));
    return 0;
}

int mmsNothing(int, char**) { return 0; }

void initHelp() { dbgc_puts("何もしません。過去との互換性のために残してあります。\n"); }
void noHelp() {}
void getHelp()
{
    dbgc_puts("パラメータを取得します\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("パラメータを取得する。\n");
    dbgc_puts("get InputChannel/PEQ/Bank/Band/Gain:40,0,1,3,0\n\n");
}
void setHelp()
{
    dbgc_puts("パラメータのセットを行います。\n");
    dbgc_puts("-F <name>    : 対象のファサードを指定します。\n");
    dbgc_puts("-R <rootid>  : 対象のファサードのルート識別子を指定します。\n");
    dbgc_puts("-a <address> : アドレスを指定します。\n");
    dbgc_puts("-d <data>    : 設定する数値パラメータを指定します。\n");
    dbgc_puts("-p <string>  : 設定する文字列パラメータを指定します。\n");
    dbgc_puts("\n<使用例>\n");
    dbgc_puts("パラメータ値(数値）を設定する。\n");
    dbgc_puts("set -ad InputChannel/PEQ/Bank/Band/Gain:0,0,0,0,0 1000\n");
    dbgc_puts("\n");
    dbgc_puts("パラメータ値(文字列）を設定する。\n");
    dbgc_puts("set -ap Configuration/Slot/Trestle/CardName:0,0,0,0 ZX24-TP-SHEEN\n");
    dbgc_puts("set -ap Oscillator/Mode:0,0 \"SINE 1CH\"\n");
    dbgc_puts("\n");
    dbgc_puts("ファサードとパラメータ値を設定する。\n");
    dbgc_puts("set -Fad mixing InputChannel/PEQ/Bank/Band/Gain:0,0,0,0,0 1000\n");
    dbgc_puts("\n");
    dbgc_puts("ファサードとルート識別子とパラメータ値を設定する。\n");
    dbgc_puts("set -FRad trs_cards slot2 PlugIn/LR/Parameter/Value:0,0,0,0 1\n");
    dbgc_puts("\n");
}
void sizeHelp()
{
    dbgc_puts("size\n\tshow each size of MMS");
    dbgc_puts("\tif no facade is assigned, fixed tag size will be shown.\n");
    dbgc_puts("\telse, export data size or dump data size will be shown as follows:\n");
    dbgc_puts("\t\tif assigned root id is same as facade name, dump data size will be shown.\n");
    dbgc_puts("\t\telse, export data size will be shown.\n");
    dbgc_puts("\n\tYou can omit arguments. Export data size for whole field will be shown by default.\n");
}
void hsizeHelp() { dbgc_puts("hsize\n\tshow fixed tag sizes of MMS"); }
void speedHelp()
{
    dbgc_puts("speed - measure operation speed of mms function\n");
    dbgc_puts("\tsubscribe SubscribeId FieldName\n");
    dbgc_puts("\tunsubscribe SubscribeId FieldName\n");
    dbgc_puts("\tsearch_prm SubscribeId FieldName <RootId>\n");
    dbgc_puts("\tsearch_ch  SubscribeId FieldName StrAddr <RootId>\n");
}

uint32_t unsubscribe()
{
    MmsState& s = mmsState();
    if (s.subscribed == nullptr)
        return 0;
    const uint32_t r = DeviceControl::Broker::getInstance().releaseFacade(&s.subscribed, s.subscribedField.c_str());
    s.subscribed = nullptr;
    s.subscribedField.clear();
    return r;
}

bool isOneOf(const char* word, std::initializer_list<const char*> aliases)
{
    for (const char* alias : aliases)
        if (std::strcmp(word, alias) == 0)
            return true;
    return false;
}

// "speed SUB subscriberId field [StrAddr] [rootId]": holds one subscribed
// facade and times its searches over the whole tree.
int mmsSpeed(int count, char** words)
{
    if (count < 3) {
        speedHelp();
        return kModuleFailure;
    }
    const char* sub = words[0];
    const char* field = words[2];
    MmsState& s = mmsState();
    if (isOneOf(sub, {"s", "sb", "su", "sub", "subs", "subscribe"})) {
        unsubscribe();
        const uint32_t subscriber = leadingDecimal(words[1]);
        dbgPrint("getFacade(%s, %d) - ", field, int(subscriber));
        DeviceControl::IFacade* facade = nullptr;
        uint32_t r = DeviceControl::Broker::getInstance().acquireFacade(&facade, field, 0, 0, 0, subscriber);
        if (r == 0 && facade != nullptr) {
            s.subscribed = facade;
            s.subscribedField = field;
            r = MMS::isFailure(facade->registerEventFlags(0, 1, true)) ? 0x80000000u : 0;
        } else if (r == 0) {
            r = 0x80000000u;
        }
        if (r == 0)
            dbgc_puts("Success\n");
        else
            dbgPrint("Failure (%08X)\n", r);
        return 0;
    }
    if (isOneOf(sub, {"u", "uns", "unsub", "unsubs", "unsubscribe"})) {
        dbgPrint("Unsubscribe result: %08X\n", unsubscribe());
        return 0;
    }
    const bool byParameter = isOneOf(sub, {"p", "sp", "srchp", "srch_p", "srch_prm", "search_prm", "search_parameter",
                                           "search_parameters"});
    const bool byChannel = isOneOf(sub, {"c", "sc", "srchc", "srch_c", "srch_ch", "search_ch", "search_channel",
                                         "search_channels"});
    if (!byParameter && !byChannel)
        return 0;
    if (s.subscribed == nullptr) {
        dbgc_puts("Facade is NULL!!!\n");
        return 0;
    }
    // Two id buffers in turn: each search starts where the previous one ended.
    uint32_t ids[2][kMaxIndices] = {};
    uint32_t levels[2] = {0, 0};
    const char* root = nullptr;
    if (byChannel) {
        const char* start = count > 3 ? words[3] : nullptr;
        root = count > 4 ? words[4] : nullptr;
        if (start == nullptr ||
            MMS::isFailure(s.subscribed->getNodeIds(ids[0], &levels[0], kMaxIndices, root, start, lengthOf(start))) ||
            levels[0] == 0) {
            dbgc_puts("SearchChannel operation needs StrAddr input.\n");
            return 0;
        }
    } else {
        root = count > 3 ? words[3] : nullptr;
    }
    const auto began = std::chrono::steady_clock::now();
    uint32_t found = 0;
    for (uint32_t from = 0;; from ^= 1) {
        const uint32_t to = from ^ 1;
        const uint32_t r =
            byParameter
                ? s.subscribed->searchParameter(ids[to], &levels[to], kMaxIndices, root, ids[from], levels[from])
                : s.subscribed->searchChannel(ids[to], &levels[to], kMaxIndices, root, ids[from], levels[from]);
        if (MMS::isFailure(r))
            break;
        ++found;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    dbgPrint("%d times search takes %dms duration.\n", int(found), int(took.count()));
    return 0;
}

constexpr uint32_t kChildNameMax = 120;
// Deeper than any memory's tree: a tree that answers otherwise ends here.
constexpr uint32_t kMaxDepth = 32;

// The children of the collection at path, one a line; a node without
// children prints its own part after the start path. Recursive listings
// print only the leaves.
void listChildren(DeviceControl::IFacade* facade, const std::string& start, const std::string& path, bool recursive,
                  uint32_t depth)
{
    uint32_t count = 0;
    if (MMS::isFailure(facade->getChildCount(&count, nullptr, path.c_str(), lengthOf(path))) || count == 0) {
        std::string own = path.substr(std::min(start.size(), path.size()));
        if (!own.empty() && own.front() == '/')
            own.erase(0, 1);
        dbgPrint("%s\n", own.c_str());
        return;
    }
    for (uint32_t child = 0; child < count; ++child) {
        char name[24] = {};
        if (MMS::isFailure(facade->getChildName(name, nullptr, path.c_str(), lengthOf(path), child)))
            continue;
        const std::string shown(name, strnlen(name, std::min<size_t>(sizeof name, kChildNameMax)));
        if (!recursive || depth >= kMaxDepth) {
            dbgPrint("%s\n", shown.c_str());
            continue;
        }
        listChildren(facade, start, path.empty() ? shown : path + "/" + shown, true, depth + 1);
    }
}

int mmsPrm(int count, char** words)
{
    Options o;
    std::vector<const char*> rest;
    readOptions(count, words, &o, &rest);
    if (!o.facade.empty())
        selectFacade(o.facade);
    DeviceControl::IFacade* facade = mmsState().facade;
    if (facade == nullptr)
        return 0;
    const std::string start = o.hasAddress ? o.address.path : std::string();
    listChildren(facade, start, start, o.recursive, 0);
    return 0;
}

int mmsHelp(int, char**);

const DebugCommand kMmsTable[] = {
    {"init", mmsNothing, initHelp, ""},
    {"Prm", mmsPrm, noHelp, ""},
    {"prm", mmsPrm, noHelp, ""},
    {"get", mmsGet, getHelp, "パラメータを取得する"},
    {"set", mmsSet, setHelp, "パラメータを設定する"},
    {"facade", mmsFacade, noHelp, "Facadeに関数する設定"},
    {"root", mmsRoot, nullptr, "ルート識別子の取得"},
    {"setDefault", mmsSetDefault, nullptr, "Defaultに戻す操作"},
    {"export", mmsExport, nullptr, "エクスポート操作"},
    {"import", mmsImport, nullptr, "インポート操作"},
    {"accessor", mmsAccessor, noHelp, "Data Accessor"},
    {"size", mmsSize, sizeHelp, "Show tag sizes or export data / dump data size"},
    {"hsize", mmsHsize, hsizeHelp, "Show fixed tag sizes"},
    {"speed", mmsSpeed, speedHelp, ""},
    {"", nullptr, nullptr, ""},
    {"t", mmsNothing, nullptr, "簡単な使い方"},
    {"?", mmsHelp, nullptr, "ヘルプ"},
    {nullptr, nullptr, nullptr, nullptr},
};

int mmsHelp(int, char**)
{
    dbgc_puts("\n<mms help>------\n\n");
    listCommandTable(kMmsTable);
    dbgc_puts("\n----------------\n");
    return 0;
}

// Commands, the monitor task's wake-ups and withdrawals told by the tasks
// that own the memories all reach the held facades, from any thread, one at
// a time. A withdrawal told while another holds them is left to that holder
// as it lets go: the telling task is taking its memories down and waits for
// their last users, so it must never wait for a monitor line.
class ModuleGate {
public:
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        free_.wait(lock, [this] { return !busy_; });
        busy_ = true;
    }
    bool enterOrLeaveToHolder()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            withdrawalTold_ = true;
            return false;
        }
        busy_ = true;
        return true;
    }
    template <typename GiveBackWithdrawn>
    void leave(GiveBackWithdrawn giveBackWithdrawn)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (withdrawalTold_) {
            withdrawalTold_ = false;
            lock.unlock();
            giveBackWithdrawn();
            lock.lock();
        }
        busy_ = false;
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool busy_ = false;
    bool withdrawalTold_ = false;
};

ModuleGate& gate()
{
    static ModuleGate g;
    return g;
}

// A held facade of a memory no longer published: its owner waits for the
// last user before it takes the memory down.
bool withdrawn(const char* path)
{
    int32_t state = 0;
    return DeviceControl::Broker::getInstance().getItemState(&state, path) != 0 ||
           state != DeviceControl::Broker::kStatePublished;
}

void giveBackWithdrawn()
{
    MmsState& s = mmsState();
    if (s.facade != nullptr && withdrawn(s.name))
        giveBack();
    if (s.subscribed != nullptr && withdrawn(s.subscribedField.c_str()))
        unsubscribe();
}

class Holding {
public:
    Holding() { gate().enter(); }
    ~Holding() { gate().leave(giveBackWithdrawn); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

struct WithdrawalListener final : DeviceControl::IWithdrawalListener {
    void withdrawing(const char*) override
    {
        if (!gate().enterOrLeaveToHolder())
            return;
        giveBackWithdrawn();
        gate().leave(giveBackWithdrawn);
    }
};

// Before the module first holds a facade; the module lives as long as the
// program, and so does its listener.
void listenForWithdrawals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static WithdrawalListener listener;
        DeviceControl::Broker::getInstance().addWithdrawalListener(&listener);
    });
}

} // namespace

int mmsModule(int argc, char** argv)
{
    listenForWithdrawals();
    const Holding hold;
    return dispatchExact(kMmsTable, argc, argv);
}

void resetMmsModule()
{
    const Holding hold;
    giveBack();
    unsubscribe();
}

} // namespace DebugMonitorModule
