#include "TQMixer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ConverterFactories.h"
#include "RackGeometry.h"
#include "TQRecords.h"
#include "TqRules.h"
#include "olib_log.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"
#include "utilities/ParameterConverterFactory.h"

namespace tq {
namespace {

// Library -> file category; -1 where a library has none.
constexpr int kCategories[kLibraryCount] = {
    16, 55, 56, 53, 61, 49, 60, 62, 54, 52, 59, 128, 129, 130, 131,
    132, 133, -1, -1, -1, -1, -1, 63, 134, 138, 140, -1, -1, -1, -1,
};

const ParameterRow& RowOf(IParameter* parameter)
{
    const ParameterRow* row = parameter ? ParameterById(parameter->GetId()) : nullptr;
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found",
                                             parameter ? parameter->GetIdString() : std::string(), kMixerId);
    return *row;
}

} // namespace

int LibraryCategory(int library) { return ValidLibrary(library) ? kCategories[library] : -1; }

int LookupLibrary(int category)
{
    for (uint32_t l = 0; l < kLibraryCount; ++l)
        if (kCategories[l] == category)
            return int(l);
    return -1;
}

TQMixer::TQMixer() : console_(std::make_unique<TQConsole>())
{
    busTypesWritten_.fill(-1);
    // Without plug-ins the rack still carries what a show stores, but no
    // plug-in fills in its own values or checks what it is given: the run
    // must say so rather than end as complete.
    rack::CoralRack& rack = console_->Rack();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(rack.hostStatus()));
    if (rack.hostStatus() < 0)
        notes_.push_back(std::string("TQ Coral rack: the effect plug-in host could not be started (code ") + code +
                         "; is the \"TQ/CoralRack\" folder beside the program?); rack plug-ins were not run, rack "
                         "slots keep only the names and values the show stores");
    else if (rack.pluginCount() == 0)
        notes_.push_back("TQ Coral rack: no effect plug-in could be loaded from the \"TQ/CoralRack\" folder beside "
                         "the program; rack plug-ins were not run, rack slots keep only the names and values the show "
                         "stores");
}

TQMixer::~TQMixer()
{
    if (traceSink_)
        olib_setLogSink(nullptr, nullptr);
    for (LibData& d : cached_)
        std::free(d.data);
}

void TQMixer::Destroy() { delete this; }

void TQMixer::SetTraceSink(Sink sink, void* context)
{
    traceSink_ = sink;
    traceContext_ = sink ? context : nullptr;
    // The console software's log of this library: nowhere without a sink.
    olib_setLogSink(sink, traceContext_);
}

void TQMixer::Trace(const std::string& line) const
{
    if (traceSink_)
        traceSink_(traceContext_, (line + "\n").c_str());
}

vega::CLibraryBase* TQMixer::LibraryOf(int library) const
{
    return ValidLibrary(library) ? console_->Library(uint32_t(library)) : nullptr;
}

// ---- conversion ----

void TQMixer::initParameterConverterFactory(IMixer* other)
{
    otherId_ = other ? other->GetMixerId() : std::string();
    currentTitleNamed_ = false;
    factory_ = MakeConverterFactory(otherId_);
}

IParameterConverter* TQMixer::GetConverter(const std::string& label, IMixer* other,
                                           IConversionDescription* description, bool libraryMode)
{
    if (factory_)
        return GetConverterFromFactory(factory_.get(), label, this, other, description, libraryMode);
    // No converter from TQ to this model: refuse at the first label, before
    // any target is written, instead of skipping every label and writing a
    // file of defaults.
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
    return new Parameter(this, id, label, row->firstInstance, row->lastInstance, row->firstParameter,
                         row->lastParameter, traits);
}

void TQMixer::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                    int& lastSubIndex)
{
    const ParameterRow* row = FindParameter(label);
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found", label, kMixerId);
    firstIndex = row->firstInstance;
    lastIndex = row->lastInstance;
    firstSubIndex = row->firstParameter;
    lastSubIndex = row->lastParameter;
}

bool TQMixer::IsOutputParameter(IParameter* parameter)
{
    const ParameterRow* row = parameter ? ParameterById(parameter->GetId()) : nullptr;
    return row && IsOutputElement(row->element);
}

