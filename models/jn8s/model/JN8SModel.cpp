#include "JN8SModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "DV5ParameterConverterFactory.h"
#include "JN8SModelTable.h"
#include "JN8STables.h"
#include "Jn8sMemory.h"
#include "KX3BParameterConverterFactory.h"
#include "PortRuleTable.h"
#include "TQParameterConverterFactory.h"
#include "Upgrades.h"
#include "utilities/Utilities.h"

namespace jn8s {

namespace {

constexpr unsigned kMask = JN8SModel::kMask;
constexpr int kLibraryCount = 11;
constexpr int kCurrentCollection = 22;

// Library index -> category.
constexpr int kCategories[kLibraryCount] = {16, 55, 56, 53, 61, 49, 60, 62, 54, 52, 59};

// Elements the model addresses itself.
enum : unsigned {
    kMixPair = 33,
    kMatrixPair = 36,
    kMixBalance = 76,
    kMatrixBalance = 93,
    kRackMountType = 125,
    kGraphicEQ = 126,
    kEffects = 127,
    kConsoleCodes = 438,
};
constexpr unsigned kDynamicsElements[5] = {54, 57, 81, 98, 112};
// Racks 4 to 7 hold the effects 0 to 3.
constexpr int kFirstEffectRack = 4;

// The record type of the records of a category that older layouts exist for.
int UpgradableRecordType(int category) {
    switch (category) {
    case 16:
        return 0;
    case 53:
        return 3;
    case 59:
        return 19;
    case 81:
        return 42;
    default:
        return -1;
    }
}

bool IsOk(unsigned status) { return (status & 0xFFFF) == 0; }

IParameterConverterFactory* JN8SFactoryFor(const std::string& otherId) {
    if (otherId == "KX3B")
        return new KX3BParameterConverterFactory;
    if (otherId == "DV5")
        return new DV5ParameterConverterFactory;
    if (otherId == "TQ")
        return new TQParameterConverterFactory;
    return nullptr;
}

// Why the memory would not recall an entry, in a user's words.
std::string RecallRefusal(CLibraryBase& library, uint32_t entry, unsigned status) {
    int32_t type = -1;
    library.GetValueFromEntry(entry, 127, 10, 0, &type);
    switch (status & 0xFFFF) {
    case kEffectRefused:
        return "its effect type " + std::to_string(type) + " is not available on this console";
    case kRackRefused:
        return "its effect type " + std::to_string(type) + " does not run in this rack";
    case kNoData:
        return "the stored entry is damaged";
    default:
        return "the console memory refused it (status " + std::to_string(static_cast<int16_t>(status)) + ")";
    }
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const ModelFamily& JN8SFamily() {
    static const ModelFamily family{"JN8S", JN8SFileFormat(), &JN8SFactoryFor};
    return family;
}

JN8SModel::JN8SModel(const ModelFamily& family) : family_(family) {
    store_ = std::make_unique<MemoryStore>(&JN8SModelTable());
    guard_ = std::make_unique<CPortRuleTable>(&store_->Memory());
    store_->Memory().SetEditGuard(guard_.get());
    store_->Memory().SetEditionCodes(kFirstEditionCode, kSecondEditionCode, kThirdEditionCode);
    if (CElement* e0 = Element(0))
        e0->SetLookupTable(FaderLevels());
    if (CElement* codes = Element(kConsoleCodes))
        codes->SetValueForced(0, 1, static_cast<int32_t>(kFirstEditionCode), 0, 0);
    // Resets recall scene 0 before every scene and library entry; nothing here
    // undoes a recall.
    for (uint32_t n = 0; n < store_->Memory().GetLibraryCount(); ++n)
        if (CLibraryBase* library = store_->Memory().GetLibrary(n))
            library->SetRecallUndoKept(false);
}

JN8SModel::~JN8SModel() {
    for (LibData& data : cached_)
        std::free(data.data);
}

void JN8SModel::Destroy() { delete this; }

const char* JN8SModel::CatIdToString(int category) { return CategoryIdToString(category); }

CElement* JN8SModel::Element(unsigned id) const { return store_->Memory().GetElement(id); }

CLibraryBase* JN8SModel::Library(int libraryIndex) const {
    if (libraryIndex < 0 || libraryIndex >= kLibraryCount)
        return nullptr;
    return store_->Memory().GetLibrary(static_cast<uint32_t>(libraryIndex));
}

CLibraryBase* JN8SModel::LookupLibrary(int category) const {
    for (int index = 0; index < kLibraryCount; ++index)
        if (kCategories[index] == category)
            return Library(index);
    return nullptr;
}

CCollectionBase* JN8SModel::LookupCollection(int category) const {
    return category == 81 ? store_->Memory().GetCollection(kCurrentCollection) : nullptr;
}

void JN8SModel::Fail(const char* message, unsigned status) const {
    throw new MixerException(message, family_.id, static_cast<int16_t>(status & 0xFFFF));
}

// ---- parameters ----

int JN8SModel::ParameterIdStringToMixerId(const std::string& name) const {
    const JN8SParameterRow* row = FindParameter(name.c_str());
    return row ? row->element : -1;
}

// The row's ranges cut to the element's channels and parameters; false when
// nothing of the row lies inside the element, which the model then does not serve.
bool JN8SModel::ClippedRanges(const std::string& name, int& element, int& firstIndex, int& lastIndex,
                              int& firstSubIndex, int& lastSubIndex) const {
    const JN8SParameterRow* row = FindParameter(name.c_str());
    if (!row)
        return false;
    CElement* e = Element(static_cast<unsigned>(row->element));
    if (!e || e->GetChannelCount() == 0 || e->GetParamCount() == 0)
        return false;
    element = row->element;
    firstIndex = row->firstIndex;
    lastIndex = std::min(row->lastIndex, static_cast<int>(e->GetChannelCount()) - 1);
    firstSubIndex = row->firstSubIndex;
    lastSubIndex = std::min(row->lastSubIndex, static_cast<int>(e->GetParamCount()) - 1);
    return firstIndex <= lastIndex && firstSubIndex <= lastSubIndex;
}

IParameter* JN8SModel::CreateParameter(const std::string& name) {
    int element = 0, first = 0, last = 0, subFirst = 0, subLast = 0;
    if (!ClippedRanges(name, element, first, last, subFirst, subLast))
        throw new ParameterNotFoundException("Parameter Id not found", name, family_.id);
    Parameter::Traits traits;
    traits.output = element == 98 || element == 100 || element == 81 || element == 83 || element == 112 ||
                    element == 114;
    return new Parameter(this, element, name, first, last, subFirst, subLast, traits);
}

void JN8SModel::LookupParameterRanges(const std::string& name, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                      int& lastSubIndex) {
    int element = 0;
    if (!ClippedRanges(name, element, firstIndex, lastIndex, firstSubIndex, lastSubIndex))
        throw new ParameterNotFoundException("Parameter Id not found", name, family_.id);
}

IConverterIterator* JN8SModel::CreateIterator(IParameter* parameter, IConversionDescription* description) {
    return factory_ ? factory_->CreateIterator(parameter, description) : nullptr;
}

bool JN8SModel::IsOutputParameter(IParameter* parameter) {
    if (!parameter)
        return false;
    const int id = parameter->GetId();
    return id == 98 || id == 100 || id == 81 || id == 83 || id == 112 || id == 114;
}

bool JN8SModel::IsStereoParameter(IParameter*) { return false; }

CElement* JN8SModel::ElementOf(IParameter* parameter, int index, int subIndex) const {
    return parameter ? ElementAt(parameter->GetId(), index, subIndex) : nullptr;
}

CElement* JN8SModel::ElementAt(int id, int index, int subIndex) const {
    if (index < 0 || subIndex < 0)
        return nullptr;
    CElement* e = Element(static_cast<unsigned>(id));
    if (!e || static_cast<unsigned>(index) >= e->GetChannelCount() ||
        static_cast<unsigned>(subIndex) >= e->GetParamCount())
        return nullptr;
    return e;
}

// Asked for every value a conversion reads or writes: its helpers are taken inline.
[[gnu::flatten]] int JN8SModel::GetValue(IParameter* parameter, int index, int subIndex) {
    CElement* e = ElementOf(parameter, index, subIndex);
    return e ? e->GetValueNoLock(static_cast<uint32_t>(index), static_cast<uint32_t>(subIndex), false) : 0;
}

int JN8SModel::GetMaxValue(IParameter* parameter, int index, int subIndex) {
    CElement* e = ElementOf(parameter, index, subIndex);
    return e ? e->GetMax(static_cast<uint32_t>(subIndex), static_cast<uint32_t>(index)) : 0;
}

int JN8SModel::GetMinValue(IParameter* parameter, int index, int subIndex) {
    CElement* e = ElementOf(parameter, index, subIndex);
    return e ? e->GetMin(static_cast<uint32_t>(subIndex), static_cast<uint32_t>(index)) : 0;
}

[[gnu::flatten]] void JN8SModel::SetValue(IParameter* parameter, int index, int value, int subIndex) {
    if (!parameter)
        Fail("Setting value error", 0xFFFF);
    const int id = parameter->GetId();
    // During library conversion a balance names its pair: turn the pair on.
    if (libraryConversion_ && index == 0 && value != 0 && (id == kMatrixBalance || id == kMixBalance)) {
        CElement* pair = Element(id == kMatrixBalance ? kMatrixPair : kMixPair);
        if (pair && pair->GetValueNoLock(0, 0, false) == 0)
            pair->SetValue(0, 0, 1, kMask, 0);
    }
    CElement* e = ElementAt(id, index, subIndex);
    if (!e)
        Fail("Setting value error", 0xFFFF);
    CElement* effects = id == kRackMountType ? Element(kEffects) : nullptr;
    const unsigned status =
        effects && index >= kFirstEffectRack &&
                index < kFirstEffectRack + static_cast<int>(effects->GetChannelCount())
            ? SetRackOfEffect(*e, *effects, index, value, subIndex)
            : e->SetValueForced(static_cast<uint32_t>(index), static_cast<uint32_t>(subIndex), value, kMask, 0);
    if (!IsOk(status) && (status & 0xFFFF) != kUnchanged)
        Fail("Setting value error", status);
}

// The console resets a rack's effect when the rack's mount type changes to or
// from an effect. A conversion writes the effect before the rack's type, so
// that reset would undo the effect just converted: the effect keeps what it
// holds.
[[gnu::noinline]] unsigned JN8SModel::SetRackOfEffect(CElement& rack, CElement& effects, int index, int value,
                                                      int subIndex) {
    const uint32_t effectChannel = static_cast<uint32_t>(index - kFirstEffectRack);
    std::vector<int32_t> effect;
    for (uint32_t p = 0; p < effects.GetParamCount(); ++p)
        effect.push_back(effects.GetRawValue(effectChannel, p));
    const unsigned status = rack.SetValueForced(static_cast<uint32_t>(index), static_cast<uint32_t>(subIndex), value,
                                                kMask, 0);
    for (uint32_t p = 0; p < effect.size(); ++p)
        if (effects.WriteRawValueIfChanged(effectChannel, p, effect[p], kMask) == kOk)
            effects.MarkChanged(effectChannel, p, kMask);
    return status;
}

IParameterConverter* JN8SModel::GetConverter(const std::string& name, IMixer* other,
                                             IConversionDescription* description, bool libraryConvert) {
    return GetConverterFromFactory(factory_.get(), name, this, other, description, libraryConvert);
}

std::string JN8SModel::GetMixerId() { return family_.id; }

void JN8SModel::initParameterConverterFactory(IMixer* other) {
    if (!other)
        return;
    if (IParameterConverterFactory* factory = family_.factoryFor(other->GetMixerId()))
        factory_.reset(factory);
}

// ---- scenes and the current memory ----

void JN8SModel::SetCurrentSceneMemory(int scene) {
    const unsigned status = Library(0)->RecallEntry(0, 0, static_cast<uint32_t>(scene), kMask, false, 0);
    if (!IsOk(status))
        Fail("Failed to recall scene library", status);
}

void JN8SModel::SetCurrentSceneMemory() {
    // The cached records were checked when the file was read (AddCurrentData).
    for (const LibData& data : cached_)
        if (data.categoryId == 16)
            Library(0)->SetCurrentData(0, 0, kMask, static_cast<const uint8_t*>(data.data), data.size, false, 0);
}

void JN8SModel::StoreCurrentSceneMemory(int scene) {
    const unsigned status = Library(0)->StoreEntry(0, 0, static_cast<uint32_t>(scene), kMask, 0);
    if (!IsOk(status))
        Fail("Failed to store library", status);
}

void JN8SModel::ResetMixerMemory(IConversionDescription*) {
    const unsigned status = Library(0)->RecallEntry(0, 0, 0, kMask, false, 0);
    if (!IsOk(status))
        Fail("Failed to reset mixer memory", status);
}

void JN8SModel::SetCurrentMixerMemory() {
    // The scene library keeps no entry 0xFFFE: the read fails and the memory stays as it is.
    const unsigned size = GetLibraryDataSize(0);
    std::vector<uint8_t> buffer(size);
    uint32_t copy = size;
    if (size == 0 || !IsOk(Library(0)->GetEntryData(0, 0xFFFE, buffer.data(), &copy, true)))
        return;
    Library(0)->SetCurrentData(0, 0, kMask, buffer.data(), size, false, 0);
}

// ---- what a file holds ----

unsigned JN8SModel::GetCollectionDataSize() {
    CCollectionBase* collection = store_->Memory().GetCollection(kCurrentCollection);
    return collection ? collection->GetDataSize() : 0;
}

std::vector<int> JN8SModel::GetCollectionsToSave() { return {kCurrentCollection}; }

bool JN8SModel::GetCollectionData(int, void* buffer, unsigned* size) {
    CCollectionBase* collection = store_->Memory().GetCollection(kCurrentCollection);
    if (!collection || !buffer || !size || *size == 0 || *size < collection->GetDataSize())
        return false;
    if (!IsOk(collection->GetData(0, 0, static_cast<uint8_t*>(buffer), *size)))
        return false;
    *size = collection->GetDataSize();
    return true;
}

std::vector<int> JN8SModel::GetLibrariesToSave() { return {0, 3, 4, 5, 6, 7, 8, 9}; }

int JN8SModel::GetLibraryMin(int libraryIndex) {
    CLibraryBase* library = Library(libraryIndex);
    return library ? static_cast<int>(library->GetFirstEntry()) : 0;
}

int JN8SModel::GetLibraryMax(int libraryIndex) {
    CLibraryBase* library = Library(libraryIndex);
    return library ? static_cast<int>(library->GetLastEntry()) : 0;
}

bool JN8SModel::LibraryHasValidData(int scene) { return LibraryHasValidData(0, scene); }

bool JN8SModel::LibraryHasValidData(int libraryIndex, int entry) {
    CLibraryBase* library = Library(libraryIndex);
    return library && entry >= 0 && library->HasData(static_cast<uint32_t>(entry), false);
}

bool JN8SModel::LibraryIsReadOnly(int libraryIndex, int entry) {
    CLibraryBase* library = Library(libraryIndex);
    return library && entry >= 0 && library->IsPresetEntry(static_cast<uint32_t>(entry));
}

bool JN8SModel::GetLibraryData(int scene, void* buffer, unsigned* size) { return GetLibraryData(0, scene, buffer, size); }

bool JN8SModel::GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) {
    CLibraryBase* library = Library(libraryIndex);
    if (!library || !buffer || !size || *size == 0 || entry < 0)
        return false;
    uint32_t copy = *size;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!IsOk(library->GetEntryData(0, static_cast<uint16_t>(entry), bytes, &copy, true)))
        return false;
    // An entry is as long as the layout of the variant it stores.
    const uint32_t stored = copy > 19 ? library->GetVariantSize(bytes[19]) : 0;
    *size = stored != 0 && stored <= copy ? stored : copy;
    return true;
}

bool JN8SModel::GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) {
    CLibraryBase* library = Library(libraryIndex);
    if (!library || !buffer || !size || *size == 0)
        return false;
    const uint32_t channel = entry == CurrentCopyEntry || entry < 0 ? 0 : static_cast<uint32_t>(entry);
    if (!IsOk(library->GetCurrentData(0, channel, static_cast<uint8_t*>(buffer), *size)))
        return false;
    const uint32_t stored = library->GetVariantSize(0);
    if (stored != 0 && stored <= *size)
        *size = stored;
    return true;
}

