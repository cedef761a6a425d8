#include "KX3BModel.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ElementRead.h"
#include "KX3BCodec.h"
#include "KX3BTables.h"
#include "RuleSupport.h"
#include "Rules.h"
#include "factories/Factories.h"
#include "mixport/OptionKeys.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace kx3b {

const char* const KX3BModel::kMixerId = "KX3B";

namespace {

// The store trace, off unless enabled ("mixport.kx3b.debug=true").
Q_LOGGING_CATEGORY(kx3bTrace, "mixport.kx3b", QtWarningMsg)

constexpr uint32_t kMode = CElement::kAutomatic;
constexpr int kScratchScene = 301;

// Elements the model reads and writes by number.
enum : int {
    kInputPatchLink = 15,
    kOutputPatchLink = 16,
    kHeadAmpLink = 17,
    kMixPair = 28,
    kMixBalance = 61,
    kMatrixPair = 76,
    kMatrixBalance = 80,
    kStereoBalance = 94,
    kBackupTitle = 291,
    kLibraryStatus = 302,
};

constexpr int kShortNames[4] = {132, 140, 141, 142};

// Library index and category, in library order.
constexpr int kCategories[12] = {16, 55, 56, 53, 61, 49, 60, 50, 51, 54, 52, 59};

const ParameterRow& RowOrThrowNotFound(const std::string& label) {
    if (const ParameterRow* row = FindParameter(label.c_str()))
        return *row;
    throw new ParameterNotFoundException("Parameter Id not found", label, KX3BModel::kMixerId);
}

[[noreturn]] void Fail(const char* message, Status status) {
    throw new MixerException(message, KX3BModel::kMixerId, static_cast<int16_t>(status));
}

void Check(Status status, const char* message) {
    if (status != kOk)
        Fail(message, status);
}

// A field of `length` bytes filled with `fill`, then the text up to its
// first NUL (at most length characters).
std::string Field(const std::string& text, size_t length, char fill) {
    std::string field(length, fill);
    const size_t n = std::min(std::strlen(text.c_str()), length);
    field.replace(0, n, text.c_str(), n);
    return field;
}

bool CopyOut(Status status, unsigned given, void* buffer, unsigned* size, unsigned produced,
             const std::vector<uint8_t>& bytes) {
    if (given == 0 || status != kOk)
        return false;
    std::memcpy(buffer, bytes.data(), produced);
    *size = produced;
    return true;
}

}  // namespace

const ParameterRow* FindParameter(const char* name) {
    // Every value of a conversion looks its row up: the table is indexed once,
    // keeping the first row of a name as the plain search would.
    static const std::unordered_map<std::string_view, const ParameterRow*> index = [] {
        std::unordered_map<std::string_view, const ParameterRow*> rows;
        for (const ParameterRow& row : kParameterTable)
            rows.emplace(row.name, &row);
        return rows;
    }();
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

const char* FindPair(const NamePair* pairs, int count, const char* name) {
    // Every label of every scene maps its name: each table is indexed on its
    // first lookup, keeping the first row of a name as the plain search would.
    using Index = std::unordered_map<std::string_view, const char*>;
    static std::mutex lock;
    static std::map<std::pair<const NamePair*, int>, Index> indexes;
    const Index* index = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto [it, added] = indexes.try_emplace({pairs, count});
        if (added)
            for (int i = 0; i < count; ++i)
                it->second.emplace(pairs[i].source, pairs[i].target);
        index = &it->second;
    }
    const auto found = index->find(name);
    return found == index->end() ? nullptr : found->second;
}

KX3BModel::KX3BModel()
    : store_(std::make_unique<MemoryStore>(&rules::Kx3bModelTable())), memory_(&store_->Memory()) {
    if (store_->InitStatus() != 0)
        throw new MixerException("The KX3B console memory could not be built", kMixerId, store_->InitStatus());
    // Resets recall scene 0 before every scene and library entry; nothing here
    // undoes a recall.
    for (uint32_t n = 0; n < Memory().LibraryCount(); ++n)
        Memory().Library(n)->SetRecallUndoKept(false);
}

