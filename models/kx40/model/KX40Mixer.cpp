#include "KX40Mixer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "KX40LibraryTables.h"
#include "Kx40Model.h"
#include "Kx40ModelLog.h"
#include "Kx40Parameters.h"
#include "TQParameterConverterFactory.h"
#include "utilities/Exceptions.h"
#include "utilities/ParamConverterBase.h"
#include "utilities/ParameterConverterFactory.h"
#include "utilities/SourceReads.h"

namespace kx40 {
namespace {

// A converter of a KX40 source that writes nothing for a position whose value
// the console could not give: the engine counts it as a value left out
// instead of writing 0 into the target as if it had been read. A position the
// KX40 holds no value for (a parameter of an effect rack without a plug-in)
// writes nothing either, and is no loss: the target keeps its own value.
// What it answers for a position depends only on the reads since the last
// position it was asked about, so a position nobody reads may be passed over.
class ReadCheckedConverter final : public IParameterConverter, public WrappingConverter {
public:
    ReadCheckedConverter(IParameterConverter* inner, const KX40Mixer& model)
        : inner_(inner), model_(model), seen_(model.failedReads()), seenAbsent_(model.absentReads()) {}
    ~ReadCheckedConverter() override { delete inner_; }

    std::string Name() override { return inner_->Name(); }
    bool CanConvert(const int& value, const std::vector<int>& dependentValues) override {
        // Every read of this position (value and dependencies) came before.
        unreadable_ = model_.failedReads() != seen_;
        absent_ = model_.absentReads() != seenAbsent_;
        seen_ = model_.failedReads();
        seenAbsent_ = model_.absentReads();
        return inner_->CanConvert(value, dependentValues);
    }
    int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) override {
        if (unreadable_) {
            context.refused = true;
            return 0;
        }
        if (absent_) {
            context.writeValue = false;
            return 0;
        }
        const int converted = inner_->Convert(value, dependentValues, context);
        // A tree reads too while it converts (a bank judged by its selector):
        // those reads are this position's, not the next one's. A selector the
        // console could not give leaves the bank in use unknown: the value is
        // lost, where a 0 read in its place could pass for a bank.
        const bool failed = model_.failedReads() != seen_;
        const bool absent = model_.absentReads() != seenAbsent_;
        seen_ = model_.failedReads();
        seenAbsent_ = model_.absentReads();
        if (failed) {
            context.refused = true;
            return 0;
        }
        if (absent) {
            context.writeValue = false;
            return 0;
        }
        return converted;
    }
    int GetStart() override { return inner_->GetStart(); }
    int GetEnd() override { return inner_->GetEnd(); }
    int SubIndexStart() override { return inner_->SubIndexStart(); }
    int SubIndexEnd() override { return inner_->SubIndexEnd(); }
    IParameter* GetSourceParameter() override { return inner_->GetSourceParameter(); }
    IParameter* GetTargetParameter() override { return inner_->GetTargetParameter(); }
    const std::vector<IParameter*>& GetDependentParameters() override { return inner_->GetDependentParameters(); }
    IConverterIterator* GetSourceIterator(IConversionDescription* d) override {
        // A walk starts here, and the engine walks each scene with the same
        // converter: reads that failed before it (another label's, an earlier
        // scene's) are not this walk's.
        seen_ = model_.failedReads();
        seenAbsent_ = model_.absentReads();
        unreadable_ = absent_ = false;
        // A value the pass keeps for its other readers must be one whose read
        // counted nothing: a failed or absent read is made again each time.
        SourceReads::WatchCurrent(&CountedReads, &model_);
        return inner_->GetSourceIterator(d);
    }
    IConverterIterator* GetTargetIterator(IConversionDescription* d) override { return inner_->GetTargetIterator(d); }
    void Destroy() override { delete this; }
    IParameterConverter* Wrapped() override { return inner_; }

private:
    static unsigned long CountedReads(const void* model) {
        const auto& m = *static_cast<const KX40Mixer*>(model);
        return m.failedReads() + m.absentReads();
    }

    IParameterConverter* inner_;
    const KX40Mixer& model_;
    unsigned long seen_;
    unsigned long seenAbsent_;
    bool unreadable_ = false;
    bool absent_ = false;
};

// A KX40 file is read and written by the console itself; the engine's codec
// path only needs objects that do nothing.
class DataDecoder final : public IDataDecoder {
public:
    bool Start(const void*, int) override { return true; }
    const void* Next(std::uint16_t*, std::int16_t*, int*) override { return nullptr; }
    void Destroy() override { delete this; }
};

class DataEncoder final : public IDataEncoder {
public:
    explicit DataEncoder(KX40Mixer& owner) : owner_(owner) {}
    bool Start() override { return true; }
    void AddSceneData(int, const void*, int) override {}
    void AddCollectionData(int, int, const void*, int) override {}
    void AddLibraryData(int libraryIndex, int, const void*, int) override {
        (void)owner_.LibraryIndexToCategoryId(libraryIndex);
    }
    const void* Finish(int* size) override {
        if (size)
            *size = 0;
        return nullptr;
    }
    void Destroy() override { delete this; }

private:
    KX40Mixer& owner_;
};

}  // namespace

KX40Mixer::KX40Mixer(std::unique_ptr<Kx40::Kx40Console> console) : KX40Mixer(*console) {
    ownedConsole_ = std::move(console);
}

KX40Mixer::KX40Mixer(Kx40::Kx40Console& console) : console_(console) {
    stinPairValues_.fill(-1);
    effRackNoA_.fill(-1);
    effSlotNoA_.fill(-1);
    effRackNoB_.fill(-1);
    effSlotNoB_.fill(-1);
}

void KX40Mixer::Ready() { ensureReady(); }

