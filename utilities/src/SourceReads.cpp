#include "utilities/SourceReads.h"

#include "mixport/IMixer.h"
#include "mixport/IParameter.h"

#include <cstdint>
#include <cstring>

namespace {

// Equal texts, compared in place (the label of every read is checked).
inline bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The pass current on this thread: each conversion runs on its own thread and
// sees only its own pass.
thread_local SourceReads* current = nullptr;

}  // namespace

SourceReads::SourceReads() : seen_(kSeen) {}
SourceReads::~SourceReads() = default;

void SourceReads::StartPass() { forget(); }

// A value answers only in the pass it was kept in: a new pass forgets them all
// without touching them.
void SourceReads::forget() {
    if (++pass_ == 0) {
        // After four thousand million passes the numbers come round: every
        // value is marked as of no pass, and the passes start again.
        for (auto& [name, label] : labels_)
            for (Kept& kept : label.byIndex)
                kept.pass = 0;
        pass_ = 1;
    }
    far_.clear();
    keptCount_ = 0;
}

void SourceReads::Watch(Witness witness, const void* model) {
    witness_ = witness;
    watched_ = model;
}

// Defined inline: the hot path of every read, kept out of the library's
// interposable calls.
[[gnu::always_inline]] inline SourceReads::Label& SourceReads::labelOf(IParameter& parameter) {
    const std::string& name = parameter.GetIdString();
    const Seen& seen = seen_[(reinterpret_cast<std::uintptr_t>(&parameter) >> 4) % kSeen];
    if (seen.parameter == &parameter && sameText(*seen.label->name, name))
        return *seen.label;
    return findLabel(parameter, name);
}

SourceReads::Label& SourceReads::findLabel(IParameter& parameter, const std::string& name) {
    auto found = labels_.find(name);
    if (found == labels_.end()) {
        found = labels_.emplace(name, Label{}).first;
        found->second.name = &found->first;
    }
    seen_[(reinterpret_cast<std::uintptr_t>(&parameter) >> 4) % kSeen] = {&parameter, &found->second};
    return found->second;
}

[[gnu::always_inline]] inline SourceReads::Kept& SourceReads::placeOf(Label& label, int index, int subIndex) {
    if (index >= 0 && index < kIndexed) {
        if (label.byIndex.size() <= static_cast<std::size_t>(index))
            label.byIndex.resize(static_cast<std::size_t>(index) + 1);
        Kept& kept = label.byIndex[static_cast<std::size_t>(index)];
        if (kept.pass != pass_ || kept.subIndex == subIndex)
            return kept;
    }
    return far_[FarKey{&label, index, subIndex}];
}

[[gnu::always_inline]] inline int SourceReads::read(IMixer* model, IParameter* parameter, int index, int subIndex) {
    if (!model || !parameter || model != source_)
        return model ? model->GetValue(parameter, index, subIndex) : 0;
    Label& label = labelOf(*parameter);
    {
        const Kept& kept = placeOf(label, index, subIndex);
        if (kept.pass == pass_)
            return kept.value;
    }
    const unsigned long before = witness_ ? witness_(watched_) : 0;
    const int value = model->GetValue(parameter, index, subIndex);
    if (!witness_ || witness_(watched_) == before) {
        // Found again: the model's read may have read through this pass too.
        Kept& kept = placeOf(label, index, subIndex);
        if (kept.pass != pass_) {
            kept = Kept{subIndex, value, pass_};
            ++keptCount_;
        }
    }
    return value;
}

int SourceReads::Read(IMixer* model, IParameter* parameter, int index, int subIndex) {
    return read(model, parameter, index, subIndex);
}

int SourceReads::ReadCurrent(IMixer* model, IParameter* parameter, int index, int subIndex) {
    if (current)
        return current->read(model, parameter, index, subIndex);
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
        reads.forget();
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