bool JN8SModel::SetCurrentData(const void* record, unsigned size) {
    return IsOk(Library(0)->SetCurrentData(0, 0, kMask, static_cast<const uint8_t*>(record), size, true, 0));
}

int JN8SModel::GetSceneLibraryMin() {
    CLibraryBase* scenes = Library(0);
    return static_cast<int>(scenes->GetPresetCount() + scenes->GetFirstEntry());
}

int JN8SModel::GetSceneLibraryMax() { return static_cast<int>(Library(0)->GetLastEntry()); }

bool JN8SModel::SceneLibraryHasData(int scene) { return LibraryHasValidData(scene); }

unsigned JN8SModel::GetLibraryDataSize(int libraryIndex) {
    CLibraryBase* library = Library(libraryIndex);
    return library ? library->GetEntrySize() : 0;
}

// ---- reading a file ----

bool JN8SModel::AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    readFromFile_ = true;
    if (size == 0)
        return true;  // an empty entry: nothing to place
    // A record of an older layout is upgraded here, so that the memory is
    // handed the current layout whatever the older one stored.
    std::vector<uint8_t> upgraded;
    if (const int type = UpgradableRecordType(category); type >= 0) {
        if (UpgradeStoredRecord(static_cast<uint32_t>(type), bytes, size, upgraded) != 0)
            return false;
        if (!upgraded.empty()) {
            bytes = upgraded.data();
            size = static_cast<unsigned>(upgraded.size());
        }
    }
    if (CLibraryBase* library = LookupLibrary(category)) {
        if (libraryIndex == CurrentCopyEntry) {
            // A current copy goes to the memory through the cache; here it is
            // only checked, so that a damaged one is counted.
            if (category != 16)
                return true;
            std::vector<uint8_t> work(library->GetEntrySize());
            return IsOk(library->ImportStoredRecord(bytes, size, work.data(), static_cast<uint32_t>(work.size())));
        }
        if (libraryIndex < 0)
            return false;
        return IsOk(library->SetEntryData(static_cast<uint32_t>(libraryIndex), bytes, size, kMask, false, 0));
    }
    if (CCollectionBase* collection = LookupCollection(category))
        return IsOk(collection->SetData(0, 0, kMask, bytes, size, 0, 0));
    return false;
}

