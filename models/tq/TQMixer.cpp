#include "TQMixer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "RecordChecksum.h"
#include "RackGeometry.h"
#include "RecordImport.h"
#include "SceneLayout.h"
#include "TQChunks.h"
#include "TQRecords.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace tq {
namespace {

constexpr int kSceneLibrary = 0;

constexpr LibraryInfo kLibraries[kLibraryCount] = {
    {16, 300, 0},  {55, 1, 0},    {56, 1, 0},    {53, 199, 0},  {61, 199, 0},  {49, 199, 40}, {60, 199, 3},
    {62, 199, 41}, {54, 199, 0},  {52, 199, 27}, {59, 1, 0},    {128, 100, 0}, {129, 100, 0}, {130, 100, 0},
    {131, 100, 0}, {132, 100, 0}, {133, 100, 0}, {-1, 100, 0},  {-1, 100, 0},  {-1, 100, 0},  {-1, 10, 0},
    {-1, 10, 0},   {63, 199, 0},  {134, 100, 0}, {138, 100, 0}, {140, 100, 0}, {-1, 1, 0},    {-1, 1, 0},
    {-1, 1, 0},    {-1, 1, 0},
};

} // namespace

const LibraryInfo& Library(uint32_t library) { return kLibraries[library < kLibraryCount ? library : 0]; }

int LookupLibrary(int category)
{
    for (uint32_t l = 0; l < kLibraryCount; ++l)
        if (kLibraries[l].category == category)
            return int(l);
    return -1;
}

TQMixer::TQMixer()
{
    MMS::Result result = 0;
    rack_ = rack::CoralRack::Start(&result);
    if (!rack_)
        throw new ConverterException("The TQ model could not build its Coral rack memory");
    current_.assign(scene::InitialRecord(), scene::InitialRecord() + scene::kRecordSize);
    currentMemory_ = DesignedRecord(CurrentMemoryKind(), 0, "Initial Data");
    for (uint32_t l = 0; l < kLibraryCount; ++l)
        entries_[l].resize(size_t(kLibraries[l].lastEntry) + 1);
}

TQMixer::~TQMixer()
{
    for (LibData& d : cached_)
        std::free(d.data);
}

void TQMixer::Destroy() { delete this; }

// ---- conversion ----

void TQMixer::initParameterConverterFactory(IMixer* other) { otherId_ = other ? other->GetMixerId() : std::string(); }

IParameterConverter* TQMixer::GetConverter(const std::string&, IMixer* other, IConversionDescription*, bool)
{
    // No converter from TQ exists yet: refuse at the first label, before any
    // target is written, instead of skipping every label and writing a file
    // of defaults.
    const std::string target = other ? other->GetMixerId() : otherId_;
    throw new ConverterException("Converting from TQ to " + target +
                                 " is not available yet: no converter from TQ files exists");
}

// ---- parameters ----

IParameter* TQMixer::CreateParameter(const std::string& label)
{
    int id = 0;
    const ParameterRow* row = FindParameter(label, &id);
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found", label, kMixerId);
    Parameter::Traits traits;
    traits.output = IsOutputElement(row->element);
    return new Parameter(this, id, label, row->firstInstance, row->lastInstance, row->firstParam, row->lastParam,
                         traits);
}

void TQMixer::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                    int& lastSubIndex)
{
    const ParameterRow* row = FindParameter(label);
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found", label, kMixerId);
    firstIndex = row->firstInstance;
    lastIndex = row->lastInstance;
    firstSubIndex = row->firstParam;
    lastSubIndex = row->lastParam;
}

bool TQMixer::IsOutputParameter(IParameter* parameter)
{
    const ParameterRow* row = parameter ? ParameterById(parameter->GetId()) : nullptr;
    return row && IsOutputElement(row->element);
}

static const ParameterRow& RowOf(IParameter* parameter)
{
    const ParameterRow* row = parameter ? ParameterById(parameter->GetId()) : nullptr;
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found",
                                             parameter ? parameter->GetIdString() : std::string(), kMixerId);
    return *row;
}

