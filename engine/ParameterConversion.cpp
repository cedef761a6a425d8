#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Converter.h"
#include "EngineSupport.h"
#include "Trace.h"
#include "mixport/OptionKeys.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/ParamConverterBase.h"
#include "utilities/Exceptions.h"
#include "utilities/ParameterIterator.h"
#include "utilities/SourceReads.h"

using namespace engine;

namespace engine {

// The walk of one label: the converter the source model made, what it hands
// out, and what stays the same at every position of the walk.
struct Walk {
    std::unique_ptr<IParameterConverter> converter;
    IParameter* source = nullptr;
    IParameter* target = nullptr;
    std::vector<IParameter*> dependencies;
    // Per dependency: read from the source model (else from the target).
    std::vector<char> dependencyOnSource;
    // The output-channel option hides this parameter at every position.
    bool hidden = false;
    // The converter is a plain copy: every value converts to itself.
    bool plainCopy = false;
    // A position that is not written is not read or converted either: the
    // walk is a plain copy without dependencies, whose read is of the value
    // alone, or its converter only reads; either way from models whose reads
    // only read. The walk's first index is read as ever, so a parameter its
    // model cannot read fails the run as it did.
    bool readsOnlyWritten = false;
    std::vector<int> dependentValues;
};
}  // namespace engine

namespace {

// Null when the label is not converted: the source model does not know it (a
// warning; labels are shared by all models), makes no converter for it, or the
// converter lacks a parameter (its iterators are asked for at every walk).
std::unique_ptr<Walk> startWalk(const std::string& label, IMixer* s, IMixer* t, IConversionDescription* description,
                                bool libraryMode, std::set<std::pair<std::string, bool>>& unknownLabels) {
    // A label the source model's name table lacks stays unknown for the
    // whole conversion: it is not asked again in the same mode.
    if (unknownLabels.count({label, libraryMode}))
        return nullptr;
    auto walk = std::make_unique<Walk>();
    try {
        walk->converter.reset(s->GetConverter(label, t, description, libraryMode));
    } catch (ParameterNotFoundException* raw) {
        std::unique_ptr<ParameterNotFoundException> e(raw);
        qCWarning(engineTrace, "%s %s - %s", e->what(), e->parameter().c_str(), e->mixer().c_str());
        if (e->parameter() == label && e->mixer() == s->GetMixerId())
            unknownLabels.insert({label, libraryMode});
        return nullptr;
    }
    if (!walk->converter)
        return nullptr;
    walk->source = walk->converter->GetSourceParameter();
    walk->target = walk->converter->GetTargetParameter();
    if (!walk->source || !walk->target)
        return nullptr;
    walk->dependencies = walk->converter->GetDependentParameters();

    // The request's options, the parameters' models and their kind do not
    // change while one label is walked: they are asked once.
    const std::string sourceId = s->GetMixerId();
    walk->dependencyOnSource.reserve(walk->dependencies.size());
    for (IParameter* dependency : walk->dependencies)
        walk->dependencyOnSource.push_back(dependency->GetMixerId() == sourceId ? 1 : 0);
    static const QString outputDefaultsKey = QString::fromLatin1(OptionKeys::OutputChannelEQDefault);
    const bool outputDefaults = description->option(outputDefaultsKey) == 1;
    walk->hidden = outputDefaults && walk->source->IsOutputParameter();
    walk->plainCopy = CopyPasteParamConverter::IsPlainCopy(*walk->converter);
    // A KX40 model notes what it finds while it reads a scene's or the
    // current memory's value (a broken or split stereo pair): its every read
    // is kept. Reading a library entry it notes nothing, as the pairs around
    // the one channel an entry holds are none of the entry's. A converter
    // that only reads may read either model.
    const bool sourceReadsOnly = sourceId != "KX40" || libraryMode;
    const bool bothReadOnly = sourceReadsOnly && t->GetMixerId() != "KX40";
    walk->readsOnlyWritten = (walk->plainCopy && walk->dependencies.empty() && sourceReadsOnly) ||
                             (bothReadOnly && ConvertsByReadingOnly(walk->converter.get()));
    walk->dependentValues.reserve(walk->dependencies.size());
    return walk;
}

// A walk's iterators: made for every walk, as they hold its position.
struct Iterators {
    std::unique_ptr<IConverterIterator> source;
    std::unique_ptr<IConverterIterator> target;
    bool valid() const { return source && target; }
};

Iterators iteratorsOf(Walk& walk, IConversionDescription* description) {
    Iterators it;
    it.source.reset(walk.converter->GetSourceIterator(description));
    it.target.reset(walk.converter->GetTargetIterator(description));
    return it;
}

}  // namespace

