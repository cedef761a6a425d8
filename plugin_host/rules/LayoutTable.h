// The editor layouts of the Coral rack plug-ins: panel size, where each
// parameter's label and control sit, the knob pages of the console's
// encoders and named sets of parameters. Rows are found by exact name; a
// row without pages or controls is passed over by the searches that need
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KestrelHost {

struct LayoutControl {
    int32_t labelX, labelY;
    int32_t x, y, width, height;
};
struct LayoutPage {
    int32_t knobs[8];
};
struct LayoutParameterSet {
    int32_t firstKey;
    int32_t secondKey;
    const int32_t* parameters;
    size_t count;
};
struct PluginLayoutEntry {
    const char* name; // empty ends the table
    int32_t width, height;
    const LayoutControl* controls;
    size_t controlCount;
    const LayoutPage* pages;
    size_t pageCount;
    const LayoutParameterSet* sets;
    size_t setCount;
};

extern const PluginLayoutEntry kPluginLayoutTable[];
extern const size_t kPluginLayoutTableRows;

// Row i; the empty end row past the table (and from 128 on).
const PluginLayoutEntry& getPluginLayoutEntry(size_t row);
int32_t findPluginLayout(const char* name, const PluginLayoutEntry** row);
int32_t getLayoutPanelSize(const char* name, int32_t* width, int32_t* height);
int32_t getLayoutKnobParameter(const char* name, int32_t page, int32_t knob, int32_t* parameter);
int32_t layoutHasParameterControl(const char* name, int32_t part, int32_t side, int32_t index, int32_t* flag);
int32_t getLayoutParameterControl(const char* name, int32_t index, const LayoutControl** control);
int32_t findLayoutKnobOfParameter(const char* name, int32_t parameter, int32_t* page, int32_t* knob);
int32_t findLayoutKnobOfParameterAnyPage(const char* name, int32_t parameter, int32_t* page, int32_t* knob);
// Mode 0 matches the first key, mode 1 the second.
int32_t findLayoutParameterSet(const char* name, int32_t mode, int32_t key, const LayoutParameterSet** set);
int32_t findLayoutParameterSetByFirstKey(const char* name, int32_t key, const LayoutParameterSet** set);
int32_t findLayoutParameterSetBySecondKey(const char* name, int32_t key, const LayoutParameterSet** set);
bool parameterSetContains(const LayoutParameterSet* set, int32_t parameter);
// Where the row's labels and controls sit, and how many there are; both
// outputs are cleared first, so a name with no row leaves null and 0.
int32_t getLayoutLabelPositions(const char* name, const LayoutControl** positions, size_t* count);
int32_t getLayoutKnobPages(const char* name, std::vector<const LayoutPage*>* pages);

} // namespace KestrelHost