int TQMixer::RackValue(int slot, int param)
{
    rack::CoralRackMmsStore::EffectAddress a{};
    if (rack_->store().getEffectParameterAddress(&a, kCoralEffectElement, uint32_t(param)) != 0)
        return 0;
    int32_t value = 0;
    if (a.entry == rack::CKestrelParameterAccessor::kPluginName) {
        std::string name;
        rack_->accessor().getRackPluginName(&name, uint32_t(slot));
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const size_t i = 4 * a.number + b;
            word = word << 8 | uint8_t(i < name.size() ? name[i] : 0);
        }
        return int(word);
    }
    if (a.entry == rack::CKestrelParameterAccessor::kBypass)
        rack_->accessor().getRackBypass(&value, uint32_t(slot), a.side);
    else
        rack_->accessor().getRackParameter(&value, uint32_t(slot), a.side, a.number);
    return value;
}

void TQMixer::SetRackValue(int slot, int param, int value)
{
    rack::CoralRackMmsStore::EffectAddress a{};
    MMS::Result r = rack_->store().getEffectParameterAddress(&a, kCoralEffectElement, uint32_t(param));
    if (r == 0) {
        if (a.entry == rack::CKestrelParameterAccessor::kPluginName) {
            std::string name;
            rack_->accessor().getRackPluginName(&name, uint32_t(slot));
            name.resize(16, 0);
            for (uint32_t b = 0; b < 4; ++b)
                name[4 * a.number + b] = char(uint32_t(value) >> (24 - 8 * b));
            r = rack_->accessor().setRackPluginName(uint32_t(slot), std::string(name.c_str()));
        } else if (a.entry == rack::CKestrelParameterAccessor::kBypass) {
            r = rack_->accessor().setRackBypass(uint32_t(slot), a.side, value);
        } else {
            r = rack_->accessor().setRackParameter(uint32_t(slot), a.side, a.number, value);
        }
    }
    if (r & 0x80000000u)
        Fail("Setting value error");
}

int TQMixer::GetValue(IParameter* parameter, int index, int subIndex)
{
    const ParameterRow& row = RowOf(parameter);
    if (row.element == kCoralEffectElement)
        return RackValue(index, subIndex);
    return scene::ReadValue(current_.data(), row.element, uint32_t(subIndex), uint32_t(index));
}

static void StorageRange(uint32_t element, int subIndex, int* minimum, int* maximum)
{
    *minimum = 0;
    *maximum = 0;
    if (element == kCoralEffectElement) {
        *minimum = subIndex == 4 || subIndex == 5 ? 0 : INT_MIN;
        *maximum = subIndex == 4 || subIndex == 5 ? 1 : INT_MAX;
        return;
    }
    scene::ValuePlace place{};
    if (!scene::Locate(scene::kCurrentVersion, element, uint32_t(subIndex), 0, &place))
        return;
    switch (vega::TypeWidth(place.type)) {
    case 0: *maximum = 1; break;
    case 1: *maximum = 255; break;
    case 2: *maximum = 65535; break;
    default: *minimum = INT_MIN; *maximum = INT_MAX; break;
    }
}

int TQMixer::GetMaxValue(IParameter* parameter, int, int subIndex)
{
    int minimum = 0, maximum = 0;
    StorageRange(RowOf(parameter).element, subIndex, &minimum, &maximum);
    return maximum;
}

int TQMixer::GetMinValue(IParameter* parameter, int, int subIndex)
{
    int minimum = 0, maximum = 0;
    StorageRange(RowOf(parameter).element, subIndex, &minimum, &maximum);
    return minimum;
}

void TQMixer::SetValue(IParameter* parameter, int index, int value, int subIndex)
{
    const ParameterRow& row = RowOf(parameter);
    if (index < row.firstInstance || index > row.lastInstance || subIndex < row.firstParam ||
        subIndex > row.lastParam)
        Fail("Setting value error");
    if (row.element == kCoralEffectElement) {
        SetRackValue(index, subIndex, value);
        return;
    }
    int minimum = 0, maximum = 0;
    StorageRange(row.element, subIndex, &minimum, &maximum);
    const bool unsigned32 = minimum == INT_MIN;
    if (!unsigned32 && (value < minimum || value > maximum))
        Fail("Setting value error");
    if (!scene::WriteValue(current_.data(), row.element, uint32_t(subIndex), uint32_t(index), value))
        Fail("Setting value error");
}

