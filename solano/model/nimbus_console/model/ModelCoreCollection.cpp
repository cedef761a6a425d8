#include "ModelCoreCollection.h"

#include <atomic>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "BitField.h"
#include "Facade.h"
#include "ModelAccess.h"
#include "ModelCore.h"
#include "ModelDefineInterface.h"

#include "ModelResults.h"

namespace ModelFramework {

namespace {


uint32_t withoutCard(uint32_t rootId)
{
    return (rootId & 0x00FFFFFFu) | 0xFF000000u;
}

uint32_t cardIndexOf(uint32_t rootId)
{
    return (rootId >> 24) & 0xF;
}

// The part of an address after its root's name and the separator that follows it.
std::string pathBelowRoot(const char* address, uint32_t size, const std::string& rootName)
{
    const size_t used = rootName.size();
    const size_t end = strnlen(address, size);
    return end > used + 1 ? std::string(address + used + 1, end - used - 1) : std::string();
}

} // namespace

uint32_t encodeRootId(uint32_t* id, uint32_t unitType, uint32_t variant, uint32_t unitNumber, uint32_t rootKind,
                      uint32_t cardIndex, uint32_t cardKind)
{
    if (!id)
        return kFailed;
    if (unitType >= 5 || rootKind >= UI::kRootKindCount) {
        *id = 0;
        return kFailed;
    }
    *id = (unitType & 0xF) | ((variant & 0xF) << 4) | ((unitNumber & 0xFF) << 8) | ((rootKind & 0xFF) << 16)
          | ((cardIndex & 0xF) << 24) | ((cardKind & 0xF) << 28);
    return 0;
}

uint32_t decodeRootId(uint32_t id, uint32_t* unitType, uint32_t* variant, uint32_t* unitNumber, uint32_t* rootKind,
                      uint32_t* cardIndex, uint32_t* cardKind)
{
    const uint32_t type = id & 0xF, kind = (id >> 16) & 0xFF;
    if (type >= 5 || kind >= UI::kRootKindCount)
        return kFailed;
    if (unitType)
        *unitType = type;
    if (variant)
        *variant = (id >> 4) & 0xF;
    if (unitNumber)
        *unitNumber = (id >> 8) & 0xFF;
    if (rootKind)
        *rootKind = kind;
    if (cardIndex)
        *cardIndex = (id >> 24) & 0xF;
    if (cardKind)
        *cardKind = (id >> 28) & 0xF;
    return 0;
}

uint32_t formatCardRootId(uint32_t cardKind, uint32_t cardIndex, char* buffer, uint32_t size, uint32_t* length)
{
    if (cardKind > 2 || cardIndex == kNoCard || !buffer || !size || !length)
        return kFailed;
    const int n = std::snprintf(buffer, size, "%s%u", UI::getCardKindName(cardKind), cardIndex);
    if (n < 0 || uint32_t(n) >= size)
        return kFailed;
    *length = uint32_t(n);
    return 0;
}

uint32_t formatRootEntryName(std::string* out, uint32_t unitType, uint32_t unitNumber, const char* rootName,
                             uint32_t cardKind, uint32_t cardIndex)
{
    if (!out || !rootName || unitType >= 4 || unitNumber > 99)
        return kFailed;
    char text[48];
    int n = 0;
    switch (unitType) {
    case 0:
    case 1:
        n = std::snprintf(text, sizeof text, "/%s", rootName);
        break;
    case 2:
        n = std::snprintf(text, sizeof text, "/TARN%u%02u_%s", unitNumber / 12, unitNumber % 12, rootName);
        break;
    default:
        n = std::snprintf(text, sizeof text, "/CSIO%02u_%s", unitNumber, rootName);
        break;
    }
    if (n < 0)
        return kFailed;
    std::string name(text, strnlen(text, sizeof text));
    if (cardIndex != kNoCard) {
        const char* card = UI::getCardKindName(cardKind);
        if (!card)
            return kFailed;
        name += "@" + std::string(card) + std::to_string(cardIndex);
    }
    if (name.size() > 47)
        name.resize(47);
    *out = name;
    return 0;
}

uint32_t parseCardText(const char* text, uint32_t* cardKind, uint32_t* cardIndex)
{
    *cardKind = kNoCard;
    *cardIndex = kNoCard;
    if (!text)
        return 0;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        const char* name = UI::getCardKindName(kind);
        const size_t n = std::strlen(name);
        if (std::strlen(text) <= n || std::strncmp(text, name, n) != 0)
            continue;
        const char* digits = text + n;
        char* end = nullptr;
        const unsigned long index = std::strtoul(digits, &end, 10);
        if (end == digits || *end != '\0' || index > 14)
            return kFailed;
        *cardKind = kind;
        *cardIndex = uint32_t(index);
        return 0;
    }
    return 0;
}

