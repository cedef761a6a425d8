#include "utilities/SourceReads.h"

#include "mixport/IMixer.h"
#include "mixport/IParameter.h"

namespace {

// The pass current on this thread: each conversion runs on its own thread and
// sees only its own pass.
thread_local SourceReads* current = nullptr;

}  // namespace

SourceReads::SourceReads() = default;
SourceReads::~SourceReads() = default;

void SourceReads::StartPass() { kept_.clear(); }

void SourceReads::Watch(Witness witness, const void* model) {
    witness_ = witness;
    watched_ = model;
}

int SourceReads::Read(IMixer* model, IParameter* parameter, int index, int subIndex) {
    if (!model || !parameter || model != source_)
        return model ? model->GetValue(parameter, index, subIndex) : 0;
    const KeyView key{parameter->GetIdString(), index, subIndex};
    const auto found = kept_.find(key);
    if (found != kept_.end())
        return found->second;
    const unsigned long before = witness_ ? witness_(watched_) : 0;
    const int value = model->GetValue(parameter, index, subIndex);
    if (!witness_ || witness_(watched_) == before)
        kept_.emplace(Key{std::string(key.label), index, subIndex}, value);
    return value;
}

int SourceReads::ReadCurrent(IMixer* model, IParameter* parameter, int index, int subIndex) {
    if (current)
        return current->Read(model, parameter, index, subIndex);
    return model ? model->GetValue(parameter, index, subIndex) : 0;
}

void SourceReads::WatchCurrent(Witness witness, const void* model) {
    if (current)
        current->Watch(witness, model);
}

SourceReads::Scope::Scope(SourceReads& reads, IMixer* source, IMixer* target)
    : previous_(current), previousSource_(reads.source_) {
    IMixer* kept = source == target ? nullptr : source;
    if (kept != reads.keptFrom_) {
        // Another model's values and witness are none of this one's.
        reads.kept_.clear();
        reads.keptFrom_ = kept;
        reads.witness_ = nullptr;
        reads.watched_ = nullptr;
    }
    reads.source_ = kept;
    current = &reads;
}

SourceReads::Scope::~Scope() {
    current->source_ = previousSource_;
    current = previous_;
}