int TQMixer::RackValue(int channel, int param)
{
    const uint32_t slot = uint32_t(channel - kFirstCoralChannel);
    rack::CoralRackMmsStore::EffectAddress a{};
    rack::CoralRack& rack = console_->Rack();
    if (slot >= rack::kRackSlots || rack.store().getEffectParameterAddress(&a, kCoralEffectElement, uint32_t(param)))
        return 0;
    int32_t value = 0;
    if (a.entry == rack::CKestrelParameterAccessor::kPluginName) {
        std::string name;
        rack.accessor().getRackPluginName(&name, slot);
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const size_t i = 4 * a.number + b;
            word = word << 8 | uint8_t(i < name.size() ? name[i] : 0);
        }
        return int(word);
    }
    if (a.entry == rack::CKestrelParameterAccessor::kBypass)
        rack.accessor().getRackBypass(&value, slot, a.side);
    else
        rack.accessor().getRackParameter(&value, slot, a.side, a.number);
    return value;
}

void TQMixer::SetRackValue(int channel, int param, int value)
{
    const uint32_t slot = uint32_t(channel - kFirstCoralChannel);
    rack::CoralRackMmsStore::EffectAddress a{};
    rack::CoralRack& rack = console_->Rack();
    MMS::Result r = slot < rack::kRackSlots
                        ? rack.store().getEffectParameterAddress(&a, kCoralEffectElement, uint32_t(param))
                        : rack::kRackFailed;
    if (r == 0) {
        if (a.entry == rack::CKestrelParameterAccessor::kPluginName) {
            std::string name;
            rack.accessor().getRackPluginName(&name, slot);
            name.resize(16, 0);
            for (uint32_t b = 0; b < 4; ++b)
                name[4 * a.number + b] = char(uint32_t(value) >> (24 - 8 * b));
            r = rack.setSlotPluginName(slot, std::string(name.c_str()));
        } else if (a.entry == rack::CKestrelParameterAccessor::kBypass) {
            r = rack.setSlotBypass(slot, a.side, value);
        } else {
            r = rack.setSlotParameter(slot, a.side, a.number, value);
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
    vega::CElement* e = console_->Memory().GetElement(row.element);
    if (!e)
        return 0;
    // The console's edit-mark read answers 1 for any value it marked changed
    // (every value a conversion or a recall writes): the value itself is read.
    // A negative parameter has no row: it is read as GetValue reads a miss.
    return e->GetValueOrChecked(uint32_t(index), uint32_t(subIndex), vega::tq::kEditMarkGetProc);
}

// The limits of a parameter: the element's, or the rack's (bypass 0-1,
// values and names the full 32 bits).
static void LimitsOf(TQConsole& console, IParameter* parameter, int index, int subIndex, int* minimum, int* maximum)
{
    const ParameterRow& row = RowOf(parameter);
    *minimum = 0;
    *maximum = 0;
    if (row.element == kCoralEffectElement) {
        const bool bypass = subIndex == 4 || subIndex == 5;
        *minimum = bypass ? 0 : INT_MIN;
        *maximum = bypass ? 1 : INT_MAX;
    } else if (vega::CElement* e = console.Memory().GetElement(row.element)) {
        *maximum = e->GetMinMax(minimum, uint32_t(subIndex), uint32_t(index));
    }
}

int TQMixer::GetMaxValue(IParameter* parameter, int index, int subIndex)
{
    int minimum = 0, maximum = 0;
    LimitsOf(*console_, parameter, index, subIndex, &minimum, &maximum);
    return maximum;
}

int TQMixer::GetMinValue(IParameter* parameter, int index, int subIndex)
{
    int minimum = 0, maximum = 0;
    LimitsOf(*console_, parameter, index, subIndex, &minimum, &maximum);
    return minimum;
}

void TQMixer::SetValue(IParameter* parameter, int index, int value, int subIndex)
{
    const ParameterRow& row = RowOf(parameter);
    if (index < row.firstInstance || index > row.lastInstance || subIndex < row.firstParameter ||
        subIndex > row.lastParameter)
        Fail("Setting value error");
    if (row.element == kCoralEffectElement) {
        SetRackValue(index, subIndex, value);
        return;
    }
    vega::CElement* e = console_->Memory().GetElement(row.element);
    if (!e)
        Fail("Setting value error");
    // A value outside the element's limits is refused (limits of unsigned
    // 32-bit values compare unsigned). The element's rules may still refuse a
    // value within them. A value equal to the stored one writes nothing and
    // is no failure.
    bool outside = false;
    const vega::MemStatus status = e->SetValueAndMarkInLimits(uint32_t(index), uint32_t(subIndex), value,
                                                              vega::kAllPlanes, 0, &outside);
    if (outside)
        Fail("Setting value error");
    if (status != vega::kMemOk && status != vega::kMemUnchanged)
        Fail("Setting value error", int16_t(status));
    if (row.element == kMixBusTypeElement && index >= 0 && index < int(kMixes) && !otherId_.empty())
        busTypesWritten_[size_t(index)] = value;
}

// ---- names ----

namespace {

struct NameList {
    uint32_t element;  // 705: the rack's library names
    uint32_t firstParam;
    uint32_t words;
    uint32_t side;
    // A list travels with its name first: the TQ label when it leaves this
    // model, the KX40 name parameter when it comes from a KX40.
    const char* label;
    const char* kx40Name;
};

constexpr NameList kNameListTable[kNameLists] = {
    {157, 0, 2, 0, "kNameInputChannel/kNameShort1", "/Mixing/InputChannel/Label:0/Name:0"},
    {168, 0, 2, 0, "kNameMatrixModule/kNameShort1", "/Mixing/Matrix/Label:0/Name:0"},
    {167, 0, 2, 0, "kNameMixModule/kNameShort1", "/Mixing/Mix/Label:0/Name:0"},
    {169, 0, 2, 0, "kNameStereoOutModule/kNameShort1", "/Mixing/Stereo/Label:0/Name:0"},
    {130, 0, 2, 0, "kDCAName/kNameShort1", "/Mixing/DCA/Label:0/Name:0"},
    {754, 0, 2, 0, "kSceneMuteGroupName/kNameShort1", "/Mixing/Mute/Label:0/Name:0"},
    {136, 0, 4, 0, "kEffect/kTitle1", "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName"},
    {705, 0, 0, 0, "kCoralEffect/kCoralEffLibNameL1", "/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName/PR"},
    {705, 0, 0, 1, "kCoralEffect/kCoralEffLibNameR1", "/CoralRack/CoralRack2/PlugIn:0/LR:1/LibraryName/PR"},
};

const NameList* NameListNamed(const QString& name)
{
    for (const NameList& n : kNameListTable)
        if (name == QLatin1String(n.label) || name == QLatin1String(n.kx40Name))
            return &n;
    return nullptr;
}

} // namespace

void TQMixer::GetNameParameterList(int list, QStringList& names)
{
    names.clear();
    if (list < 0 || list >= kNameLists)
        return;
    const NameList& n = kNameListTable[list];
    names << QString::fromLatin1(n.label);
    if (n.element == kCoralEffectElement) {
        for (uint32_t slot = 0; slot < rack::kRackSlots; ++slot) {
            std::string name;
            console_->Rack().accessor().getRackLibraryName(&name, slot, n.side);
            names << QString::fromLatin1(name.c_str());
        }
        return;
    }
    vega::CElement* e = console_->Memory().GetElement(n.element);
    if (!e)
        return;
    for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
        names << QString::fromLatin1(ReadText(*e, n.firstParam, n.words, c).c_str());
}

void TQMixer::SetNameParameterList(const QStringList& names)
{
    // The first entry says which list this is; a list this model has no
    // place for is left alone rather than written over another one.
    const NameList* n = names.isEmpty() ? nullptr : NameListNamed(names.first());
    if (!n)
        return;
    vega::CElement* e = console_->Memory().GetElement(n->element);
    for (int j = 1; j < names.size(); ++j) {
        const uint32_t c = uint32_t(j - 1);
        const std::string text = names[j].toLatin1().toStdString();
        if (n->element == kCoralEffectElement) {
            if (c < rack::kRackSlots)
                console_->Rack().accessor().setRackLibraryName(c, n->side, text);
        } else if (e && c < e->GetChannelCount()) {
            WriteText(*e, n->firstParam, n->words, c, text);
        }
    }
}

} // namespace tq

IMixer* TQ::create() { return new tq::TQMixer(); }