KX3BModel::~KX3BModel() {
    for (LibData& record : cache_)
        std::free(record.data);
}

void KX3BModel::Destroy() { delete this; }

IParameterConverter* KX3BModel::GetConverter(const std::string& label, IMixer* other,
                                             IConversionDescription* description, bool libraryMode) {
    return GetConverterFromFactory(factory_.get(), label, this, other, description, libraryMode);
}

IParameter* KX3BModel::CreateParameter(const std::string& label) {
    const ParameterRow& row = RowOrThrowNotFound(label);
    return new Parameter(this, row.element, label, row.first, row.last, row.subFirst, row.subLast,
                         ParameterTraits{IsOutputElement(row.element), false});
}

void KX3BModel::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                      int& lastSubIndex) {
    const ParameterRow& row = RowOrThrowNotFound(label);
    firstIndex = row.first;
    lastIndex = row.last;
    firstSubIndex = row.subFirst;
    lastSubIndex = row.subLast;
}

IConverterIterator* KX3BModel::CreateIterator(IParameter* parameter, IConversionDescription* description) {
    return factory_ ? factory_->CreateIterator(parameter, description) : nullptr;
}

bool KX3BModel::IsOutputElement(int element) {
    return element == 84 || element == 86 || element == 65 || element == 67 || element == 98 || element == 100;
}

bool KX3BModel::IsOutputParameter(IParameter* parameter) {
    return parameter && IsOutputElement(parameter->GetId());
}

CElement& KX3BModel::ElementOf(IParameter* parameter) {
    if (parameter)
        if (CElement* element = memory_->Element(static_cast<uint32_t>(parameter->GetId())))
            return *element;
    NoElement(parameter);
}

void KX3BModel::NoElement(IParameter* parameter) {
    throw new ParameterNotFoundException("Parameter Id not found", parameter ? parameter->GetIdString() : "",
                                         kMixerId);
}

int KX3BModel::Read(int element, int channel, int parameter) {
    CElement* e = Memory().Element(element);
    return e ? e->ReadChecked(channel, parameter, false, kMode) : 0;
}

void KX3BModel::Write(int element, int channel, int parameter, int value) {
    CElement* e = Memory().Element(element);
    if (!e)
        Fail("Setting value error", kOutOfRange);
    const Status s = e->SetValueAndMark(channel, parameter, value, kAllPlanes, kMode);
    if (s != kOk && s != kUnchanged)
        Fail("Setting value error", s);
}

int KX3BModel::GetValue(IParameter* parameter, int index, int subIndex) {
    return ElementOf(parameter).ReadChecked(index, subIndex, false, kMode);
}

int KX3BModel::GetMaxValue(IParameter* parameter, int index, int subIndex) {
    return ElementOf(parameter).GetMax(subIndex, index);
}

int KX3BModel::GetMinValue(IParameter* parameter, int index, int subIndex) {
    return ElementOf(parameter).GetMin(subIndex, index);
}

void KX3BModel::SetValue(IParameter* parameter, int index, int value, int subIndex) {
    CElement& element = ElementOf(parameter);
    if (libraryMode_ && index == 0 && value != 0) {
        // A balance only means something on a paired bus: pair it first.
        const int id = static_cast<int>(element.Id());
        const int pair = id == kMatrixBalance ? kMatrixPair : id == kMixBalance ? kMixPair : -1;
        if (pair >= 0 && Read(pair, 0, 0) == 0)
            Memory().Element(pair)->SetValueCore(0, 0, 1, kAllPlanes, kMode);
    }
    // A rule that refuses a value leaves it unwritten and answers "unchanged"
    // as for a value the element already holds: only the latter is written.
    const int32_t wanted = element.ClampToLimits(static_cast<uint32_t>(index), static_cast<uint32_t>(subIndex), value);
    const Status s = element.SetValueAndMark(index, subIndex, value, kAllPlanes, kMode);
    if (s != kOk && s != kUnchanged)
        Fail("Setting value error", s);
    if (s == kUnchanged && element.GetValue(index, subIndex, kMode) != wanted)
        Fail("Setting value error", kRefused);
}

