// The generated data of the TQ model table (TqModelTableData.cpp, made by
// gen_model_table.py). Use it through TqModelTable.h.
#pragma once

#include <cstdint>

#include "ModelTable.h"
#include "RecordLayout.h"

namespace vega::tq::data {

// Non-zero bytes of an initial image; everything else is zero.
struct ImageRun {
    uint32_t offset;
    uint32_t length;
    const uint8_t* bytes;
};
struct InitialImage {
    uint32_t size;  // 0: no image
    uint32_t runCount;
    const ImageRun* runs;
};

extern const uint32_t kElementDesc[];
extern const uint32_t kElementDescWords;
extern const ParamInfo kParamInfo[];
extern const uint32_t kParamInfoCount;
extern const uint32_t kCollectionDesc[];
extern const uint32_t kLibraryDesc[];
// Layouts of record type t, versions 0..: kLayouts[kLayoutFirst[t] ..< kLayoutFirst[t + 1]].
extern const RecordLayout kLayouts[];
extern const uint16_t kLayoutFirst[];
extern const InitialImage kInitialImages[];

}  // namespace vega::tq::data