void JN8SModel::CacheCurrentData(int category, const void* record, unsigned size) {
    std::vector<uint8_t> upgraded;
    if (const int type = UpgradableRecordType(category); type >= 0 &&
        UpgradeStoredRecord(static_cast<uint32_t>(type), static_cast<const uint8_t*>(record), size, upgraded) == 0 &&
        !upgraded.empty()) {
        record = upgraded.data();
        size = static_cast<unsigned>(upgraded.size());
    }
    LibData data;
    data.categoryId = category;
    data.libraryIndex = -1;
    data.size = size;
    data.data = std::malloc(size ? size : 1);
    if (!data.data)
        return;
    if (size)
        std::memcpy(data.data, record, size);
    cached_.push_back(data);
}

int JN8SModel::LibraryIndexToCategoryId(int libraryIndex, IConversionDescription*) {
    return LibraryIndexToCategoryId(libraryIndex);
}

int JN8SModel::LibraryIndexToCategoryId(int libraryIndex) {
    return libraryIndex >= 0 && libraryIndex < kLibraryCount ? kCategories[libraryIndex] : -1;
}

IDataDecoder* JN8SModel::CreateDecoder() { return new DataDecoder(family_.format); }

IDataEncoder* JN8SModel::CreateEncoder() { return new DataEncoder(family_.format, this); }

