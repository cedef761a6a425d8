#include "KX40LibraryTables.h"

#include <cstring>
#include <iterator>

namespace kx40 {
namespace {

struct IndexRow {
    int category;
    int libraryType;
};

// Library indexes 0..60; {-1, -1} where the console has no library.
constexpr IndexRow kIndexRows[] = {
    {16, -1},  {55, -1},  {56, -1},  {53, 6},   {61, 7},   {49, 0},   {60, 1},   {62, 2},   {54, 3},   {52, 29},
    {59, -1},  {128, 60}, {129, 61}, {130, 62}, {131, 63}, {132, 59}, {133, 58}, {-1, -1},  {-1, -1},  {-1, -1},
    {-1, -1},  {-1, -1},  {63, 1},   {134, 73}, {138, 74}, {140, 78}, {-1, -1},  {-1, -1},  {-1, -1},  {-1, -1},
    {-1, -1},  {144, 30}, {145, 32}, {146, 33}, {147, 34}, {148, 35}, {149, 36}, {150, 37}, {151, 38}, {152, 39},
    {153, 40}, {154, 41}, {155, 42}, {156, 46}, {157, 45}, {158, 51}, {159, 52}, {160, 47}, {161, 48}, {162, 49},
    {163, 53}, {164, 54}, {165, 50}, {166, 43}, {167, 44}, {168, 31}, {169, 55}, {170, 55}, {171, 56}, {172, 57},
    {173, 29},
};

struct EffectRow {
    const char* name;
    int libraryType;
};

constexpr EffectRow kEffectTypes[] = {
    {"Reverb", 30},           {"EarlyReflections", 32}, {"Gate Reverb", 33},      {"Mono Delay", 34},
    {"Stereo Delay", 35},     {"Mod.Delay", 36},        {"Delay LCR", 37},        {"Echo", 38},
    {"Chorus", 39},           {"Flange", 40},           {"Symphonic", 41},        {"Phaser", 42},
    {"Auto Pan", 46},         {"Tremolo", 45},          {"HQ.Pitch", 51},         {"Dual Pitch", 52},
    {"Rotary", 47},           {"Ring Mod.", 48},        {"Mod.Filter", 49},       {"Distortion", 53},
    {"Amp Simulate", 54},     {"Dyna.Filter", 50},      {"Dyna.Flange", 43},      {"Dyna.Phaser", 44},
    {"Stereo Reverb", 31},    {"Comp538", 55},          {"Comp538S", 55},         {"Equalizer418", 56},
    {"ReelTape", 57},         {"VRB-Q", 29},            {"Q58 Dual", 60},         {"Q58 St", 60},
    {"Lum-3C Dual", 61},      {"Lum-3C St", 61},        {"PV-7C Dual", 62},       {"PV-7C St", 62},
    {"DynamicEQ Dual", 63},   {"DynamicEQ St", 63},     {"Sextant2620 Dual", 59}, {"Sextant2620 St", 59},
    {"Sextant2610 Dual", 58}, {"Sextant2610 St", 58},   {"GlueComp582 Du", 73},   {"GlueComp582 St", 73},
    {"TBK6 Dual", 74},        {"TBK6 St", 74},          {"Sextant2625 Dual", 78}, {"Sextant2625 St", 78},
};

}  // namespace

int LibraryIndexToPlainCategory(int libraryIndex) {
    if (libraryIndex < 0 || libraryIndex >= static_cast<int>(std::size(kIndexRows)))
        return -1;
    return kIndexRows[libraryIndex].category;
}

int LibraryIndexToLibraryType(int libraryIndex) {
    if (libraryIndex < 0 || libraryIndex >= static_cast<int>(std::size(kIndexRows)))
        return -1;
    return kIndexRows[libraryIndex].libraryType;
}

int CategoryToLibraryType(int category) {
    // Output EQ and eight-band PEQ share a list, as do the effect categories
    // 52 and 173; the table's first row of a category decides.
    if (category == 63 || category == 60)
        return 1;
    for (const IndexRow& row : kIndexRows)
        if (row.category == category && category != -1)
            return row.libraryType;
    return -1;
}

const std::vector<int>& LibrariesToConvert() {
    static const std::vector<int> order = [] {
        std::vector<int> v{3, 4, 7, 5, 6, 22, 9};
        for (int i = 31; i <= 56; ++i)
            v.push_back(i);
        for (int i : {58, 59, 60, 8, 16, 15, 25, 11, 12, 13, 14, 23, 24})
            v.push_back(i);
        return v;
    }();
    return order;
}

int EffectTypeOf(const char* name) {
    if (!name)
        return -1;
    for (const EffectRow& row : kEffectTypes)
        if (std::strcmp(row.name, name) == 0)
            return row.libraryType;
    return -1;
}

const char* EffectNameOf(int libraryType) {
    for (const EffectRow& row : kEffectTypes)
        if (row.libraryType == libraryType)
            return row.name;
    return nullptr;
}

bool IsCoralRackLibraryCategory(int category) {
    const auto c = static_cast<short>(category);
    return (c >= 128 && c <= 134) || c == 138 || c == 140;
}

}  // namespace kx40