// ---- scenes and the current memory ----

std::vector<uint8_t>* TQMixer::EntryRecord(int library, int entry)
{
    if (!ValidLibrary(library) || entry < 0 || entry > kLibraries[library].lastEntry)
        return nullptr;
    std::vector<uint8_t>& r = entries_[size_t(library)][size_t(entry)];
    return r.empty() ? nullptr : &r;
}

std::vector<uint8_t>& TQMixer::SceneRecord(int scene, const char* failure)
{
    std::vector<uint8_t>* r = EntryRecord(kSceneLibrary, scene);
    if (!r)
        Fail(failure);
    return *r;
}

void TQMixer::SetCurrentSceneMemory(int scene)
{
    const std::vector<uint8_t>& r = SceneRecord(scene, "Failed to recall scene library");
    if (rack_->store().recallEntry(0, uint32_t(scene), 0) & 0x80000000u)
        Fail("Failed to recall scene library");
    current_.assign(r.begin(), r.begin() + scene::kRecordSize);
}

void TQMixer::SetCurrentSceneMemory()
{
    for (const LibData& d : cached_)
        if (d.categoryId == 16)
            ImportCurrentScene(static_cast<const uint8_t*>(d.data), d.size);
}

void TQMixer::StoreCurrentSceneMemory(int scene)
{
    if (scene < kSceneMin || scene > kSceneMax || (rack_->store().storeEntry(0, uint32_t(scene), 0) & 0x80000000u))
        Fail("Failed to store library");
    std::vector<uint8_t> record = current_;
    vega::WriteRecordChecksum(record.data(), record.size());
    entries_[kSceneLibrary][size_t(scene)] = std::move(record);
}

void TQMixer::ResetMixerMemory(IConversionDescription*)
{
    current_.assign(scene::InitialRecord(), scene::InitialRecord() + scene::kRecordSize);
    // Entry 0 of the rack's scene library is the empty rack.
    rack_->store().recallEntry(0, 0, 0);
}

// ---- names ----

namespace {

struct NameList {
    uint32_t element;  // 705: the rack's library names
    uint32_t firstParam;
    uint32_t words;
    uint32_t side;
};

constexpr NameList kNameListTable[kNameLists] = {
    {157, 0, 2, 0}, {168, 0, 2, 0}, {167, 0, 2, 0}, {169, 0, 2, 0}, {130, 0, 2, 0},
    {754, 0, 2, 0}, {136, 0, 4, 0}, {705, 0, 0, 0}, {705, 0, 0, 1},
};

} // namespace

void TQMixer::GetNameParameterList(int list, QStringList& names)
{
    names.clear();
    if (list < 0 || list >= kNameLists)
        return;
    const NameList& n = kNameListTable[list];
    if (n.element == kCoralEffectElement) {
        for (uint32_t slot = 0; slot < rack::kRackSlots; ++slot) {
            std::string name;
            rack_->accessor().getRackLibraryName(&name, slot, n.side);
            names << QString::fromLatin1(name.c_str());
        }
        return;
    }
    uint32_t instances = 0, params = 0;
    scene::ElementShape(n.element, &instances, &params);
    for (uint32_t c = 0; c < instances; ++c)
        names << QString::fromLatin1(ReadText(current_.data(), n.element, n.firstParam, n.words, c).c_str());
}

void TQMixer::SetNameParameterList(const QStringList& names)
{
    // The engine hands the lists over in their order, one call per list.
    const NameList& n = kNameListTable[nameListCursor_];
    nameListCursor_ = (nameListCursor_ + 1) % kNameLists;
    for (int c = 0; c < names.size(); ++c) {
        const std::string text = names[c].toLatin1().toStdString();
        if (n.element == kCoralEffectElement) {
            if (c < int(rack::kRackSlots))
                rack_->accessor().setRackLibraryName(uint32_t(c), n.side, text);
            continue;
        }
        uint32_t instances = 0, params = 0;
        scene::ElementShape(n.element, &instances, &params);
        if (uint32_t(c) < instances)
            WriteText(current_.data(), n.element, n.firstParam, n.words, uint32_t(c), text);
    }
}

} // namespace tq

IMixer* TQ::create() { return new tq::TQMixer(); }
