// The choice a show-file save or load carries (the whole file, the scenes,
// a setup section or one library kind), the load type table that ties each
// choice to its show-file item and list file, and the selection predicates
// the selected-item loader consults.
#pragma once
#include <cstdint>

namespace MMSFUNC {

class LoadItemSelector {
public:
    LoadItemSelector() = default;
    virtual ~LoadItemSelector();
    LoadItemSelector(const LoadItemSelector&) = delete;
    LoadItemSelector& operator=(const LoadItemSelector&) = delete;

    virtual uint32_t set(uint8_t flag)
    {
        flag_ = flag;
        return 0;
    }
    virtual uint8_t get() { return flag_; }
    virtual const char* getLoadTypeName() { return nullptr; }
    virtual uint32_t setLoadType(const char*) { return 0; }
    virtual bool isInRange(const char*, uint32_t) { return true; }
    virtual uint32_t formatNumber(char* target, uint32_t size, const char* number, uint32_t length);
    virtual uint32_t mergeSetup(uint32_t, void*, uint32_t, const void*, uint32_t) { return 0; }

private:
    uint8_t flag_ = 1;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
};

// One row of the load type table.
struct LoadTypeRow {
    const char* name;  // null: the library row
    uint32_t category;  // 0 all, 1 setup, 2 scenes, 3 library
    uint32_t listField;
    uint32_t infoField;
    const char* listBlock;
    const char* itemKey;
    const char* listFileName;
};

inline constexpr uint32_t kLoadTypeRowCount = 4;
extern const LoadTypeRow kLoadTypeTable[kLoadTypeRowCount];

// Row searches: the first matching row, null when none.
const LoadTypeRow* findLoadTypeByName(const char* name);
const LoadTypeRow* findLoadTypeByCategory(uint32_t category);
const LoadTypeRow* findLoadTypeByItemKey(const char* key);

// A load type name with every "Setup/..." read as "Setup".
const char* categoryNameOf(const char* name);
uint32_t loadCategoryOf(LoadItemSelector* selector);
bool isItemSelected(LoadItemSelector* selector, const char* key, const char* fileName = nullptr);

// A number text in hundredths: n gives n x 100, x.y gives x.y x 100 + 0.5
// cut to an integer; 0 on success, the parse failure otherwise.
uint32_t parseItemNumber(int32_t* value, const char* text, uint32_t length);

} // namespace MMSFUNC
