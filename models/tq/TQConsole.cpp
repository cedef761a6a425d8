#include "TQConsole.h"

#include <cstring>

#include "RecordLayout.h"
#include "TQRecords.h"
#include "utilities/Exceptions.h"

namespace tq {
namespace {

constexpr uint32_t kModelNameElement = 496;
constexpr uint32_t kMaxParameters = 256;

// Plugs the TQ rule library into this model's own copy of the model table:
// the procedure tables, each element's related handler row and each
// parameter's write constraint and get procedure.
void WireRules(vega::tq::CTqModelTable& table)
{
    vega::tq::InstallProcTables(table.Table());
    for (uint32_t id = 0; id < vega::tq::kElementCount; ++id) {
        if (const uint16_t row = vega::tq::RelatedRowOf(id))
            table.SetRelatedProc(id, row);
        for (uint32_t p = 0; p < kMaxParameters; ++p) {
            const uint8_t exception = vega::tq::ExceptionProcOf(id, p);
            const uint8_t get = vega::tq::GetProcOf(id, p);
            if (!exception && !get)
                continue;
            vega::ParamInfo* info = table.MutableParamInfo(id, p);
            if (!info)
                break;
            info->exceptionProc = exception;
            info->getProc = get;
        }
    }
}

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
    rack_ = rack::CoralRack::Start(&result);
    if (!rack_)
        throw new ConverterException("The TQ model could not build its Coral rack memory");
    rackStore_ = std::make_unique<rack::TqRackStore>(*rack_, nullptr);
    factory_ = std::make_unique<vega::CLibraryFactory>(vega::MainLibraryRevision(), vega::MainRecordRevision(),
                                                       rackStore_.get());
    areas_ = std::make_unique<vega::MemAreaStorage>(vega::tq::tqAreaSizes());
    WireRules(table_);
    memory_ = std::make_unique<vega::CMixerMemory>(0);
    vega::MemModelExtras extras = vega::tq::TqModelExtras();
    extras.effectDefault = &EffectDefault;
    memory_->SetModelExtras(extras);
    rules_ = std::make_unique<vega::tq::TqRuleBinding>(*memory_);
    if (memory_->ConsoleModel().SelectModelByName(vega::tq::kConsoleModelName) != 0 ||
        memory_->Init(table_.Table(), areas_->set, 1, nullptr, factory_.get()) != 0)
        throw new ConverterException("The TQ model could not build its console memory: " + memory_->GetInitError());
    memory_->GetElement(0)->SetScaleTable(vega::tq::kFaderLevels, vega::tq::kFaderLevelCount);
    values_ = std::make_unique<MemoryValues>(*memory_);
    rackStore_->SetMemory(values_.get());
    memory_->ClearAll(true);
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

vega::CLibraryBase* TQConsole::Library(uint32_t number) const
{
    return dynamic_cast<vega::CLibraryBase*>(memory_->GetLibrary(number));
}

vega::CCollectionBase* TQConsole::Collection(uint32_t number) const
{
    return dynamic_cast<vega::CCollectionBase*>(memory_->GetCollection(number));
}

} // namespace tq