void KX40Mixer::ensureReady() {
    if (readiness_ == Readiness::Ready)
        return;
    if (readiness_ == Readiness::Waiting) {
        const Kx40::ConsoleResult ready = console_.waitUntilReady();
        const Kx40::ConsoleResult reset = ready.ok() ? console_.reset() : ready;
        if (!ready.ok()) {
            readyFailure_ = "The KX40 console software did not start: " + ready.message;
            readyFailureCode_ = static_cast<int>(ready.code);
        } else if (!reset.ok()) {
            readyFailure_ = "The KX40 console software could not be prepared: " + reset.message;
            readyFailureCode_ = static_cast<int>(reset.code);
        }
        readiness_ = readyFailure_.empty() ? Readiness::Ready : Readiness::Failed;
        if (readiness_ == Readiness::Ready)
            return;
    }
    throw new MixerException(readyFailure_, kMixerId, readyFailureCode_);
}

KX40Mixer::~KX40Mixer() {
    closeWrites();
    for (LibData& d : cachedCurrentData_)
        std::free(d.data);
}

void KX40Mixer::Destroy() { delete this; }

std::string KX40Mixer::GetMixerId() { return kMixerId; }

IParameter* KX40Mixer::CreateParameter(const std::string& label) { return kx40::CreateParameter(this, label); }

void KX40Mixer::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                      int& lastSubIndex) {
    kx40::LookupParameterRanges(label, firstIndex, lastIndex, firstSubIndex, lastSubIndex);
}

bool KX40Mixer::IsStereoParameter(IParameter* parameter) { return parameter && parameter->GetId() == 172; }

void KX40Mixer::initParameterConverterFactory(IMixer* other) {
    if (!other)
        return;
    otherId_ = other->GetMixerId();
    if (otherId_ == "TQ")
        converterFactory_ = std::make_unique<TQParameterConverterFactory>();
}

IParameterConverter* KX40Mixer::GetConverter(const std::string& label, IMixer* other,
                                             IConversionDescription* description, bool libraryMode) {
    if (!converterFactory_) {
        // No factory but the TQ one exists: refuse at the first label rather
        // than skip every label and leave a target of defaults.
        const std::string target = other ? other->GetMixerId() : otherId_;
        throw new ConverterException("Converting from KX40 to " + target + " is not available");
    }
    IParameterConverter* converter =
        GetConverterFromFactory(converterFactory_.get(), label, this, other, description, libraryMode);
    return converter ? new ReadCheckedConverter(converter, *this) : nullptr;
}

IConverterIterator* KX40Mixer::CreateIterator(IParameter* parameter, IConversionDescription* description) {
    return converterFactory_ ? converterFactory_->CreateIterator(parameter, description) : nullptr;
}

void KX40Mixer::PreConversionSetup() {
    ensureReady();
    // A target starts from the complete initial state, with no staging left
    // from an earlier or aborted conversion.
    effRackMappingDoneA_ = effRackMappingDoneB_ = false;
    effRackNoAValid_ = effRackNoBValid_ = false;
    LoadInitialData();
}

void KX40Mixer::PostConversionSetup() {
    SetDynamicsDefaultValue();
    setGEQRacksParameter();
    setPluginRacksParameter();
    closeWrites();
}

void KX40Mixer::CacheCurrentData(int category, const void* record, unsigned size) {
    LibData data;
    data.categoryId = category;
    data.libraryIndex = -1;
    data.size = size;
    data.data = std::malloc(size ? size : 1);
    if (!data.data)
        throw new MixerException("Out of memory while keeping a current-memory record", kMixerId, 0);
    if (size && record)
        std::memcpy(data.data, record, size);
    cachedCurrentData_.push_back(data);
}

IDataDecoder* KX40Mixer::CreateDecoder() { return new (std::nothrow) DataDecoder; }
IDataEncoder* KX40Mixer::CreateEncoder() { return new (std::nothrow) DataEncoder(*this); }

std::vector<std::string> KX40Mixer::TakeLeftOut() {
    // What the waiting scene information meets is named with the scene it
    // belongs to, not later with another.
    flushSceneInfo();
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

void KX40Mixer::note(const std::string& text) {
    qCWarning(kx40ModelLog, "%s", text.c_str());
    notes_.push_back(text);
}

void KX40Mixer::fail(const std::string& message, int code) {
    qCWarning(kx40ModelLog, "%s", message.c_str());
    throw new MixerException(message, kMixerId, code);
}

void KX40Mixer::requirePlatform(const char* what) {
    if (!console_.hasPlatform())
        fail(std::string(what) + ": the KX40 console software is not running");
}

void KX40Mixer::waitFor(Kx40::WaitProcessing kind, const char* what) {
    const Kx40::ConsoleResult r = console_.waitFinished(kind);
    if (!r.ok())
        fail(std::string(what) + ": " + r.message, static_cast<int>(r.code));
}

void KX40Mixer::openWrites() {
    if (writesOpen_)
        return;
    console_.openConversionWrites();
    writesOpen_ = true;
}

void KX40Mixer::closeWrites() {
    flushSceneInfo();
    if (!writesOpen_)
        return;
    writesOpen_ = false;
    const Kx40::ConsoleResult r = console_.closeConversionWrites();
    if (!r.ok())
        note("The console's links could not follow the converted values: " + r.message);
}

}  // namespace kx40

namespace kx40 {
IMixer* CreateKx40Model(Kx40::Kx40Console& console) { return new KX40Mixer(console); }

IMixer* CreateKx40Model(std::unique_ptr<Kx40::Kx40Console> console) {
    if (!console)
        throw new MixerException("The KX40 console software is not available", kMixerId, 0);
    return new KX40Mixer(std::move(console));
}
}  // namespace kx40