bool matchWildcard(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return matchWildcard(pattern + 1, text) || (*text && matchWildcard(pattern, text + 1));
    if (*text && (*pattern == '?' || *pattern == *text))
        return matchWildcard(pattern + 1, text + 1);
    return false;
}

uint32_t ModelCoreCollection::addCore(ModelCore* core, uint32_t unitType, uint32_t unitNumber, uint32_t rootKind)
{
    if (!owner_ || unitType >= 5 || rootKind >= UI::kRootKindCount)
        return kFailed;
    uint32_t id = 0;
    if (failed(encodeRootId(&id, unitType, 0, unitNumber, rootKind, kNoCard, kNoCard)))
        return kFailed;
    {
        // A new core may take over a name pattern an address was resolved by.
        std::unique_lock<std::shared_mutex> lock(keptLock_);
        keptSlots_.clear();
        kept_.clear();
    }
    if (!cores_.count(id)) {
        std::string name;
        if (failed(formatRootEntryName(&name, unitType, unitNumber, owner_->getRootEntryName(rootKind), kNoCard,
                                       kNoCard)))
            return kFailed;
        cores_.emplace(id, Entry{core, name});
    }
    if (core) {
        const uint32_t size = core->getIdArraySize(nullptr) + 1;
        if (size > idArraySize_)
            idArraySize_ = size;
    }
    return 0;
}

const char* ModelCoreCollection::getCoreName(uint32_t rootId)
{
    const auto it = cores_.find(rootId);
    return it == cores_.end() || !it->second.core ? nullptr : it->second.core->getName();
}

uint32_t ModelCoreCollection::findRootId(const char* text, uint32_t length, std::vector<uint32_t>* matches,
                                         size_t* elementLength) const
{
    if (!text)
        return kNothingMatched;
    const size_t end = strnlen(text, length ? length : 0xFFFFFFFFu);
    const std::string whole(text, end);
    if (whole.empty() || whole == "/")
        return kWholeCollection;
    const size_t second = whole.find('/', 1);
    const std::string element = whole.substr(0, second);
    if (elementLength)
        *elementLength = element.size();
    if (element.find_first_of("?*") != std::string::npos) {
        uint32_t first = kNothingMatched;
        for (const auto& [id, entry] : cores_) {
            if (!matchWildcard(element.c_str(), entry.name.c_str()))
                continue;
            if (matches)
                matches->push_back(id);
            if (first == kNothingMatched)
                first = id;
        }
        return first;
    }
    for (const auto& [id, entry] : cores_)
        if (entry.name == element)
            return id;
    return kNothingMatched;
}

uint32_t ModelCoreCollection::coreAt(uint32_t key, uint32_t rootId, ModelCore** core, const char** rootIdText) const
{
    const auto it = cores_.find(key);
    if (it == cores_.end())
        return kUnregistered;
    if (!it->second.core)
        return kNoCore;
    *core = it->second.core;
    if (rootIdText)
        *rootIdText = it->second.core->getRootIdForCard(cardIndexOf(rootId));
    return 0;
}

uint32_t ModelCoreCollection::findCore(uint32_t rootId, ModelCore** core, const char** rootIdText) const
{
    return coreAt(withoutCard(rootId), rootId, core, rootIdText);
}

