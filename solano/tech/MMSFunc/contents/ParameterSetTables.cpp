#include "contents/ParameterSetTables.h"

#include "contents/Results.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "address/MMSAddress.h"
#include "contents/PortCodes.h"

namespace MMSFUNC {

namespace {

bool contains(const char* text, const char* pattern)
{
    return text && pattern && std::strstr(text, pattern) != nullptr;
}

bool allDigits(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// The memory kind after "_": 0 Processing, 1 Setup, 2 Backup; -1 otherwise.
int unitMemoryKind(const std::string& suffix)
{
    if (suffix == "Processing")
        return 0;
    if (suffix == "Setup")
        return 1;
    if (suffix == "Backup")
        return 2;
    return -1;
}

} // namespace

std::string decimalText(uint32_t value)
{
    char buffer[16];
    if (std::snprintf(buffer, sizeof buffer, "%u", value) < 0)
        return std::string();
    return buffer;
}

uint32_t selectParameterSetRow(uint32_t kind, const char* firstPattern, const char* secondPattern,
                               uint32_t* textCount, const char* const** texts, uint32_t* copyCount,
                               const char* const** copies)
{
    if (kind >= kParameterSetTableCount || !textCount || !texts || !copyCount || !copies)
        return kResultFailed;
    *textCount = 0;
    *texts = nullptr;
    *copyCount = 0;
    *copies = nullptr;
    const ParameterSetTable& table = kParameterSetTables[kind];
    for (uint32_t i = 0; i < table.rowCount; ++i) {
        const ParameterSetRow& row = table.rows[i];
        const bool bothEmpty = row.firstName[0] == '\0' && row.secondName[0] == '\0';
        if (bothEmpty || (firstPattern && contains(row.firstName, firstPattern))
            || (secondPattern && contains(row.secondName, secondPattern))) {
            *textCount = row.textCount;
            *texts = row.texts;
            *copyCount = row.copyCount;
            *copies = row.copies;
            return 0;
        }
    }
    return 0;
}

uint32_t selectSubstitutionRow(uint32_t kind, const char* firstPattern, uint32_t* pairCount,
                               const SubstitutionPair** pairs)
{
    if (kind >= kParameterSetTableCount || !pairCount || !pairs)
        return kResultFailed;
    *pairCount = 0;
    *pairs = nullptr;
    const ParameterSetTable& table = kParameterSetTables[kind];
    for (uint32_t i = 0; i < table.substitutionCount; ++i) {
        const SubstitutionRow& row = table.substitutions[i];
        if (row.name[0] == '\0' || (firstPattern && contains(row.name, firstPattern))) {
            *pairCount = row.pairCount;
            *pairs = row.pairs;
            return 0;
        }
    }
    return 0;
}

uint32_t applySubstitution(std::string* text, uint32_t pairCount, const SubstitutionPair* pairs)
{
    if (!text || (!pairs && pairCount))
        return kResultFailed;
    for (uint32_t i = 0; i < pairCount; ++i) {
        if (!pairs[i].from || !pairs[i].to || pairs[i].from[0] == '\0')
            continue;
        const size_t at = text->find(pairs[i].from);
        if (at != std::string::npos) {
            text->replace(at, std::strlen(pairs[i].from), pairs[i].to);
            return 0;
        }
    }
    return 0;
}

void replaceAll(std::string* text, const std::string& what, const std::string& by)
{
    if (!text || what.empty())
        return;
    size_t at = 0;
    while ((at = text->find(what, at)) != std::string::npos) {
        text->replace(at, what.size(), by);
        at += by.size();
    }
}

uint32_t expandTemplate(std::string* path, const std::string& templ, const char* channelKind,
                        const PlaceholderMap& map)
{
    if (!path)
        return kResultFailed;
    if (templ.compare(0, 7, "INVALID") == 0)
        return kTemplateNotApplicable;
    std::string out = templ;
    if (channelKind)
        replaceAll(&out, "#ChType", channelKind);
    for (const auto& [key, value] : map) {
        if (value.getType() != OVariant::TYPE_STRING || key.find("#All") != std::string::npos)
            continue;
        const char* text = value.getString();
        if (out.find(key) == std::string::npos)
            continue;
        if (text && std::strstr(text, "INVALID"))
            return kTemplateNotApplicable;
        replaceAll(&out, key, text ? text : "");
    }
    *path = out;
    return 0;
}

uint32_t makePlaceholderTextMap(PlaceholderTextMap* target, const PlaceholderMap& source, const char* channelKind)
{
    if (!target || !channelKind)
        return kResultFailed;
    target->clear();
    for (const auto& [key, value] : source) {
        if (key.find("#All") != std::string::npos || key.find("#_") != std::string::npos)
            continue;
        const char* text = value.getType() == OVariant::TYPE_STRING ? value.getString() : nullptr;
        (*target)[key] = text ? text : "";
    }
    (*target)["#ChType"] = channelKind;
    return 0;
}

void setPlaceholder(PlaceholderMap* map, const char* key, const char* text)
{
    if (map && key)
        (*map)[key] = OVariant(text ? text : "", OVariant::MAX_STRING);
}

const char* placeholderText(const PlaceholderMap& map, const char* key)
{
    const auto it = map.find(key ? key : "");
    if (it == map.end() || it->second.getType() != OVariant::TYPE_STRING)
        return nullptr;
    return it->second.getString();
}

void setChannelPlaceholder(PlaceholderMap* map, uint32_t channel)
{
    setPlaceholder(map, "#Ch", decimalText(channel).c_str());
}

uint32_t setPortPlaceholders(PlaceholderMap* map, const char* fieldName, uint32_t slot, uint32_t port)
{
    if (!map || !fieldName || fieldName[0] == '\0')
        return kResultFailed;
    setPlaceholder(map, "#FieldName", fieldName);
    setPlaceholder(map, "#SlotNo", decimalText(slot).c_str());
    setPlaceholder(map, "#PortNo", decimalText(port).c_str());
    setPlaceholder(map, "#HalfPortNo", decimalText(port / 2).c_str());
    return 0;
}

void setUnitPortPlaceholders(PlaceholderMap* map, uint32_t unit, uint32_t port)
{
    setPlaceholder(map, "#UnitNo", decimalText(unit).c_str());
    setPlaceholder(map, "#PortNo", decimalText(port).c_str());
}

uint32_t getPlaceholderNumber(const PlaceholderMap& map, const char* key, uint32_t* out)
{
    const char* text = placeholderText(map, key);
    if (!text || !out)
        return kResultFailed;
    *out = uint32_t(std::strtoul(text, nullptr, 10));
    return 0;
}

uint32_t getChannelPlaceholder(const PlaceholderMap& map)
{
    uint32_t channel = 0;
    return getPlaceholderNumber(map, "#Ch", &channel) == 0 ? channel : 0;
}

uint32_t getRackPlaceholders(const PlaceholderMap& map, uint32_t* rack, uint32_t* slot, uint32_t* side)
{
    uint32_t r = 0, s = 0, lr = 0;
    if (getPlaceholderNumber(map, "#RackNo", &r) || getPlaceholderNumber(map, "#SlotNo", &s)
        || getPlaceholderNumber(map, "#LR", &lr))
        return kResultFailed;
    if (rack)
        *rack = r;
    if (slot)
        *slot = s;
    if (side)
        *side = lr;
    return 0;
}

uint32_t getFieldIndexOfRoot(const char* rootName, uint32_t* index)
{
    if (!rootName || !index)
        return kResultFailed;
    static const struct {
        const char* name;
        uint32_t index;
    } kFixed[] = {{"Mixing", 0},       {"CoralRack", 2},           {"Processing", 3},
                  {"Setup", 4},        {"Overlay", 5},             {"ConsoleSetup", 149},
                  {"ConsoleSceneInfo0", 152}, {"ConsoleSceneInfo1", 153}, {"ConsoleSceneInfo2", 154}};
    for (const auto& row : kFixed) {
        if (std::strcmp(rootName, row.name) == 0) {
            *index = row.index;
            return 0;
        }
    }
    const std::string name = rootName;
    if (name.compare(0, 4, "TARN") == 0) {
        // Only groups 0 and 1 exist: a larger group digit would reach into
        // the fields of the next memory kind.
        if (!allDigits(name, 4, 3) || name.size() < 8 || name[7] != '_')
            return kResultFailed;
        const uint32_t group = uint32_t(name[4] - '0');
        const uint32_t unit = uint32_t(std::stoul(name.substr(5, 2)));
        const int kind = unitMemoryKind(name.substr(8));
        if (group > 1 || unit > 11 || kind < 0)
            return kResultFailed;
        *index = 19 + 24 * uint32_t(kind) + 12 * group + unit;
        return 0;
    }
    if (name.compare(0, 4, "CSIO") == 0) {
        if (!allDigits(name, 4, 2) || name.size() < 7 || name[6] != '_')
            return kResultFailed;
        const uint32_t unit = uint32_t(std::stoul(name.substr(4, 2)));
        const int kind = unitMemoryKind(name.substr(7));
        if (unit > 1 || kind < 0)
            return kResultFailed;
        *index = 139 + 2 * uint32_t(kind) + unit;
        return 0;
    }
    *index = kNoField;
    return 0;
}

uint32_t fixedFieldIndexOfRoot(const std::string& rootName)
{
    static const std::map<std::string, uint32_t> kMap = [] {
        std::map<std::string, uint32_t> m = {{"Mixing", 0},       {"CoralRack", 2},
                                             {"Processing", 3},   {"Setup", 4},
                                             {"Overlay", 5},      {"ConsoleSetup", 149},
                                             {"ConsoleSceneInfo0", 152}, {"ConsoleSceneInfo1", 153},
                                             {"ConsoleSceneInfo2", 154}};
        for (uint32_t group = 0; group < 2; ++group)
            for (uint32_t unit = 0; unit < 12; ++unit) {
                char name[32];
                std::snprintf(name, sizeof name, "TARN%u%02u_Processing", group, unit);
                m[name] = 19 + 12 * group + unit;
            }
        m["CSIO00_Processing"] = 139;
        m["CSIO01_Processing"] = 140;
        return m;
    }();
    const auto it = kMap.find(rootName);
    return it == kMap.end() ? kNoField : it->second;
}

uint32_t splitRootPath(const std::string& path, std::string* rootName, std::string* rest)
{
    if (path.empty() || path[0] != '/')
        return kResultFailed;
    const size_t second = path.find('/', 1);
    if (second == std::string::npos)
        return kResultFailed;
    if (rootName)
        *rootName = path.substr(1, second - 1);
    if (rest)
        *rest = path.substr(second + 1);
    return 0;
}

uint32_t resolveIndexedPath(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t maxLevels,
                            MMS::IField* field, const std::string& path, const char* rootId)
{
    if (!ids || !indices || !levels || maxLevels == 0)
        return kResultFailed;
    std::memset(ids, 0, maxLevels * sizeof(uint32_t));
    std::memset(indices, 0, maxLevels * sizeof(uint32_t));
    *levels = 0;
    std::string stripped;
    uint32_t count = 0;
    for (size_t i = 0; i < path.size();) {
        if (path[i] == ':') {
            const size_t end = path.find('/', i);
            const std::string number = path.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            if (count < maxLevels)
                indices[count] = uint32_t(std::strtoul(number.c_str(), nullptr, 10));
            ++count;
            i = end == std::string::npos ? path.size() : end;
            continue;
        }
        stripped.push_back(path[i]);
        ++i;
    }
    static const char* const kSceneInfoRoots[] = {"/ConsoleSceneInfo0/", "/ConsoleSceneInfo1/",
                                                  "/ConsoleSceneInfo2/"};
    for (const char* prefix : kSceneInfoRoots)
        if (stripped.compare(0, 19, prefix) == 0) {
            stripped.erase(0, 19);
            break;
        }
    if (!field)
        return kResultFailed;
    return field->getNodeIds(ids, levels, maxLevels, rootId, stripped.c_str(), uint32_t(stripped.size()));
}

bool useSetupRoot(uint32_t kind, const char* firstPattern, const PlaceholderMap& map)
{
    if (!firstPattern || (kind != 0 && kind != 2) || std::strcmp(firstPattern, "InputChannel") != 0)
        return false;
    const char* field = placeholderText(map, "#FieldName");
    return field && std::strcmp(field, "Setup") == 0;
}

namespace {

// The collection's field locks in the one order every holder of two field
// locks takes them (a field-to-field copy takes its pair by address), each
// lock once.
std::vector<MMS::IMutex*> fieldMutexesInLockOrder(FieldCollection* collection)
{
    std::vector<MMS::IMutex*> mutexes;
    for (uint32_t n = 0; n < collection->getFieldCount(); ++n) {
        MMS::IField* field = collection->getField(n);
        if (MMS::IMutex* mutex = field ? field->getMutex() : nullptr)
            mutexes.push_back(mutex);
    }
    std::sort(mutexes.begin(), mutexes.end(), std::less<MMS::IMutex*>());
    mutexes.erase(std::unique(mutexes.begin(), mutexes.end()), mutexes.end());
    return mutexes;
}

// Takes the locks in the order given; a refusal gives back those taken.
uint32_t lockInOrder(const std::vector<MMS::IMutex*>& mutexes)
{
    for (size_t taken = 0; taken < mutexes.size(); ++taken) {
        MMS::IMutex* mutex = mutexes[taken];
        MMS::Result r = mutex->lock();
        if (!MMS::isFailure(r)) {
            r = mutex->lockWrite();
            if (MMS::isFailure(r))
                mutex->unlock();
        }
        if (MMS::isFailure(r)) {
            // What was taken goes back: the caller holds nothing and must
            // not go on as if it held the collection.
            while (taken-- > 0) {
                mutexes[taken]->unlockWrite();
                mutexes[taken]->unlock();
            }
            return r;
        }
    }
    return 0;
}

void unlockInReverse(const std::vector<MMS::IMutex*>& mutexes)
{
    for (auto it = mutexes.rbegin(); it != mutexes.rend(); ++it) {
        (*it)->unlockWrite();
        (*it)->unlock();
    }
}

}  // namespace

uint32_t lockFieldCollectionForWrite(FieldCollection* collection)
{
    if (!collection)
        return 0;
    return lockInOrder(fieldMutexesInLockOrder(collection));
}

uint32_t unlockFieldCollectionForWrite(FieldCollection* collection)
{
    if (!collection)
        return 0;
    unlockInReverse(fieldMutexesInLockOrder(collection));
    return 0;
}

uint32_t FieldCollectionWriteHold::take(FieldCollection* collection)
{
    if (held_)
        return kResultFailed;
    if (!collection) {
        held_ = true;
        return 0;
    }
    std::vector<MMS::IMutex*> mutexes = fieldMutexesInLockOrder(collection);
    const uint32_t r = lockInOrder(mutexes);
    if (MMS::isFailure(r))
        return r;
    mutexes_ = std::move(mutexes);
    held_ = true;
    return 0;
}

void FieldCollectionWriteHold::release()
{
    if (!held_)
        return;
    unlockInReverse(mutexes_);
    mutexes_.clear();
    held_ = false;
}

namespace {
bool portCodeAt(const MMSAddress& address, uint32_t* code)
{
    OVariant value;
    uint8_t ok = 0;
    if (address.getValue(&value) != 0)
        return false;
    *code = value.getInteger(&ok);
    return ok != 0;
}
} // namespace

bool isOutputPatchSourceAddress(const MMSAddress& address)
{
    uint32_t code = 0;
    return portCodeAt(address, &code) && PortCodes::isKind31To48Slot0Or6(code);
}

bool isDirectOutPatchSourceAddress(const MMSAddress& address)
{
    uint32_t code = 0;
    return portCodeAt(address, &code) && PortCodes::isKind30Slot1(code);
}

bool isRecordingPatchSourceAddress(const MMSAddress& address)
{
    uint32_t code = 0;
    return portCodeAt(address, &code) && PortCodes::isKind21OrKind30Slot5(code);
}

AddressFilterCallback elementPredicateOfKind(uint32_t kind)
{
    switch (kind) {
    case 14:
        return isOutputPatchSourceAddress;
    case 16:
        return isDirectOutPatchSourceAddress;
    case 18:
        return isRecordingPatchSourceAddress;
    default:
        return nullptr;
    }
}

} // namespace MMSFUNC