// Found by the label as the tables hold it (no string is made unless a walk
// is new).
using WalkLookup = std::pair<std::string_view, bool>;
struct WalkKeyHash {
    using is_transparent = void;
    std::size_t operator()(const WalkLookup& key) const {
        return std::hash<std::string_view>()(key.first) * 2 + (key.second ? 1 : 0);
    }
    std::size_t operator()(const std::pair<std::string, bool>& key) const {
        return (*this)(WalkLookup(key.first, key.second));
    }
};
struct WalkKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return a.second == b.second && std::string_view(a.first) == std::string_view(b.first);
    }
};
using KeptWalks =
    std::unordered_map<std::pair<std::string, bool>, std::unique_ptr<Walk>, WalkKeyHash, WalkKeyEqual>;

// The walks of one label table's rows in one mode, each found by its label
// the first time its row is converted. A kept walk is never replaced or
// dropped before all of them go, so a row keeps the answer its label got.
// Every pass over the table (a scene, the current memory, a library entry)
// starts by asking for its walks; the source values its converters read are
// kept for that pass alone.
struct Converter::TableWalks {
    std::vector<Walk*> walks;
    std::vector<char> found;
    SourceReads reads;
};

// One walk per label and mode for the pair of models being converted; null
// where the label is not converted.
struct Converter::LabelWalks {
    KeptWalks walks;
    // By the table's rows and the mode.
    std::map<std::pair<const char* const*, bool>, TableWalks> tables;
};

void Converter::keepLabelWalks(bool keep) {
    delete labelWalks.walks;
    labelWalks.walks = keep ? new LabelWalks : nullptr;
}

// The kept walk of the label, or one made for this call alone (owned by `own`)
// when none are kept.
static Walk* findWalk(KeptWalks* kept, std::unique_ptr<Walk>& own, std::string_view label, IMixer* s,
                      IMixer* t, IConversionDescription* description, bool libraryMode,
                      std::set<std::pair<std::string, bool>>& unknownLabels) {
    if (!kept) {
        own = startWalk(std::string(label), s, t, description, libraryMode, unknownLabels);
        return own.get();
    }
    const auto found = kept->find(WalkLookup(label, libraryMode));
    if (found != kept->end())
        return found->second.get();
    std::string name(label);
    auto walk = startWalk(name, s, t, description, libraryMode, unknownLabels);
    return kept->emplace(std::make_pair(std::move(name), libraryMode), std::move(walk)).first->second.get();
}

Converter::TableWalks* Converter::tableWalks(const LabelTable& table) {
    if (!labelWalks.walks)
        return nullptr;
    TableWalks& rows = labelWalks.walks->tables[{table.rows, libraryConvert}];
    if (rows.walks.size() < static_cast<std::size_t>(table.size)) {
        rows.walks.resize(table.size, nullptr);
        rows.found.resize(table.size, 0);
    }
    rows.reads.StartPass();
    return &rows;
}

void Converter::ConvertTableRow(TableWalks* rows, const LabelTable& table, int row, IMixer* s, IMixer* t) {
    if (!rows) {
        ConvertGenericParameter(table.rows[row], s, t);
        return;
    }
    if (!rows->found[row]) {
        std::unique_ptr<Walk> own;
        rows->walks[row] = findWalk(&labelWalks.walks->walks, own, table.rows[row], s, t, description,
                                    libraryConvert, unknownLabels);
        rows->found[row] = 1;
    }
    if (Walk* walk = rows->walks[row]) {
        const SourceReads::Scope pass(rows->reads, s, t);
        ConvertWalk(*walk, s, t);
    }
}

namespace {

// What a position that is not written costs the run: counted, named and traced.
struct Losses {
    int& refusedValues;
    RefusedValues& refused;
    const Place& place;
};

// Converts the values of one walk, one pair of positions at a time. A
// position is not written when the converter refuses it, the output-channel
// option hides the parameter, the converter clears writeValue or write is
// false. What happens at every position is kept short; what is rare (a
// refusal, a trace line) is done out of line.
class PositionConverter {
public:
    PositionConverter(Walk& walk, IMixer* s, IMixer* t, const Losses& losses)
        : walk_(walk), converter_(*walk.converter), s_(s), t_(t), losses_(losses), trace_(engineTrace()) {}