// Scenes ------------------------------------------------------------------

CLibraryBase* KX3BModel::Library(int index) {
    return index >= 0 && index < 12 ? Memory().Library(static_cast<uint32_t>(index)) : nullptr;
}

// The model recalls for a conversion, which reads what a memory stores:
// every recall it makes brings back every value (rules::RecallAllScope).
void KX3BModel::RecallScene(int scene, const char* message) {
    CLibraryBase* scenes = Library(0);
    if (!scenes)
        Fail(message, kNotAvailable);
    const rules::RecallAllScope all(Memory().Elements());
    Check(scenes->RecallEntry(0, 0, static_cast<uint32_t>(scene), kAllPlanes, false), message);
}

void KX3BModel::SetCurrentSceneMemory(int scene) { RecallScene(scene, "Failed to recall scene library"); }

void KX3BModel::SetCurrentSceneMemory() {
    const rules::RecallAllScope all(Memory().Elements());
    for (const LibData& record : cache_) {
        const int index = record.categoryId == 16   ? 0
                          : record.categoryId == 55 ? 1
                          : record.categoryId == 56 ? 2
                          : record.categoryId == 59 ? 11
                                                    : -1;
        if (index < 0)
            continue;
        CLibraryBase* library = Library(index);
        if (!library || library->SetCurrentImage(0, kAllPlanes, static_cast<const uint8_t*>(record.data),
                                                 record.size, 0) != kOk)
            ++notCarriedOver_;
    }
}

void KX3BModel::SetAllLibraryLinks(int value) {
    for (int element : {kInputPatchLink, kOutputPatchLink, kHeadAmpLink})
        Write(element, 0, 0, value);
}

void KX3BModel::AutoStoreLinkedLibrary(int index, int linkElement) {
    CLibraryBase* library = Library(index);
    if (!library)
        return;
    const int current = static_cast<uint16_t>(Read(kLibraryStatus, index, 1));
    CElement* status = Memory().Element(kLibraryStatus);
    const int maximum = status ? status->GetMax(1, index) : 0;
    const int free = static_cast<int>(library->FindFirstFreeEntry());
    const bool autoStore = Read(kLibraryStatus, index, 13) != 0;
    const int entry = autoStore && free <= maximum ? free : current;
    qCDebug(kx3bTrace, "AutoStore : Storing %d - [%d]", entry, autoStore ? 1 : 0);
    int link;
    if (autoStore || !library->HasData(static_cast<uint32_t>(entry), false)) {
        for (int i = 0; i < 4; ++i) {
            const unsigned t = static_cast<unsigned>(Read(kBackupTitle, 0, i));
            Write(kBackupTitle, index, i, static_cast<int>(t));
            qCDebug(kx3bTrace, "Copied Backup Library Title [%c %c %c %c]", char(t >> 24), char(t >> 16),
                    char(t >> 8), char(t));
        }
        // A link may only name an entry that holds the stored memory: when the
        // store fails, the link keeps what it had.
        const Status stored = library->StoreEntry(0, 0, static_cast<uint32_t>(entry), kAllPlanes, 0, false);
        if (stored != kOk) {
            qCWarning(kx3bTrace, "AutoStore : library %d entry %d not stored (status 0x%X), link kept", index, entry,
                      unsigned(stored));
            return;
        }
        link = 1;
    } else {
        link = Read(linkElement, 0, 0) != 0;
    }
    Write(linkElement, 0, 1, entry + 1);
    Write(linkElement, 0, 0, link);
}

void KX3BModel::StoreCurrentSceneMemory(int scene) {
    AutoStoreLinkedLibrary(1, kInputPatchLink);
    AutoStoreLinkedLibrary(2, kOutputPatchLink);
    AutoStoreLinkedLibrary(11, kHeadAmpLink);
    CLibraryBase* scenes = Library(0);
    Check(scenes ? scenes->StoreEntry(0, 0, static_cast<uint32_t>(scene), kAllPlanes, 0, false) : kNotAvailable,
          "Failed to store library");
}