// ---- titles, comments, protection, time stamps ----

std::string JN8SModel::ReadTitle(CLibraryBase* library, int entry) {
    if (!library)
        return std::string(16, '\0');
    uint8_t title[17] = {};
    const unsigned status = library->GetTitle(static_cast<uint32_t>(entry), title);
    if (!IsOk(status))
        Fail("Failed to get library title", status);
    return std::string(reinterpret_cast<const char*>(title), 16);
}

void JN8SModel::WriteTitle(CLibraryBase* library, std::string& title, int entry) {
    title = Trimmed(title);
    if (!library)
        return;
    uint8_t stored[16] = {};
    std::memcpy(stored, title.data(), std::min<std::size_t>(title.size(), 16));
    const unsigned status = library->SetTitle(static_cast<uint32_t>(entry), stored, kMask, 0);
    if (!IsOk(status))
        Fail("Failed to set library title", status);
}

std::string JN8SModel::ReadComment(CLibraryBase* library, int entry) {
    if (!library)
        return {};
    char comment[33] = {};
    const unsigned status = library->GetComment(static_cast<uint32_t>(entry), comment);
    if (!IsOk(status))
        Fail("Failed to get comment", status);
    return std::string(comment, strnlen(comment, 32));
}

void JN8SModel::WriteComment(CLibraryBase* library, const std::string& comment, int entry) {
    if (!library)
        return;
    char stored[32] = {};
    std::memcpy(stored, comment.data(), std::min<std::size_t>(comment.size(), 32));
    const unsigned status = library->SetComment(static_cast<uint32_t>(entry), stored, 32, kMask, 0);
    if (!IsOk(status))
        Fail("Failed to set library comment", status);
}