uint32_t ModelCoreCollection::getNodeIds(uint32_t* array, uint32_t words, const char* cardText, const char* address,
                                         uint32_t length, std::vector<uint32_t>* matches)
{
    if (!array || !address)
        return kNullArgument;
    if (words < 2)
        return kTooShort;
    size_t elementLength = 0;
    const uint32_t rootId = findRootId(address, length, matches, &elementLength);
    array[0] = rootId;
    array[1] = 0;
    if (rootId == kWholeCollection)
        return 0;
    if (rootId == kNothingMatched)
        return kNoMatch;
    const auto it = cores_.find(rootId);
    if (it == cores_.end())
        return kUnregistered;
    if (!it->second.core)
        return kNoCore;
    uint32_t cardKind = kNoCard, cardIndex = kNoCard;
    if (cardText && failed(parseCardText(cardText, &cardKind, &cardIndex)))
        return kFailed;
    array[0] = (rootId & 0x00FFFFFFu) | (cardIndex << 24) | (cardKind << 28);
    const char* rootIdText = it->second.core->getRootIdForCard(cardIndex);
    if (!rootIdText)
        return kNoCore;
    // The address goes on after its own first element: a pattern such as
    // "/Mix*" is shorter than the entry name it matched.
    const size_t used = elementLength;
    const size_t end = strnlen(address, length ? length : 0xFFFFFFFFu);
    if (end <= used)
        return 0;
    const std::string rest(address + used + 1, end - used - 1);
    return it->second.core->getNodeIds(array + 1, words - 1, rootIdText, rest.c_str(), uint32_t(rest.size() + 1),
                                       nullptr);
}

// Called with the kept addresses' lock held; the entry's place, or none.
size_t ModelCoreCollection::findKept(std::string_view text, size_t hash) const
{
    if (keptSlots_.empty())
        return kNotKept;
    const size_t mask = keptSlots_.size() - 1;
    const uint32_t tag = uint32_t(uint64_t(hash) >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const KeptSlot& slot = keptSlots_[i];
        if (slot.entry == 0)
            return kNotKept;
        if (slot.tag == tag) {
            const KeptAddress& kept = kept_[slot.entry - 1];
            if (kept.hash == hash && kept.text() == text)
                return slot.entry - 1;
        }
    }
}

// Called with the kept addresses' lock held for writing.
void ModelCoreCollection::keep(std::string_view text, size_t hash, const Resolved& resolved)
{
    KeptAddress made;
    made.hash = hash;
    made.words = uint32_t(resolved.array.size());
    made.length = uint32_t(text.size());
    made.block = std::make_unique<uint32_t[]>(made.words + (text.size() + 3) / 4);
    std::memcpy(made.block.get(), resolved.array.data(), made.words * sizeof(uint32_t));
    std::memcpy(made.block.get() + made.words, text.data(), text.size());
    made.rootIdText = resolved.rootIdText;
    if (const size_t known = findKept(text, hash); known != kNotKept) {
        // Another thread kept it meanwhile, or its root changed.
        kept_[known] = std::move(made);
        return;
    }
    if ((kept_.size() + 1) * 2 > keptSlots_.size()) {
        std::vector<KeptSlot> grown(std::max<size_t>(1024, keptSlots_.size() * 2));
        const size_t mask = grown.size() - 1;
        for (size_t e = 0; e < kept_.size(); ++e) {
            size_t i = kept_[e].hash & mask;
            while (grown[i].entry != 0)
                i = (i + 1) & mask;
            grown[i] = KeptSlot{uint32_t(uint64_t(kept_[e].hash) >> 32), uint32_t(e + 1)};
        }
        keptSlots_.swap(grown);
    }
    kept_.push_back(std::move(made));
    const size_t mask = keptSlots_.size() - 1;
    size_t i = hash & mask;
    while (keptSlots_[i].entry != 0)
        i = (i + 1) & mask;
    keptSlots_[i] = KeptSlot{uint32_t(uint64_t(hash) >> 32), uint32_t(kept_.size())};
}

