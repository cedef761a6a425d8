// What the operations of MMS::Base share: the field states an operation
// needs, the writer byte of a task, and finding the root and the ids an
// operation names.
#pragma once
#include <cstdint>

#include "FieldImpl.h"
#include "olib_OVariant.h"

namespace MMS {

uint32_t fieldTranslateOptions(uint32_t o, uint32_t p);

namespace detail {
inline constexpr uint8_t kReady = 2;
inline constexpr uint8_t kDefining = 1;
inline constexpr uint8_t kDefiningOrReady = 3;

inline uint8_t writerOf(uint32_t task) { return static_cast<uint8_t>(task); }
} // namespace detail

} // namespace MMS

// Finds the root of an operation or answers the failure.
#define MMS_ROOT(states)                                                    \
    Root* root = nullptr;                                                   \
    if (Result found_ = find(states, rootId, &root); found_ != kOk)        \
        return found_;
// Converts the path text of an operation into ids (ids.v, ids.n).
#define MMS_PATH(states)                                                    \
    MMS_ROOT(states)                                                        \
    Ids ids;                                                                \
    if (Result path_ = pathIds(root, path, pathLength, &ids); isFailure(path_)) \
        return path_;