void KX3BModel::ResetMixerMemory(IConversionDescription*) {
    RecallScene(0, "Failed to reset mixer memory");
    SetAllLibraryLinks(1);
}

void KX3BModel::PreConversionSetup() {
    RecallScene(0, "Failed to reset mixer memory");
    SetAllLibraryLinks(0);
    Check(Library(0)->StoreEntry(0, 0, kScratchScene, kAllPlanes, 0, false), "Failed to store library 300");
}

void KX3BModel::PostConversionSetup() {
    CLibraryBase* scenes = Library(0);
    Status s = scenes->ClearEntry(kScratchScene, kAllPlanes);
    // The scene library refuses clearing as a console operation; the scratch
    // scene is ours and is dropped all the same, so that it never reaches a
    // written file.
    if (s == kNotAvailable && scenes->HasData(kScratchScene, false) && !scenes->IsProtected(kScratchScene)) {
        scenes->SetValidFlag(kScratchScene, false);
        s = kOk;
    }
    Check(s, "Failed to clear mixer memory scene 300");
}

// Stored data -------------------------------------------------------------

unsigned KX3BModel::GetCollectionDataSize() {
    CCollectionBase* setup = Memory().Collection(0);
    return setup ? setup->GetEntrySize() : 0;
}

bool KX3BModel::GetCollectionData(int, void* buffer, unsigned* size) {
    CCollectionBase* setup = Memory().Collection(0);
    if (!setup || !size || *size == 0 || *size < setup->GetEntrySize())
        return false;
    if (setup->GetCurrentImage(0, 0, static_cast<uint8_t*>(buffer), *size) != kOk)
        return false;
    *size = setup->GetEntrySize();
    return true;
}

int KX3BModel::GetLibraryMin(int index) {
    CLibraryBase* library = Library(index);
    return library ? static_cast<uint16_t>(library->GetFirstEntry()) : 0;
}

int KX3BModel::GetLibraryMax(int index) {
    CLibraryBase* library = Library(index);
    return library ? static_cast<uint16_t>(library->GetLastEntry()) : 0;
}

bool KX3BModel::LibraryHasValidData(int index, int entry) {
    CLibraryBase* library = Library(index);
    return library && entry >= 0 && library->HasData(static_cast<uint32_t>(entry), false);
}

bool KX3BModel::LibraryIsReadOnly(int index, int entry) {
    CLibraryBase* library = Library(index);
    return library && entry >= 0 && library->IsPresetEntry(static_cast<uint32_t>(entry));
}

bool KX3BModel::GetLibraryData(int index, int entry, void* buffer, unsigned* size) {
    CLibraryBase* library = Library(index);
    if (!library || !size || *size == 0 || entry < 0)
        return false;
    uint32_t block = 0;
    if (library->GetEntryBlock(static_cast<uint32_t>(entry), &block) != kOk)
        return false;
    std::vector<uint8_t> bytes(library->GetEntrySize());
    const Status s = library->GetEntryData(block, static_cast<uint32_t>(entry), bytes.data(),
                                           static_cast<uint32_t>(bytes.size()));
    const unsigned produced = library->GetBlockRecordSize(block);
    return produced <= *size && CopyOut(s, *size, buffer, size, produced, bytes);
}

bool KX3BModel::GetCurrentData(int index, int entry, void* buffer, unsigned* size) {
    CLibraryBase* library = Library(index);
    if (!library || !size || *size == 0)
        return false;
    std::vector<uint8_t> bytes(library->GetEntrySize());
    const Status s = library->GetCurrentImage(0, entry < 0 ? 0 : static_cast<uint32_t>(entry), bytes.data(),
                                              static_cast<uint32_t>(bytes.size()));
    const unsigned produced = library->GetBlockRecordSize(0);
    return produced <= *size && CopyOut(s, *size, buffer, size, produced, bytes);
}