std::string JN8SModel::GetTitle(int category, int entry) { return ReadTitle(LookupLibrary(category), entry); }
std::string JN8SModel::GetTitle(int scene) { return ReadTitle(Library(0), scene); }

void JN8SModel::SetTitle(const std::string& title, int category, int entry) {
    std::string trimmed = title;
    WriteTitle(LookupLibrary(category), trimmed, entry);
}

void JN8SModel::SetTitle(const std::string& title, int scene) {
    std::string trimmed = title;
    WriteTitle(Library(0), trimmed, scene);
}

std::string JN8SModel::GetComment(int category, int entry) { return ReadComment(LookupLibrary(category), entry); }
std::string JN8SModel::GetComment(int scene) { return ReadComment(Library(0), scene); }

void JN8SModel::SetComment(const std::string& comment, int category, int entry) {
    WriteComment(LookupLibrary(category), comment, entry);
}

void JN8SModel::SetComment(const std::string& comment, int scene) { WriteComment(Library(0), comment, scene); }

bool JN8SModel::GetProtect(int scene) { return scene >= 0 && Library(0)->IsProtected(static_cast<uint32_t>(scene)); }

void JN8SModel::SetProtect(bool protect, int scene) {
    const unsigned status = Library(0)->SetProtect(static_cast<uint32_t>(scene), protect, kMask, 0);
    if (!IsOk(status))
        Fail("Failed to set library protect status", status);
}

