#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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

    std::size_t KeptCount() const { return kept_.size(); }

private:
    struct Key {
        std::string label;
        int index;
        int subIndex;
    };
    struct KeyView {
        std::string_view label;
        int index;
        int subIndex;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const {
            std::size_t h = std::hash<std::string_view>()(k.label);
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.index)) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.subIndex)) * 0xC2B2AE3D27D4EB4Full;
            return h;
        }
        std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.label, k.index, k.subIndex}); }
    };
    struct KeyEqual {
        using is_transparent = void;
        static KeyView View(const Key& k) { return {k.label, k.index, k.subIndex}; }
        static KeyView View(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const KeyView x = View(a), y = View(b);
            return x.index == y.index && x.subIndex == y.subIndex && x.label == y.label;
        }
    };

    std::unordered_map<Key, int, KeyHash, KeyEqual> kept_;
    Witness witness_ = nullptr;
    const void* watched_ = nullptr;
    // The model whose reads are kept while the pass is current; null: none.
    IMixer* source_ = nullptr;
    // The model the kept values were read from.
    IMixer* keptFrom_ = nullptr;
};