bool KX3BModel::SetCurrentData(const void* record, unsigned size) {
    CLibraryBase* scenes = Library(0);
    return scenes && scenes->SetCurrentImage(0, kAllPlanes, static_cast<const uint8_t*>(record), size, 0) == kOk;
}

unsigned KX3BModel::GetLibraryDataSize(int index) {
    CLibraryBase* library = Library(index);
    return library ? library->GetEntrySize() : 0;
}

bool KX3BModel::AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size,
                               const void* record) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    readFromFile_ = true;
    Status s = kNotAvailable;
    if (CLibraryBase* library = LookupLibrary(category)) {
        s = libraryIndex == CurrentCopyEntry ? library->SetCurrentImage(0, kAllPlanes, bytes, size, 0)
            : libraryIndex < 0               ? kOutOfRange
                                 : library->SetEntryData(static_cast<uint32_t>(libraryIndex), bytes, size,
                                                         kAllPlanes, false, true);
    } else if (CCollectionBase* setup = LookupCollection(category)) {
        s = setup->SetCurrentImage(0, kAllPlanes, bytes, size, 0);
    }
    if (s == kOk)
        return true;
    ++notCarriedOver_;
    return false;
}

void KX3BModel::CacheCurrentData(int category, const void* record, unsigned size) {
    void* copy = std::malloc(size ? size : 1);
    if (!copy)
        throw new MixerException("Out of memory caching a record", kMixerId, 0);
    if (size)
        std::memcpy(copy, record, size);
    cache_.push_back(LibData{category, -1, size, copy});
}

// Numbering -----------------------------------------------------------------

int KX3BModel::LibraryIndexToCategoryId(int index) { return index >= 0 && index < 12 ? kCategories[index] : -1; }

int KX3BModel::LibraryIndexToCategoryId(int index, IConversionDescription* description) {
    if (index >= 0 && index < 12 && index != 7 && index != 8)
        return kCategories[index];
    const auto option = [&](const char* key) { return description ? description->option(key) : -1; };
    const bool gate = option(OptionKeys::FromGateLibrary) == 1 || option(OptionKeys::ToGateLibrary) == 1;
    return (gate ? index == 7 : index == 8) ? 62 : -1;
}

void KX3BModel::NoteNotConverted(int index) {
    CLibraryBase* library = Library(index);
    // Only a file's own entries are the user's: a conversion's target holds
    // none but what the conversion stores itself.
    if (!readFromFile_ || !library || noted_[index])
        return;
    noted_[index] = true;
    int count = 0;
    for (uint32_t n = library->GetLastPresetEntry() + 1; n <= library->GetLastEntry(); ++n)
        count += library->HasData(n, false) ? 1 : 0;
    if (count > 0)
        leftOut_.push_back(std::string(CategoryName(kCategories[index])) + ": " + std::to_string(count) +
                           (count == 1 ? " entry was" : " entries were") +
                           " not converted: no library of another model takes them");
}

// The patch, graphic EQ and head-amp libraries have no counterpart a
// conversion writes (a scene brings the patch and head amps it links along):
// the entries a file holds of them are named once the file is read.
std::vector<std::string> KX3BModel::TakeLeftOut() {
    for (int index : {1, 2, 9, 11})
        NoteNotConverted(index);
    return std::exchange(leftOut_, {});
}

int KX3BModel::CategoryIdToLibraryIndex(int category) {
    for (int i = 0; i < 12; ++i)
        if (kCategories[i] == category)
            return i;
    return -1;
}

CLibraryBase* KX3BModel::LookupLibrary(int category) { return Library(CategoryIdToLibraryIndex(category)); }

CCollectionBase* KX3BModel::LookupCollection(int category) {
    return category == 80 ? Memory().Collection(0) : nullptr;
}