uint32_t ModelCoreCollection::resolveAddress(const char* address, Resolved* out)
{
    if (!address)
        return kNullArgument;
    const std::string_view text(address);
    if (text.find('@') != std::string_view::npos)
        return resolveUncached(address, out);
    const size_t hash = std::hash<std::string_view>{}(text);
    {
        std::shared_lock<std::shared_mutex> lock(keptLock_);
        if (const size_t at = findKept(text, hash); at != kNotKept) {
            const KeptAddress* kept = &kept_[at];
            ModelCore* core = nullptr;
            // The root the ids were resolved in must still be the one the
            // address names; otherwise the address is resolved anew.
            if (!failed(findCore(kept->array()[0], &core, &out->rootIdText)) && out->rootIdText
                && kept->rootIdText == out->rootIdText) {
                out->array.assign(kept->array(), kept->array() + kept->words);
                out->depth = core->depth();
                core->getModelAccess("", &out->access);
                if (out->access)
                    return 0;
            }
        }
    }
    const uint32_t r = resolveUncached(address, out);
    if (failed(r) || !out->rootIdText)
        return r;
    std::unique_lock<std::shared_mutex> lock(keptLock_);
    keep(text, hash, *out);
    return r;
}

uint32_t ModelCoreCollection::resolveUncached(const char* address, Resolved* out)
{
    if (!address)
        return kNullArgument;
    std::string text = address;
    std::string card;
    const size_t at = text.find('@');
    if (at != std::string::npos) {
        const size_t slash = text.find('/', at);
        if (slash == std::string::npos || slash == at + 1)
            return kFailed;
        card = text.substr(at + 1, slash - at - 1);
        text = text.substr(0, at) + text.substr(slash);
    }
    out->array.assign(idArraySize_, 0);
    uint32_t r = getNodeIds(out->array.data(), uint32_t(out->array.size()), card.empty() ? nullptr : card.c_str(),
                            text.c_str(), uint32_t(text.size() + 1), nullptr);
    if (failed(r))
        return r;
    ModelCore* core = nullptr;
    r = findCore(out->array[0], &core, &out->rootIdText);
    if (failed(r))
        return r;
    out->depth = core->depth();
    core->getModelAccess("", &out->access);
    return out->access ? 0 : kFailed;
}

uint32_t ModelCoreCollection::setValue(const char* address, uint32_t, const OVariant& value, bool scaled,
                                       uint32_t option)
{
    Resolved a;
    uint32_t r = resolveAddress(address, &a);
    if (failed(r))
        return r;
    if (!scaled)
        return a.access->setPrmById(value, a.rootIdText, a.ids(), a.indices(), a.levels(), option);
    uint32_t scaling = 0;
    r = a.access->getPrmScalingById(&scaling, a.rootIdText, a.ids(), a.levels());
    if (failed(r))
        return r;
    if (scaling == 0)
        return kFailed;
    uint8_t ok = 0;
    const double product = double(scaling) * double(value.getFloat(&ok));
    if (!ok)
        return kFailed;
    // The stored value takes the parameter's own kind: a signed level stays
    // signed, and a value outside the kind is refused rather than wrapped.
    uint32_t type = 0, kind = 5, size = 0;
    a.access->getPrmTypeById(&type, a.rootIdText, a.ids(), a.levels());
    mms_decodePrmType(&kind, &size, type, 0);
    OVariant stored;
    const double rounded = std::nearbyint(product);
    const uint32_t bits = size >= 1 && size < 4 ? size * 8 : 32;
    if (kind == 3) {
        stored.setFloat(float(product));
    } else if (kind == 0) {
        const double limit = std::ldexp(1.0, int(bits) - 1);
        if (rounded < -limit || rounded > limit - 1)
            return kFailed;
        stored.setInt(int32_t(rounded));
    } else {
        if (rounded < 0 || rounded > std::ldexp(1.0, int(bits)) - 1)
            return kFailed;
        stored.setUInt(uint32_t(rounded));
    }
    return a.access->setPrmById(stored, a.rootIdText, a.ids(), a.indices(), a.levels(), option);
}

OVariant ModelCoreCollection::getValue(const char* address, uint32_t, bool scaled)
{
    Resolved a;
    OVariant value;
    if (failed(resolveAddress(address, &a)))
        return value;
    if (failed(a.access->getPrmById(&value, 0, a.rootIdText, a.ids(), a.indices(), a.levels(), false)))
        return OVariant();
    if (!scaled)
        return value;
    uint32_t scaling = 0;
    if (failed(a.access->getPrmScalingById(&scaling, a.rootIdText, a.ids(), a.levels())) || scaling == 0)
        return value;
    const double raw = value.getType() == OVariant::TYPE_INT ? double(int32_t(value.getInteger()))
                                                             : double(value.getInteger());
    return OVariant(float(raw / double(scaling)));
}