    void operator()(ParameterPosition sp, ParameterPosition tp, bool write) {
        const int value = s_->GetValue(walk_.source, sp.index, sp.subIndex);
        std::vector<int>& dependentValues = walk_.dependentValues;
        if (!walk_.dependencies.empty())
            readDependentValues(sp, tp);
        int converted = value;
        if (walk_.plainCopy) {
            // What a plain copy answers: convertible, the value itself, written.
            if (walk_.hidden || !write)
                return;
        } else {
            const bool convertible = converter_.CanConvert(value, dependentValues);
            if (!convertible || walk_.hidden)
                return;
            ConversionContext context{sp.index, sp.subIndex, tp.index, tp.subIndex, true};
            converted = converter_.Convert(value, dependentValues, context);
            if (!write)
                return;
            // A converter that found no place for the value writes nothing
            // and says so: the value is lost, as one the target refuses.
            if (context.refused) {
                noteRefused(sp, tp, value);
                return;
            }
            if (context.keptByTarget) {
                losses_.refused.addKept(*context.keptByTarget, tp.index);
                return;
            }
            if (!context.writeValue)
                return;
        }
        try {
            t_->SetValue(walk_.target, tp.index, converted, tp.subIndex);
        } catch (MixerException* raw) {
            noteError(std::unique_ptr<MixerException>(raw), sp, tp, value, converted);
            return;
        }
        if (trace_.isDebugEnabled())
            traceConverted(sp, tp, value, converted);
    }

private:
    // In the converter's order, each from its own model: the source's at
    // the source index, the target's at the target index, both at the
    // parameter's first sub-index.
    [[gnu::noinline]] void readDependentValues(ParameterPosition sp, ParameterPosition tp) {
        std::vector<int>& dependentValues = walk_.dependentValues;
        dependentValues.clear();
        for (std::size_t d = 0; d < walk_.dependencies.size(); ++d) {
            IParameter* dependency = walk_.dependencies[d];
            // The source's are read once a pass (when a pass is current):
            // many labels depend on the same selector at the same channel.
            if (walk_.dependencyOnSource[d])
                dependentValues.push_back(
                    SourceReads::ReadCurrent(s_, dependency, sp.index, dependency->SubIndexStart()));
            else
                dependentValues.push_back(t_->GetValue(dependency, tp.index, dependency->SubIndexStart()));
        }
    }

    [[gnu::noinline]] void noteRefused(ParameterPosition sp, ParameterPosition tp, int value) {
        const auto trace = [this]() -> const QLoggingCategory& { return trace_; };
        ++losses_.refusedValues;
        losses_.refused.add(losses_.place, walk_.source->GetIdString(), walk_.target->GetIdString());
        qCCritical(trace, "REFUSED [%s { %d %d }]{%d} -> [%s { %d %d }] using [%s]",
                   walk_.source->GetIdString().c_str(), sp.index, sp.subIndex, value,
                   walk_.target->GetIdString().c_str(), tp.index, tp.subIndex, converter_.Name().c_str());
    }

    [[gnu::noinline]] void noteError(std::unique_ptr<MixerException> e, ParameterPosition sp, ParameterPosition tp,
                                     int value, int converted) {
        const auto trace = [this]() -> const QLoggingCategory& { return trace_; };
        ++losses_.refusedValues;
        losses_.refused.add(losses_.place, walk_.source->GetIdString(), walk_.target->GetIdString());
        qCCritical(trace, "ERROR(%d) [%s { %d %d }]{%d} -> [%s { %d %d }]{%d} using [%s]", e->code(),
                   walk_.source->GetIdString().c_str(), sp.index, sp.subIndex, value,
                   walk_.target->GetIdString().c_str(), tp.index, tp.subIndex, converted,
                   converter_.Name().c_str());
    }

    [[gnu::noinline]] void traceConverted(ParameterPosition sp, ParameterPosition tp, int value, int converted) {
        const auto trace = [this]() -> const QLoggingCategory& { return trace_; };
        qCDebug(trace, "Converted [%s { %d %d }]{%d} -> [%s { %d %d }]{%d} using [%s]",
                walk_.source->GetIdString().c_str(), sp.index, sp.subIndex, value,
                walk_.target->GetIdString().c_str(), tp.index, tp.subIndex, converted, converter_.Name().c_str());
    }

