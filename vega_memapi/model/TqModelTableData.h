// The generated data of the TQ model table (TqModelTableData.cpp, made by
// gen_model_table.py). Use it through TqModelTable.h.
#pragma once

#include <cstdint>

#include "ModelTable.h"
#include "RecordLayout.h"

namespace vega::tq::data {

// An initial image: copies records of one size, each titled "Initial Data    "
// with the version, variant and header words 0 and 28, its body zero but for
// the runs, and its checksum.
struct ImageRun {
    uint32_t offset;  // within the record
    uint32_t length;
    const uint8_t* bytes;
};
struct InitialImage {
    uint32_t size;  // 0: no image
    uint32_t copies;
    uint16_t version;
    uint8_t variant;
    uint32_t runCount;
    const ImageRun* runs;
};

// Elements in id order: runs of elements with the same descriptor. Parameter
// p of such an element uses row kParamLists[firstRow + p] of kParamInfo.
struct ElementRun {
    uint16_t elements;
    uint32_t areaAndPlanes;
    uint16_t channels;
    uint16_t firstRow;
    uint16_t parameters;
};
extern const uint16_t kParamLists[];
extern const ElementRun kElementRuns[];
extern const uint32_t kElementRunCount;
extern const ParamInfo kParamInfo[];
extern const uint32_t kParamInfoCount;
extern const uint32_t kCollectionDesc[];
extern const uint32_t kLibraryDesc[];
// Layouts: layout i is the rows of runs kLayoutRowRuns[kLayoutRunFirst[i] ..<
// kLayoutRunFirst[i + 1]], each run consecutive rows of kLayoutRows. Record
// type t has layouts kLayoutFirst[t] ..< kLayoutFirst[t + 1], version 0 first.
struct RowRun {
    uint16_t first;
    uint16_t count;
};
extern const RecordLayoutItem kLayoutRows[];
extern const RowRun kLayoutRowRuns[];
extern const uint16_t kLayoutRunFirst[];
extern const uint32_t kLayoutCount;
extern const uint16_t kLayoutFirst[];
extern const InitialImage kInitialImages[];

}  // namespace vega::tq::data
