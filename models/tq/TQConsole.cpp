#include "TQConsole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "InputDantePorts.h"
#include "RecordLayout.h"
#include "TQRecords.h"
#include "TqRulesWiring.h"
#include "utilities/Exceptions.h"

namespace tq {
namespace {

constexpr uint32_t kModelNameElement = 496;
constexpr uint32_t kRackEditedElement = 415;
constexpr uint32_t kRackEditedParam = 2;

// Default values of effect parameters (default procedure of the effect
// element). The console's table is not known: every default is 0.
constexpr uint32_t kEffectTypes = 70;
int32_t EffectDefault(uint32_t effectType, uint32_t, int32_t* out)
{
    if (effectType >= kEffectTypes)
        return 2;
    if (!out)
        return 4;
    *out = 0;
    return 1;
}

// Element 355 tells which effect types the console's engine offers; a
// console sets it when it starts. The types every TQ offers (those the
// effect type rule takes without a plug-in) are marked here, so that an
// effect library entry of such a type can be recalled; plug-in types stay
// unmarked.
constexpr uint32_t kEffectAvailableElement = 355;
bool BuiltInEffectType(uint32_t type) { return type <= 42 || type == 49 || (type >= 58 && type <= 61); }

// The rule library's rack hooks over this model's own rack store.
rack::TqRackStore& StoreOf(void* context) { return *static_cast<rack::TqRackStore*>(context); }

vega::tq::RackBindingHooks RackHooks(rack::TqRackStore& store)
{
    vega::tq::RackBindingHooks h;
    h.context = &store;
    h.setRackLibraryName = [](void* c, const char* name, uint32_t length, uint32_t slot, uint32_t side, bool second) {
        return int32_t(StoreOf(c).setRackLibraryName(name, length, slot, side, second));
    };
    h.getRackSlotName = [](void* c, char* buffer, uint32_t size, uint32_t slot, uint32_t host) {
        return int32_t(StoreOf(c).getRackSlotName(buffer, size, slot, host != 0));
    };
    h.getRackSlotDefaultName = [](void* c, char* buffer, uint32_t size, uint32_t slot, uint32_t side) {
        return int32_t(StoreOf(c).getRackSlotDefaultName(buffer, size, slot, side));
    };
    h.isDualMonoPluginName = [](void* c, uint8_t* dualMono, uint32_t* span, const char* name) {
        return int32_t(StoreOf(c).isDualMonoPluginName(dualMono, span, name, false));
    };
    h.getRackMasterSlot = [](void* c, uint32_t slot, uint8_t* master) {
        return int32_t(StoreOf(c).getRackMasterSlot(slot, master));
    };
    return h;
}

// What a library tells the rules of its recall in progress.
vega::tq::LibraryRecallState RecallStateOf(vega::CMixerMemory& memory, uint32_t library)
{
    auto* lib = dynamic_cast<vega::CLibraryBase*>(memory.GetLibrary(library));
    uint16_t argument = 0;
    const bool active = lib && lib->GetRecallState(&argument) != 0;
    return {active, active ? argument : 0u};
}

// The folder of the running program: the rack's plug-ins are loaded from
// beside it only, whatever the working directory is.
std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

} // namespace

int32_t MemoryValues::Value(uint32_t element, uint32_t instance, uint32_t param) const
{
    vega::CElement* e = memory_.GetElement(element);
    return e ? e->GetValue(instance, param, false) : 0;
}

TQConsole::TQConsole()
{
    // The rack comes first: the rack libraries keep their entries in its store.
    MMS::Result result = 0;
    rack_ = rack::CoralRack::Start(&result, ProgramFolder());
    if (!rack_) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", unsigned(result));
        throw new ConverterException(std::string("The TQ model could not build its Coral rack memory (code ") + code +
                                     ")");
    }
    rackStore_ = std::make_unique<rack::TqRackStore>(*rack_, nullptr);
    // A conversion recalls every cell of a scene: focus and safes never keep
    // another scene's values.
    librarySettings_ = vega::MainLibraryRevision();
    librarySettings_.hooks.setRecallAll = &vega::tq::SetRecallAll;
    factory_ = std::make_unique<vega::CLibraryFactory>(librarySettings_, vega::MainRecordRevision(),
                                                       rackStore_.get());
    areas_ = std::make_unique<vega::MemAreaStorage>(vega::tq::tqAreaSizes());
    // The rule library: procedure tables, element and parameter bindings and
    // the procedure indexes of the record types.
    vega::tq::WireRules(table_);
    memory_ = std::make_unique<vega::CMixerMemory>(0);
    vega::MemModelExtras extras = vega::tq::TqModelExtras();
    extras.effectDefault = &EffectDefault;
    memory_->SetModelExtras(extras);
    rules_ = std::make_unique<vega::tq::TqRuleBinding>(*memory_);
    vega::tq::TqRuleState& state = rules_->State();
    state.rack = RackHooks(*rackStore_);
    state.libraryRecallState = &RecallStateOf;
    if (memory_->ConsoleModel().SelectModelByName(vega::tq::kConsoleModelName) != 0 ||
        memory_->Init(table_.Table(), areas_->set, 1, nullptr, factory_.get()) != 0)
        throw new ConverterException("The TQ model could not build its console memory: " + memory_->GetInitError());
    memory_->GetElement(0)->SetScaleTable(vega::tq::kFaderLevels, vega::tq::kFaderLevelCount);
    state.networkPorts = &vega::InputDantePortTQ::Of(*memory_);
    values_ = std::make_unique<MemoryValues>(*memory_);
    rackStore_->SetMemory(values_.get());
    checkClears_ = std::getenv("MIXPORT_CHECK_RESET") != nullptr;
    Clear(true);
    // The model's name, read back by the pairing rules.
    if (vega::CElement* name = memory_->GetElement(kModelNameElement)) {
        const char* model = vega::tq::kConsoleModelName;
        for (uint32_t w = 0; w < 2; ++w)
            name->WriteRawValue(0, w, int32_t(vega::LoadBE32(reinterpret_cast<const uint8_t*>(model) + 4 * w)), 0);
    }
}