DateTime JN8SModel::GetDateTime(int scene) {
    uint8_t six[6] = {};
    const unsigned status = Library(0)->GetDateTime(static_cast<uint32_t>(scene), six);
    if (!IsOk(status))
        Fail("Failed to get library datetime", status);
    return DateTime{six[0], six[1], six[2], six[3], six[4], six[5]};
}

void JN8SModel::SetDateTime(DateTime t, int scene) {
    const uint8_t six[6] = {uint8_t(t.year), uint8_t(t.month), uint8_t(t.day), uint8_t(t.hour), uint8_t(t.minute),
                            uint8_t(t.second)};
    const unsigned status = Library(0)->SetDateTime(static_cast<uint32_t>(scene), six, kMask);
    if (!IsOk(status))
        Fail("Failed to set library datetime", status);
}

// ---- library conversion ----

int JN8SModel::GetLibraryPreset(int category) {
    CLibraryBase* library = LookupLibrary(category);
    return library ? static_cast<int>(library->GetPresetCount()) : 0;
}

void JN8SModel::SetCurrentLibraryMemory(std::string, int category, int entry, int otherCategory, int* result) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library || entry < 0)
        return;
    const uint32_t n = static_cast<uint32_t>(entry);
    // Racks: the rack takes the kind of device the entry holds.
    if (CElement* rack = Element(kRackMountType)) {
        if (category == 54) {
            int32_t type = 0;
            if (IsOk(library->GetValueFromEntry(n, kGraphicEQ, 0, 0, &type)))
                rack->SetValue(0, 0, type + 1, kMask, 0);
        } else if (category == 52) {
            rack->SetValue(0, 0, 3, kMask, 0);
        }
    }
    uint32_t variant = 0;
    if (category == 62 || category == 61) {
        uint32_t stored = 0;
        if (IsOk(library->GetStoredVariant(n, &stored))) {
            variant = stored;
            if (result)
                *result = static_cast<int>(stored);
        }
    }
    // An entry the other model's gate or compressor library cannot hold is
    // left out, as the result tells the engine, which names the entry; the
    // note says why.
    const auto leaveOut = [&](const std::string& reason) {
        if (result)
            *result = -1;
        leftOut_.push_back(reason);
    };
    if (category == 62 && otherCategory != 62 && (otherCategory == 50 || otherCategory == 51) && variant < 5) {
        int32_t type = 0;
        if (!IsOk(library->GetValueFromEntry(n, kDynamicsElements[variant], 1, 0, &type)))
            return leaveOut("its dynamics type cannot be read");
        const bool channelDynamics = variant <= 1;
        const std::string kind = "its dynamics type " + std::to_string(type);
        if (otherCategory == 50) {
            if (!channelDynamics)
                return leaveOut("an output channel's dynamics has no place in the other model's gate library");
            if (type >= 2)
                return leaveOut(kind + " is not a gate, which the other model's gate library holds");
            if (result)
                *result = 0;
            // The other model's gate takes the first dynamics' names, so a
            // gate kept as the second dynamics is recalled into the first
            // (both variants share one layout); recalled as stored, its values
            // would stay where no gate name reads them and the entry would
            // carry the current memory's gate instead.
            variant = 0;
        } else if (!channelDynamics) {
            if (result)
                *result = static_cast<int>(variant) - 1;
        } else if (type < 2 || type == 6) {
            return leaveOut(kind + " is not one the other model's compressor library holds" +
                            (type < 2 ? " (\"Convert to Gate Library\" takes gates into its gate library)" : ""));
        } else {
            if (result)
                *result = 1;
            variant = 2;
        }
    }
    if (category == 61) {
        int32_t balance = 0;
        if (variant == 0 && IsOk(library->GetValueFromEntry(n, kMixBalance, 0, 0, &balance)) && balance != 0)
            Element(kMixPair)->SetValue(0, 0, 1, kMask, 0);
        if (variant == 1 && IsOk(library->GetValueFromEntry(n, kMatrixBalance, 0, 0, &balance)) && balance != 0)
            Element(kMatrixPair)->SetValue(0, 0, 1, kMask, 0);
    }
    // A recall that fails leaves the entry out, as the result tells the
    // engine, which names the entry; the note says why.
    const unsigned status = library->RecallEntry(variant, 0, n, kMask, false, 0);
    if (IsOk(status))
        return;
    if (result)
        *result = -1;
    leftOut_.push_back(RecallRefusal(*library, n, status));
}