const char* KX3BModel::CategoryName(int category) {
    switch (category) {
    case 0: return "All Memory";
    case 2: return "Scene + Link Lib";
    case 3: return "Scene + Plug-in";
    case 16: return "Scene Memory";
    case 32: return "Automix Data (Event list)";
    case 49: return "Equalizer Library (Input EQ)";
    case 50: return "Gate Library";
    case 51: return "Compressor Library";
    case 52: return "Effect Library";
    case 53: return "Channel Library (Input Channel)";
    case 54: return "GEQ Library";
    case 55: return "Input Patch Library";
    case 56: return "Output Patch Library";
    case 57: return "Bus to Stereo Library";
    case 58: return "Surround Monitor Library";
    case 59: return "HA Library";
    case 60: return "Out Equalizer Library";
    case 61: return "Out Channel Library";
    case 65: return "User Defined Layer";
    case 66: return "User Defined Plug-in";
    case 67: return "User Defined Keys";
    case 68: return "User Assignable Layer";
    case 80: return "Setup Memory";
    case 96: return "Program Change Table";
    case 112: return "Control Change Table";
    case 240: return "Plug-in Memory (All Scenes)";
    case 241: return "Plug-in Memory(KX3B SCENE) SLOT1";
    case 242: return "Plug-in Memory(KX3B SCENE) SLOT2";
    case 243: return "Plug-in Memory(KX3B SCENE) SLOT3";
    case 244: return "Plug-in Memory(KX3B SCENE) SLOT4";
    default: return "Unknown";
    }
}

IDataDecoder* KX3BModel::CreateDecoder() { return new DataDecoder(); }
IDataEncoder* KX3BModel::CreateEncoder() { return new DataEncoder(this); }

// Titles, comments, protection, time stamps -------------------------------

std::string KX3BModel::GetTitle(int category, int entry) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return std::string(16, '\0');
    char title[17] = {};
    Check(library->GetTitle(static_cast<uint32_t>(entry), title), "Failed to get library title");
    return std::string(title, 16);
}

std::string KX3BModel::GetTitle(int scene) { return GetTitle(16, scene); }

void KX3BModel::SetTitle(const std::string& title, int category, int entry) {
    if (CLibraryBase* library = LookupLibrary(category))
        Check(library->SetTitle(static_cast<uint32_t>(entry), Field(title, 16, ' ').c_str(), kAllPlanes),
              "Failed to set library title");
}

void KX3BModel::SetTitle(const std::string& title, int scene) { SetTitle(title, 16, scene); }

std::string KX3BModel::GetComment(int category, int entry) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return {};
    char comment[33] = {};
    Check(library->GetComment(static_cast<uint32_t>(entry), comment), "Failed to get comment");
    return std::string(comment);
}

std::string KX3BModel::GetComment(int scene) { return GetComment(16, scene); }

void KX3BModel::SetComment(const std::string& comment, int category, int entry) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return;
    std::string field(32, '\0');
    field.replace(0, std::min<size_t>(comment.size(), 32), comment, 0, 32);
    Check(library->SetComment(static_cast<uint32_t>(entry), field.data(), 32, kAllPlanes),
          "Failed to set library comment");
}

void KX3BModel::SetComment(const std::string& comment, int scene) {
    Check(Library(0)->SetComment(static_cast<uint32_t>(scene), Field(comment, 32, ' ').data(), 32, kAllPlanes),
          "Failed to set library comment");
}

bool KX3BModel::GetProtect(int scene) { return Library(0)->IsProtected(static_cast<uint32_t>(scene)); }

void KX3BModel::SetProtect(bool protect, int scene) {
    Check(Library(0)->SetProtect(static_cast<uint32_t>(scene), protect, kAllPlanes),
          "Failed to set library protect status");
}

DateTime KX3BModel::GetDateTime(int scene) {
    uint8_t bytes[6] = {};
    Check(Library(0)->GetDateTime(static_cast<uint32_t>(scene), bytes), "Failed to get library datetime");
    DateTime t;
    t.year = bytes[0];
    t.month = bytes[1];
    t.day = bytes[2];
    t.hour = bytes[3];
    t.minute = bytes[4];
    t.second = bytes[5];
    return t;
}

