#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "utilities/UtilitiesExport.h"

class IMixer;
class IParameter;

// The values of the source model read during one pass over a label table (a
// scene, the current memory, a library entry), kept so that what many
// converters ask at the same position is read from the model once: a bank
// selector is asked by every value of its bank, on every channel.
//
// The engine opens a pass before its first row and makes the pass current on
// its thread while a row is converted (Scope). Within a pass the source model
// is only read, so a second read of a parameter at a position answers what
// the first did. Only the source model's reads are kept: the target changes
// as the pass writes it.
//
// A model may take note of a read (a KX40 counts a value it could not read or
// does not hold, and the converter of that position then writes nothing): a
// read that changes what the model's witness counts is not kept, so it is
// made again, with its note, every time it is asked. The first read of each
// position is always made on the model, so a note a model takes once per
// value is taken as before.
class UTILITIES_EXPORT SourceReads {
public:
    SourceReads();
    ~SourceReads();
    SourceReads(const SourceReads&) = delete;
    SourceReads& operator=(const SourceReads&) = delete;

    // A new pass: forgets every value kept.
    void StartPass();
    // What counts the notes the current source model takes of its reads: a
    // read during which the count changes is not kept. Without a witness a
    // read is taken to note nothing.
    using Witness = unsigned long (*)(const void* model);
    void Watch(Witness witness, const void* model);

    // The value of the parameter at the position: kept, or read from the
    // model (and kept when the model is the current pass's source).
    int Read(IMixer* model, IParameter* parameter, int index, int subIndex);

    // Reads through the thread's current pass, or from the model when none
    // is current.
    static int ReadCurrent(IMixer* model, IParameter* parameter, int index, int subIndex);
    // Sets the witness of the thread's current pass, if any.
    static void WatchCurrent(Witness witness, const void* model);

    // Makes the pass current on this thread, for the source model `source`,
    // while the scope lives. A target that is the source keeps nothing.
    class UTILITIES_EXPORT Scope {
    public:
        Scope(SourceReads& reads, IMixer* source, IMixer* target);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SourceReads* previous_;
        IMixer* previousSource_;
    };

    // Positions kept in the current pass.
    std::size_t KeptCount() const { return keptCount_; }

private:
    // A value kept in a pass: it answers only while `pass` is the current one.
    struct Kept {
        int subIndex = 0;
        int value = 0;
        unsigned pass = 0;
    };
    // Every parameter object of the same label shares its label's values
    // (many converters hold their own object for the same selector).
    struct Label {
        const std::string* name = nullptr;  // the key it is kept under
        // By index, for the first sub-index kept at that index in a pass.
        std::vector<Kept> byIndex;
    };
    // An index beyond the table, or another sub-index at a taken index.
    struct FarKey {
        const Label* label;
        int index;
        int subIndex;
        bool operator==(const FarKey& o) const {
            return label == o.label && index == o.index && subIndex == o.subIndex;
        }
    };
    struct FarHash {
        std::size_t operator()(const FarKey& k) const {
            std::size_t h = reinterpret_cast<std::size_t>(k.label);
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.index)) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.subIndex)) * 0xC2B2AE3D27D4EB4Full;
            return h ^ (h >> 29);
        }
    };
    // The label of a parameter object: found by the object's address, and
    // checked against its label (a freed object's address may come back as
    // another parameter).
    struct Seen {
        const IParameter* parameter = nullptr;
        Label* label = nullptr;
    };
    static constexpr std::size_t kSeen = 256;
    static constexpr int kIndexed = 1024;

    int read(IMixer* model, IParameter* parameter, int index, int subIndex);
    Label& labelOf(IParameter& parameter);
    // The label's entry where the object was not seen (or now has another label).
    Label& findLabel(IParameter& parameter, const std::string& name);
    // The place of a position in the current pass: kept there when its pass
    // is the current one, free otherwise.
    Kept& placeOf(Label& label, int index, int subIndex);
    // Forgets every value kept (a new pass, or another source model).
    void forget();

    std::unordered_map<std::string, Label> labels_;
    std::vector<Seen> seen_;
    std::unordered_map<FarKey, Kept, FarHash> far_;
    unsigned pass_ = 1;
    std::size_t keptCount_ = 0;
    Witness witness_ = nullptr;
    const void* watched_ = nullptr;
    // The model whose reads are kept while the pass is current; null: none.
    IMixer* source_ = nullptr;
    // The model the kept values were read from.
    IMixer* keptFrom_ = nullptr;
};