// The patch and head-amp libraries have no counterpart a conversion writes:
// the entries a file holds of them are named once the file is read.
std::vector<std::string> JN8SModel::TakeLeftOut() {
    for (int index : {1, 2, 10})
        NoteNotConverted(index);
    return std::exchange(leftOut_, {});
}

void JN8SModel::StoreCurrentLibraryMemory(std::string, int category, int entry, int value) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return;
    // The value is the entry's variant; one the library does not have (from a
    // model with other variants) packs the single layout of a one-variant library.
    uint32_t variant = value < 0 ? 0u : static_cast<uint32_t>(value);
    if (variant >= library->GetVariantCount() && library->GetVariantCount() == 1)
        variant = 0;
    const unsigned status = library->StoreEntry(variant, 0, static_cast<uint32_t>(entry), kMask, 0);
    if (!IsOk(status))
        Fail("Failed to store library", status);
    // The stored record names the variant whose layout packed it (byte 19).
    if (uint8_t* record = library->GetEntryAddress(static_cast<uint32_t>(entry)); record && record[19] != variant) {
        record[19] = static_cast<uint8_t>(variant);
        library->UpdateEntryChecksum(static_cast<uint32_t>(entry));
    }
}

std::vector<int> JN8SModel::GetLibrariesToConvert() { return {3, 4, 5, 6, 7, 8, 9}; }