#define ATTRIBUTE_READ(call)                                     \
    Resolved a;                                                  \
    OVariant value;                                              \
    if (failed(resolveAddress(address, &a)))                     \
        return value;                                            \
    if (failed(call))                                            \
        return OVariant();                                       \
    return value;

OVariant ModelCoreCollection::getMinValue(const char* address, uint32_t)
{
    ATTRIBUTE_READ(a.access->getPrmMinById(&value, a.rootIdText, a.ids(), a.levels()))
}

OVariant ModelCoreCollection::getMaxValue(const char* address, uint32_t)
{
    ATTRIBUTE_READ(a.access->getPrmMaxById(&value, a.rootIdText, a.ids(), a.levels()))
}

OVariant ModelCoreCollection::getDefaultValue(const char* address, uint32_t)
{
    ATTRIBUTE_READ(a.access->getPrmDefaultById(&value, a.rootIdText, a.ids(), a.indices(), a.levels()))
}

OVariant ModelCoreCollection::getNominalValue(const char* address, uint32_t)
{
    ATTRIBUTE_READ(a.access->getPrmNominalById(&value, a.rootIdText, a.ids(), a.levels()))
}

OVariant ModelCoreCollection::getStepValue(const char* address, uint32_t)
{
    ATTRIBUTE_READ(a.access->getPrmStepById(&value, a.rootIdText, a.ids(), a.levels()))
}

#undef ATTRIBUTE_READ

uint32_t ModelCoreCollection::getScaling(const char* address, uint32_t)
{
    Resolved a;
    if (failed(resolveAddress(address, &a)))
        return kFailed;
    uint32_t scaling = 0;
    const uint32_t r = a.access->getPrmScalingById(&scaling, a.rootIdText, a.ids(), a.levels());
    return failed(r) ? r : scaling;
}

uint32_t ModelCoreCollection::checkArray(const uint32_t* array, uint32_t words, bool clearCard, ModelCore** core,
                                         const char** rootIdText) const
{
    if (!array)
        return kNullArgument;
    if (words < 2)
        return kNoCore;
    if (array[0] == kNothingMatched)
        return kNoMatch;
    return coreAt(clearCard ? withoutCard(array[0]) : array[0], array[0], core, rootIdText);
}

uint32_t ModelCoreCollection::setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words,
                                                 const OVariant& value, uint32_t option)
{
    ModelCore* core = nullptr;
    const uint32_t r = checkArray(array, words, false, &core, nullptr);
    return failed(r) ? r : core->setValueWithRootId(rootIdText, array + 1, words - 1, value, option);
}

uint32_t ModelCoreCollection::setValueByIds(uint32_t* array, uint32_t words, const OVariant& value, uint32_t option)
{
    ModelCore* core = nullptr;
    const char* rootIdText = nullptr;
    const uint32_t r = checkArray(array, words, true, &core, &rootIdText);
    return failed(r) ? r : core->setValueWithRootId(rootIdText, array + 1, words - 1, value, option);
}

// The write of setValue (unscaled, option 0) after its address resolved to
// the array: the same root, model access and result.
uint32_t ModelCoreCollection::setValueByIdsAsAddressed(const uint32_t* array, uint32_t words, const OVariant& value)
{
    ModelCore* core = nullptr;
    const char* rootIdText = nullptr;
    const uint32_t r = checkArray(array, words, true, &core, &rootIdText);
    if (failed(r))
        return r;
    if (!rootIdText || words < 2 + 2 * core->depth())
        return kNoCore;
    IModelAccess* access = nullptr;
    core->getModelAccess("", &access);
    if (!access)
        return kFailed;
    return access->setPrmById(value, rootIdText, array + 2, array + 2 + core->depth(), array[1], 0);
}

