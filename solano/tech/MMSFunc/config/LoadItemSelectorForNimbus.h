// The KX40 engine's load item selector: the load type number, the chosen
// item numbers (in hundredths) with their range and the renumbering offset,
// and the merge of one setup section into the current setup.
#pragma once
#include <cstdint>

#include "LoadItemSelector.h"

namespace MMSFUNC {

// One row of the setup merge table.
struct SetupMergeRow {
    const char* section;
    uint32_t firstRow;
    uint32_t lastRow;
    const char* const* copied;  // null-terminated lists
    const char* const* replaced;
    const char* const* kept;
    uint32_t guard;
};
inline constexpr uint32_t kSetupMergeRowCount = 7;
extern const SetupMergeRow kSetupMergeTable[kSetupMergeRowCount];

// The name of load type n (0..95); null beyond.
const char* loadTypeNameOf(uint32_t n);

class LoadItemSelectorForNimbus : public LoadItemSelector {
public:
    static constexpr uint32_t kMaxItems = 1000;
    static constexpr uint32_t kFailedLoadType = 86;

    LoadItemSelectorForNimbus() = default;
    ~LoadItemSelectorForNimbus() override = default;

    const char* getLoadTypeName() override { return loadTypeNameOf(loadType_); }
    uint32_t setLoadType(const char* text) override;
    bool isInRange(const char* number, uint32_t length) override;
    uint32_t formatNumber(char* target, uint32_t size, const char* number, uint32_t length) override;
    uint32_t mergeSetup(uint32_t fieldRow, void* target, uint32_t targetSize, const void* source,
                        uint32_t sourceSize) override;

    uint32_t setLoadTypeIndex(uint32_t n);
    uint32_t setItems(const int32_t* numbers, uint32_t count, int32_t offset);
    uint32_t indexOfItem(int32_t number) const;

    uint32_t loadType() const { return loadType_; }
    int32_t lowest() const { return lowest_; }
    int32_t highest() const { return highest_; }
    int32_t offset() const { return offset_; }
    uint32_t itemCount() const { return count_; }

private:
    void selectNothing();

    uint32_t loadType_ = 0;
    int32_t items_[kMaxItems] = {};
    uint32_t count_ = 0;
    int32_t lowest_ = 0;
    int32_t highest_ = 100000;
    int32_t offset_ = 0;
};

// Copies each listed parameter from one export to another where both hold it
// with compatible types (the smaller array sizes per level).
void copyExportedParameters(void* target, uint32_t targetSize, const void* source, uint32_t sourceSize,
                            const char* const* paths);

} // namespace MMSFUNC
