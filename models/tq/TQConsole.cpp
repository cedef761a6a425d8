#include "TQConsole.h"

#include <cstring>

#include "RecordLayout.h"
#include "TQRecords.h"
#include "utilities/Exceptions.h"

namespace tq {
namespace {

constexpr uint32_t kModelNameElement = 496;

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
    memory_ = std::make_unique<vega::CMixerMemory>(0);
    if (memory_->ConsoleModel().SelectModelByName(vega::tq::kConsoleModelName) != 0 ||
        memory_->Init(table_.Table(), areas_->set, 1, nullptr, factory_.get()) != 0)
        throw new ConverterException("The TQ model could not build its console memory: " + memory_->GetInitError());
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
    // The memory's libraries use the rack store: they go first.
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