TQConsole::~TQConsole()
{
    // The memory's libraries use the rack store: they go first, the rules
    // after the memory they are bound to.
    rules_.reset();
    memory_.reset();
    rack_->accessor().unbindRackAccessor();
}

void TQConsole::Clear(bool all) { ClearInFull(all); }

void TQConsole::ClearKeeping(uint32_t collection)
{
    vega::CCollectionBase* holder = Collection(collection);
    std::vector<uint8_t> record(holder ? holder->GetDataSize() : 0);
    const bool keep =
        holder && (holder->GetData(0, 0, record.data(), uint32_t(record.size())) & 0xFFFF) == vega::kMemOk;
    if (!keep)
        record.clear();
    auto full = [&] {
        ClearInFull(false);
        if (keep)
            holder->SetData(0, 0, vega::kAllPlanes, record.data(), uint32_t(record.size()), 0, 0);
    };
    if (!memory_->IsActive()) {
        full();
        return;
    }
    if (quick_) {
        if (record != quick_->record)
            full();
        else if (checkClears_)
            CheckQuickClear(full);
        else
            memory_->ApplyPatch(quick_->patch);
        return;
    }
    // A model reset only once or twice (a source, before and after its
    // libraries) does not pay for learning.
    if (!learning_ || ++fullResets_ <= kResetsBeforeLearning) {
        full();
        return;
    }
    // What is learnt holds for one kept record: another starts it anew.
    if (learning_->clears.clears != 0 && record != learning_->record)
        learning_ = std::make_unique<Learning>();
    learning_->record = record;
    memory_->CaptureBeforeClear(learning_->clears, learning_->before);
    full();
    memory_->LearnClearFromMemory(learning_->clears, learning_->before);
    if (!learning_->clears.consistent) {
        learning_.reset();
    } else if (learning_->clears.clears == kClearsLearnt) {
        quick_ = std::make_unique<Quick>();
        quick_->record = std::move(learning_->record);
        quick_->patch = memory_->PatchFromLearning(learning_->clears);
        learning_.reset();
    }
}

void TQConsole::CheckQuickClear(const std::function<void()>& full)
{
    vega::MemImage before, quick, done;
    memory_->CaptureImage(before);
    memory_->ApplyPatch(quick_->patch);
    memory_->CaptureImage(quick);
    memory_->RestoreImage(before);
    full();
    memory_->CaptureImage(done);
    const std::string differences = memory_->DescribeDifferences(done, quick);
    if (!differences.empty())
        throw new ConverterException("The TQ memory's quick reset differs from a full one:\n" + differences);
}

void TQConsole::ClearInFull(bool all)
{
    memory_->ClearAll(all);
    if (vega::CElement* available = memory_->GetElement(kEffectAvailableElement))
        for (uint32_t type = 0; type < available->GetChannelCount(); ++type)
            if (BuiltInEffectType(type))
                available->WriteRawValue(type, 0, 1, 0);
}

int32_t TQConsole::SetRackEditedFlag(int32_t value)
{
    if (vega::CElement* status = memory_->GetElement(kRackEditedElement))
        status->SetValueAndMark(0, kRackEditedParam, value, vega::kAllPlanes, 0);
    return 0;
}

vega::CLibraryBase* TQConsole::Library(uint32_t number) const
{
    return dynamic_cast<vega::CLibraryBase*>(memory_->GetLibrary(number));
}

vega::CCollectionBase* TQConsole::Collection(uint32_t number) const
{
    return dynamic_cast<vega::CCollectionBase*>(memory_->GetCollection(number));
}

} // namespace tq