void JN8SModel::NoteNotConverted(int index) {
    CLibraryBase* library = Library(index);
    // Only a file's own entries are the user's.
    if (!readFromFile_ || !library || noted_[index])
        return;
    noted_[index] = true;
    int count = 0;
    for (uint32_t n = library->GetLastPresetEntry() + 1; n <= library->GetLastEntry(); ++n)
        count += library->HasData(n, false) ? 1 : 0;
    if (count > 0)
        leftOut_.push_back(std::string(CategoryIdToString(kCategories[index])) + ": " + std::to_string(count) +
                           (count == 1 ? " entry was" : " entries were") +
                           " not converted: no library of another model takes them");
}

int JN8SModel::GetDynamicsCh(int channelKind) {
    switch (channelKind) {
    case 2:
        return 56;
    case 3:
        return 72;
    case 4:
        return 80;
    default:
        return 0;
    }
}

void JN8SModel::PreLibraryConversionSetup() {
    savedMixPair_ = Element(kMixPair)->GetValueNoLock(0, 0, false);
    savedMatrixPair_ = Element(kMatrixPair)->GetValueNoLock(0, 0, false);
    libraryConversion_ = true;
}

void JN8SModel::PostLibraryConversionSetup() {
    for (auto [id, saved] : {std::pair{unsigned(kMixPair), savedMixPair_}, {unsigned(kMatrixPair), savedMatrixPair_}}) {
        CElement* pair = Element(id);
        if (pair->GetValueNoLock(0, 0, false) != saved)
            pair->SetValue(0, 0, saved, kMask, 0);
    }
    libraryConversion_ = false;
}

}  // namespace jn8s
