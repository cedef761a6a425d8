// Builds the word tables of a model table from rows, for small tables made at
// run time (tests, tools). Generated model tables are static arrays instead.
#pragma once

#include <string>
#include <vector>

#include "ModelTable.h"

namespace vega {

class MemModelTableBuilder {
public:
    struct Param {
        uint16_t infoRow;
        uint16_t groupBit;
    };
    // Returns the element id.
    uint32_t AddElement(uint32_t area, uint32_t planes, uint16_t channels, const std::vector<Param>& params,
                        uint16_t groupBits = 0, uint16_t relatedProc = 0);
    // Returns the row index.
    uint16_t AddParamInfo(const ParamInfo& info);
    uint32_t AddCollection(const RecordTypeDesc& row);
    uint32_t AddLibrary(const LibraryDescHead& head, const std::vector<RecordTypeDesc>& rows);
    // Without any suite added the table has one main suite.
    void AddSuite(const char* name, uint32_t planeMask, uint32_t kind);

    // The table points into this builder; keep the builder alive while it is used.
    MemModelTable Build();

private:
    std::vector<uint32_t> elements_{0};
    std::vector<ParamInfo> infos_;
    std::vector<uint32_t> collections_{0};
    std::vector<uint32_t> libraries_{0};
    std::vector<std::string> suiteNames_;
    std::vector<ElementSuiteDesc> suites_;     // as added
    std::vector<ElementSuiteDesc> suiteRows_;  // the table: the suites, or one main suite, then the end row
};

}  // namespace vega