    Walk& walk_;
    IParameterConverter& converter_;
    IMixer* s_;
    IMixer* t_;
    const Losses& losses_;
    const QLoggingCategory& trace_;
};

// Walks both sides in step: when one side starts a new index the other jumps
// to its next one, so both stay on the same index whatever their sub-index
// counts. Stops after the position at which at() first answers false.
void walkInStep(IConverterIterator& si, IConverterIterator& ti,
                const std::function<bool(ParameterPosition, ParameterPosition)>& at) {
    ParameterPosition sp = si.First();
    ParameterPosition tp = ti.First();
    while (si.IsValid() && ti.IsValid()) {
        if (!at(sp, tp))
            return;
        sp = si.Next();
        tp = ti.Next();
        if (si.IsNewIndex())
            tp = ti.NextIndex();
        if (ti.IsNewIndex())
            sp = si.NextIndex();
    }
}

}  // namespace

void Converter::ConvertWalk(Walk& walk, IMixer* s, IMixer* t) {
    const Iterators it = iteratorsOf(walk, description);
    if (!it.valid())
        return;
    const Losses losses{summary.refusedValues, refused, place};
    PositionConverter convert(walk, s, t, losses);
    // A library entry lives at its staging index on each side (index 0 for
    // most libraries); other positions are converted but not written.
    const bool library = libraryConvert;
    const LibraryStaging staging = libraryStaging;
    const auto writes = [library, staging](int sourceIndex, int targetIndex) {
        return !library || sourceIndex == staging.source || targetIndex == staging.target;
    };
    // Converts one position; false once the run is cancelled, which is looked
    // at after every position.
    const auto at = [&](ParameterPosition sp, ParameterPosition tp) {
        convert(sp, tp, writes(sp.index, tp.index));
        return !isCancel();
    };
    // Where a walk reads only what it writes, the positions of other indexes
    // (every one after the first, for a hidden parameter) are passed over.
    const bool hidden = walk.hidden;
    const auto written = [&](int sourceIndex, int targetIndex) { return !hidden && writes(sourceIndex, targetIndex); };
    // Nearly every walk is of two plain iterators, whose steps are known.
    IConverterIterator& source = *it.source;
    IConverterIterator& target = *it.target;
    if (typeid(source) == typeid(ParameterIterator) && typeid(target) == typeid(ParameterIterator)) {
        auto& sourceSteps = static_cast<ParameterIterator&>(source);
        auto& targetSteps = static_cast<ParameterIterator&>(target);
        if (walk.readsOnlyWritten)
            ParameterIterator::WalkInStep(sourceSteps, targetSteps, at, written);
        else
            ParameterIterator::WalkInStep(sourceSteps, targetSteps, at);
    } else if (walk.readsOnlyWritten) {
        bool first = true;
        walkInStep(source, target, [&](ParameterPosition sp, ParameterPosition tp) {
            if (!first && !written(sp.index, tp.index))
                return true;
            first = false;
            return at(sp, tp);
        });
    } else {
        walkInStep(source, target, at);
    }
}

void Converter::ConvertGenericParameter(std::string_view label, IMixer* s, IMixer* t) {
    std::unique_ptr<Walk> own;
    Walk* walk = findWalk(labelWalks.walks ? &labelWalks.walks->walks : nullptr, own, label, s, t, description,
                          libraryConvert, unknownLabels);
    if (walk)
        ConvertWalk(*walk, s, t);
}

void Converter::ConvertGenericParameter(std::string_view label, IMixer* s, IMixer* t, int sourceIndex, int targetIndex) {
    std::unique_ptr<Walk> own;
    Walk* walk = findWalk(labelWalks.walks ? &labelWalks.walks->walks : nullptr, own, label, s, t, description,
                          libraryConvert, unknownLabels);
    if (!walk)
        return;
    const Iterators it = iteratorsOf(*walk, description);
    if (!it.valid())
        return;
    ParameterPosition sp = it.source->First();
    ParameterPosition tp = it.target->First();
    sp.index = sourceIndex;
    tp.index = targetIndex;
    if (it.source->IsValid() && it.target->IsValid()) {
        const Losses losses{summary.refusedValues, refused, place};
        PositionConverter(*walk, s, t, losses)(sp, tp, true);
    }
}