OVariant ModelCoreCollection::getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words,
                                                 uint32_t flag, uint32_t option, uint32_t* error)
{
    ModelCore* core = nullptr;
    uint32_t r = checkArray(array, words, false, &core, nullptr);
    OVariant value;
    if (!failed(r))
        r = core->readValueById(rootIdText, array + 1, words - 1, flag, option, &value);
    if (error)
        *error = r;
    return value;
}

OVariant ModelCoreCollection::getValueByIds(uint32_t* array, uint32_t words, uint32_t flag, uint32_t option,
                                            uint32_t* error)
{
    ModelCore* core = nullptr;
    const char* rootIdText = nullptr;
    uint32_t r = checkArray(array, words, true, &core, &rootIdText);
    OVariant value;
    if (!failed(r))
        r = core->readValueById(rootIdText, array + 1, words - 1, flag, option, &value);
    if (error)
        *error = r;
    return value;
}

OVariant ModelCoreCollection::getValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                                                uint32_t* error)
{
    ModelCore* core = nullptr;
    const char* rootIdText = nullptr;
    uint32_t r = checkArray(array, words, true, &core, &rootIdText);
    OVariant value;
    if (!failed(r))
        r = core->readValueByIdKept(rootIdText, array + 1, words - 1, kept, &value);
    if (error)
        *error = r;
    return value;
}

uint64_t ModelCoreCollection::nextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

uint32_t ModelCoreCollection::readValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                                                 KeptCore& core, OVariant& out)
{
    // As getValueByIdsKept; the core found for the array's first word is
    // kept, since cores are never replaced (cores_).
    if (array && words >= 2 && core.collection == this && core.collectionSerial == serial_ && core.key == array[0]) {
        // The same core as the last read: an address no link serves is read
        // straight from the memory's kept element while that still holds.
        if (kept.unlinked && core.core->readKeptUnlinked(array + 1, words - 1, kept, &out))
            return 0;
    } else {
        core = KeptCore{};
        // The memory's kept element belongs to the root of the core kept
        // before: a read under another core must not find it (the memory
        // resolves it anew).
        kept.element = MMS::KeptElement{};
        ModelCore* found = nullptr;
        const char* rootIdText = nullptr;
        const uint32_t r = checkArray(array, words, true, &found, &rootIdText);
        if (failed(r)) {
            out = OVariant();
            return r;
        }
        core.collection = this;
        core.collectionSerial = serial_;
        core.key = array[0];
        core.core = found;
        core.rootIdText = rootIdText;
    }
    return core.core->readValueByIdKept(core.rootIdText, array + 1, words - 1, kept, &out);
}

uint32_t ModelCoreCollection::getLevelCount(uint32_t* array, uint32_t words)
{
    ModelCore* core = nullptr;
    const uint32_t r = checkArray(array, words, true, &core, nullptr);
    if (r == kUnregistered)
        return r;
    return failed(r) ? 0 : core->getLevelCount(array + 1, words - 1);
}

uint32_t ModelCoreCollection::getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                                           uint32_t* error)
{
    if (error)
        *error = array ? kNoCore : kNullArgument;
    ModelCore* core = nullptr;
    const uint32_t r = checkArray(array, words, false, &core, nullptr);
    if (r == kUnregistered)
        return r;
    if (failed(r))
        return 0;
    return core->getArraySize(rootIdText, array + 1, words - 1, level, error);
}

uint32_t ModelCoreCollection::setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index)
{
    if (array && words >= 2 && array[1] == 0)
        return 0x80000004u;
    ModelCore* core = nullptr;
    const uint32_t r = checkArray(array, words, false, &core, nullptr);
    return failed(r) ? r : core->setIndex(array + 1, words - 1, level, index);
}

uint32_t ModelCoreCollection::getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error)
{
    if (error)
        *error = array ? kNoCore : kNullArgument;
    ModelCore* core = nullptr;
    const uint32_t r = checkArray(array, words, false, &core, nullptr);
    if (r == kUnregistered)
        return r;
    if (failed(r))
        return 0;
    return core->getIndex(array + 1, words - 1, level, error);
}

uint32_t ModelCoreCollection::getIdArraySize(uint32_t* error)
{
    if (error)
        *error = 0;
    return idArraySize_;
}