void KX3BModel::SetDateTime(DateTime t, int scene) {
    const uint8_t bytes[6] = {uint8_t(t.year), uint8_t(t.month), uint8_t(t.day),
                              uint8_t(t.hour), uint8_t(t.minute), uint8_t(t.second)};
    Check(Library(0)->SetDateTime(static_cast<uint32_t>(scene), bytes, kAllPlanes), "Failed to set library datetime");
}

// Conversion ----------------------------------------------------------------

void KX3BModel::initParameterConverterFactory(IMixer* other) {
    if (!other)
        return;
    const std::string id = other->GetMixerId();
    if (id == "JN8S")
        factory_ = std::make_unique<JN8SParameterConverterFactory>();
    else if (id == "TQ")
        factory_ = std::make_unique<TQParameterConverterFactory>();
}

int KX3BModel::GetLibraryPreset(int category) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return 0;
    return static_cast<uint16_t>(library->GetLastPresetEntry()) - static_cast<uint16_t>(library->GetFirstEntry()) +
           1;
}

void KX3BModel::SetCurrentLibraryMemory(std::string, int category, int entry, int, int* result) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return;
    uint32_t variant = 0;
    const bool variantRead = library->GetEntryBlock(static_cast<uint32_t>(entry), &variant) == kOk;
    if (variantRead && result)
        *result = static_cast<int>(variant);
    if (category == 51) {
        if (variant == 0) {
            variant = 1;
            if (result)
                *result = 2;
        } else if (result) {
            *result = static_cast<int>(variant) + 1;
        }
    } else if (category == 60) {
        variant = 0;
        if (result)
            *result = 0;
    } else if (category == 61 && variantRead && variant <= 1) {
        // An output channel entry of a paired bus recalls onto a paired bus.
        const int balance = variant == 0 ? kMixBalance : kMatrixBalance;
        const int pair = variant == 0 ? kMixPair : kMatrixPair;
        int32_t value = 0;
        if (library->GetValueFromEntry(static_cast<uint32_t>(entry), balance, 0, 0, &value) == kOk && value != 0)
            Memory().Element(pair)->SetValueCore(0, 0, 1, kAllPlanes, kMode);
    }
    {
        const rules::RecallAllScope all(Memory().Elements());
        Check(library->RecallEntry(variant, 0, static_cast<uint32_t>(entry), kAllPlanes, false),
              "Failed to recall library");
    }
    for (int element : {kMixBalance, kMatrixBalance, kStereoBalance})
        Write(element, 0, 0, 0);
}

void KX3BModel::StoreCurrentLibraryMemory(std::string, int category, int entry, int variant) {
    CLibraryBase* library = LookupLibrary(category);
    if (!library)
        return;
    for (int element : {kMixBalance, kMatrixBalance, kStereoBalance})
        Write(element, 0, 0, 0);
    Check(library->StoreEntry(static_cast<uint32_t>(variant), 0, static_cast<uint32_t>(entry), kAllPlanes, 0, false),
          "Failed to store library");
}

void KX3BModel::PreLibraryConversionSetup() {
    savedMixPair_ = Read(kMixPair, 0, 0);
    savedMatrixPair_ = Read(kMatrixPair, 0, 0);
    // The first short names are blanked while library entries are stored, and
    // given back afterwards.
    for (int i = 0; i < 4; ++i) {
        savedNames_[i] = Read(kShortNames[i], 0, 0);
        Memory().Element(kShortNames[i])->SetValueCore(0, 0, 0x20202020, kAllPlanes, kMode);
    }
    libraryMode_ = true;
}

void KX3BModel::PostLibraryConversionSetup() {
    if (Read(kMixPair, 0, 0) != savedMixPair_)
        Write(kMixPair, 0, 0, savedMixPair_);
    if (Read(kMatrixPair, 0, 0) != savedMatrixPair_)
        Write(kMatrixPair, 0, 0, savedMatrixPair_);
    for (int i = 0; i < 4; ++i)
        Memory().Element(kShortNames[i])->SetValueCore(0, 0, savedNames_[i], kAllPlanes, kMode);
    libraryMode_ = false;
}

}  // namespace kx3b
