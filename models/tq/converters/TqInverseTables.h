// The name tables of the converters from TQ, generated from the tables of
// the converters into TQ that they undo (data/gen_inverse_tables.py).
#pragma once

#include <cstddef>

namespace tq::conv {

// When a name pair holds.
enum class NameMode {
    All,
    SceneOnly,    // not in library conversion
    LibraryOnly,  // only in library conversion
};

// A TQ name and the other model's name it converts to.
struct InverseName {
    const char* tq;
    const char* other;
    NameMode mode;
};

// When a refused label is refused.
enum class RefuseWhen {
    Always,
    MatrixOption,    // only with "Convert between TQ Mix17-24 and JN8S Matrix1-8" set
    NoMatrixOption,  // only without it
};

// A TQ label a converter does not convert, and why. A label ending in '*'
// stands for every label that begins with it.
struct RefusedLabel {
    const char* label;
    RefuseWhen when;
    const char* reason;
};

// For effect type `type`, TQ effect parameter tqParam goes back to the other
// model's effect parameter `other`, plus offset.
struct EffectLayoutRow {
    int type;
    int tqParam;
    const char* other;
    int offset;
};

extern const InverseName kJN8SNames[];
extern const std::size_t kJN8SNamesSize;
extern const InverseName kJN8SMatrixNames[];
extern const std::size_t kJN8SMatrixNamesSize;
extern const EffectLayoutRow kJN8SEffectLayouts[];
extern const std::size_t kJN8SEffectLayoutsSize;
extern const RefusedLabel kJN8SRefused[];
extern const std::size_t kJN8SRefusedSize;

// The KX3B to TQ name table itself (tq: its TQ name, other: its KX3B name).
extern const InverseName kKX3BForward[];
extern const std::size_t kKX3BForwardSize;
extern const InverseName kKX3BNames[];
extern const std::size_t kKX3BNamesSize;
extern const EffectLayoutRow kKX3BEffectLayouts[];
extern const std::size_t kKX3BEffectLayoutsSize;
extern const RefusedLabel kKX3BRefused[];
extern const std::size_t kKX3BRefusedSize;

template <class Row>
struct Table {
    const Row* rows;
    std::size_t size;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + size; }
};

inline Table<InverseName> JN8SNames() { return {kJN8SNames, kJN8SNamesSize}; }
inline Table<InverseName> JN8SMatrixNames() { return {kJN8SMatrixNames, kJN8SMatrixNamesSize}; }
inline Table<EffectLayoutRow> JN8SEffectLayouts() { return {kJN8SEffectLayouts, kJN8SEffectLayoutsSize}; }
inline Table<RefusedLabel> JN8SRefused() { return {kJN8SRefused, kJN8SRefusedSize}; }
inline Table<InverseName> KX3BForward() { return {kKX3BForward, kKX3BForwardSize}; }
inline Table<InverseName> KX3BNames() { return {kKX3BNames, kKX3BNamesSize}; }
inline Table<EffectLayoutRow> KX3BEffectLayouts() { return {kKX3BEffectLayouts, kKX3BEffectLayoutsSize}; }
inline Table<RefusedLabel> KX3BRefused() { return {kKX3BRefused, kKX3BRefusedSize}; }

}  // namespace tq::conv