uint32_t ModelCoreCollection::getChildCount(const char* rootIdText, const char* address, uint32_t size,
                                            uint32_t* error)
{
    if (error)
        *error = kNullArgument;
    if (!address)
        return 0;
    if (error)
        *error = kNoMatch;
    if (size == 0)
        return 0;
    size_t elementLength = 0;
    const uint32_t rootId = findRootId(address, size, nullptr, &elementLength);
    if (rootId == kWholeCollection) {
        if (error)
            *error = 0;
        return 0xFFFFFFFEu;
    }
    if (rootId == kNothingMatched)
        return 0;
    const auto it = cores_.find(rootId);
    if (it == cores_.end())
        return kUnregistered;
    if (!it->second.core || !rootIdText)
        return kNoCore;
    const std::string rest = pathBelowRoot(address, size, it->second.name);
    return it->second.core->getChildCount(rootIdText, rest.c_str(), uint32_t(rest.size() + 1), error);
}

const char* ModelCoreCollection::getChildName(const char* rootIdText, const char* address, uint32_t size,
                                              uint32_t child, uint32_t* nameLength, uint32_t* error)
{
    if (error)
        *error = kNullArgument;
    if (!address)
        return "";
    if (error)
        *error = kNoMatch;
    if (size == 0)
        return "";
    const uint32_t rootId = findRootId(address, size, nullptr, nullptr);
    if (rootId == kWholeCollection) {
        const auto it = cores_.find(child);
        if (it == cores_.end() || !it->second.core)
            return "";
        if (nameLength)
            *nameLength = uint32_t(it->second.name.size() + 1);
        return it->second.name.c_str();
    }
    if (rootId == kNothingMatched)
        return "";
    const auto it = cores_.find(rootId);
    if (it == cores_.end() || !it->second.core)
        return "";
    if (!rootIdText) {
        if (error)
            *error = kNoCore;
        return "";
    }
    const std::string rest = pathBelowRoot(address, size, it->second.name);
    return it->second.core->getChildName(rootIdText, rest.c_str(), uint32_t(rest.size() + 1), child, nameLength,
                                         error);
}

uint32_t ModelCoreCollection::getChildNodeInfo(const char* rootIdText, const char* address, uint32_t size,
                                               uint32_t child, uint32_t* error)
{
    if (error)
        *error = kNullArgument;
    if (!address)
        return 0;
    if (error)
        *error = kNoMatch;
    if (size == 0)
        return 0;
    const uint32_t rootId = findRootId(address, size, nullptr, nullptr);
    if (rootId == kWholeCollection) {
        if (error)
            *error = kNoCore;
        return kUnregistered;
    }
    if (rootId == kNothingMatched)
        return 0;
    const auto it = cores_.find(rootId);
    if (it == cores_.end())
        return kUnregistered;
    if (!it->second.core || !rootIdText)
        return kNoCore;
    const std::string rest = pathBelowRoot(address, size, it->second.name);
    return it->second.core->getChildNodeInfo(rootIdText, rest.c_str(), uint32_t(rest.size() + 1), child, error);
}

bool ModelCoreCollection::isSameNode(const uint32_t* a, const uint32_t* b)
{
    if (!a || !b || a[0] != b[0])
        return false;
    const auto it = cores_.find(a[0]);
    return it != cores_.end() && it->second.core && it->second.core->isSameNode(a + 1, b + 1);
}

std::vector<uint32_t> ModelCoreCollection::matchedRoots(uint32_t first, const std::vector<uint32_t>* matches)
{
    std::vector<uint32_t> roots{first};
    if (matches)
        for (size_t i = 1; i < matches->size(); ++i)
            roots.push_back((*matches)[i]);
    return roots;
}

uint32_t ModelCoreCollection::observeRoots(Observation observation, IModelNodeObserverInternal* observer,
                                           uint32_t cookie, const uint32_t* array, uint32_t words, uint32_t kind,
                                           const std::vector<uint32_t>* matches)
{
    if (!array || words < 2)
        return kFailed;
    bool any = false;
    for (uint32_t root : matchedRoots(array[0], matches)) {
        ModelCore* core = nullptr;
        const char* text = nullptr;
        if (!failed(findCore(root, &core, &text))
            && !failed((core->*observation)(text, observer, cookie, array + 1, words - 1, kind)))
            any = true;
    }
    return any ? 0 : kFailed;
}

uint32_t ModelCoreCollection::addObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array,
                                          uint32_t words, uint32_t kind, const std::vector<uint32_t>* matches)
{
    return observeRoots(&ModelCore::addObservation, observer, cookie, array, words, kind, matches);
}

uint32_t ModelCoreCollection::removeObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array,
                                             uint32_t words, uint32_t kind, const std::vector<uint32_t>* matches)
{
    return observeRoots(&ModelCore::removeObservation, observer, cookie, array, words, kind, matches);
}

uint32_t ModelCoreCollection::forEachElement(const char* address, uint32_t size, uint32_t, IElementVisitor* visitor)
{
    if (!address || size == 0)
        return kNoMatch;
    std::vector<uint32_t> array(idArraySize_, 0), matches;
    const uint32_t r = getNodeIds(array.data(), uint32_t(array.size()), nullptr, address, size, &matches);
    if (failed(r))
        return r;
    const std::vector<uint32_t> roots = matchedRoots(array[0], &matches);
    uint32_t firstFailure = 0;
    bool any = false;
    for (size_t m = 0; m < roots.size(); ++m) {
        uint32_t result = 0;
        const uint32_t root = roots[m];
        if (root == kWholeCollection) {
            result = array[1] == 0 ? 0 : kNoMatch;
        } else if (root == kNothingMatched) {
            result = kNoMatch;
        } else {
            const auto it = cores_.find(root);
            if (it == cores_.end()) {
                result = kUnregistered;
            } else if (!it->second.core) {
                result = kNoCore;
            } else {
                const std::string text(address, strnlen(address, size));
                std::string path;
                if (text.empty() || text[0] != '/' || size < 2) {
                    path = text;
                } else {
                    const size_t second = text.find('/', 1);
                    if (second == std::string::npos || second + 1 >= text.size())
                        result = kNoCore;
                    else
                        path = text.substr(second + 1);
                }
                if (result == 0)
                    result = it->second.core->forEachElement(path.c_str(), uint32_t(path.size() + 1), uint32_t(m),
                                                             visitor);
            }
        }
        if (failed(result)) {
            if (!firstFailure)
                firstFailure = result;
        } else {
            any = true;
        }
    }
    return any ? 0 : firstFailure;
}

uint32_t ModelCoreCollection::getModelAccess(const char* address, IModelAccess** access)
{
    if (!address)
        return kNullArgument;
    if (access)
        *access = nullptr;
    for (const auto& [id, entry] : cores_)
        if (entry.core && std::strncmp(address, entry.name.c_str(), entry.name.size()) == 0)
            return entry.core->getModelAccess(address, access);
    return 0;
}

uint32_t ModelCoreCollection::getModelAccessById(uint32_t rootId, const char** rootIdText, IModelAccess** access)
{
    ModelCore* core = nullptr;
    const uint32_t r = findCore(rootId, &core, rootIdText);
    if (failed(r))
        return r;
    IModelAccess* a = nullptr;
    core->getModelAccess("dummyAddress", &a);
    if (access)
        *access = a;
    return a ? 0 : kFailed;
}

#define EVERY_CORE(call)                       \
    uint32_t result = 0;                       \
    for (auto& [id, entry] : cores_)           \
        if (entry.core)                        \
            result |= entry.core->call;        \
    return result;

uint32_t ModelCoreCollection::setDefaultPrmsAll()
{
    EVERY_CORE(setDefaultPrmsAll())
}

uint32_t ModelCoreCollection::swapLocalCopies(uint32_t flag)
{
    EVERY_CORE(swapLocalCopies(flag))
}

uint32_t ModelCoreCollection::syncLocalCopies(uint32_t flag)
{
    EVERY_CORE(syncLocalCopies(flag))
}

uint32_t ModelCoreCollection::createLocalCopies()
{
    EVERY_CORE(createLocalCopies())
}

uint32_t ModelCoreCollection::deleteLocalCopies()
{
    EVERY_CORE(deleteLocalCopies())
}

#undef EVERY_CORE

} // namespace ModelFramework
