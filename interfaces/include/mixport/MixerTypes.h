#pragma once

#include <cstdint>

// Records that pass between the engine and the model libraries.

// Library category ids: the numbering of memories shared by engine and models.
namespace Category {
inline constexpr int Scene = 16;
inline constexpr int InputEQ = 49;
inline constexpr int Gate = 50;
inline constexpr int Compressor = 51;
inline constexpr int Effect = 52;
inline constexpr int InputChannel = 53;
inline constexpr int GraphicEQ = 54;
inline constexpr int InputPatch = 55;
inline constexpr int OutputPatch = 56;
inline constexpr int HeadAmp = 59;
inline constexpr int OutputEQ = 60;
inline constexpr int OutputChannel = 61;
inline constexpr int Dynamics = 62;
inline constexpr int PEQ8Band = 63;
inline constexpr int Setup = 80;
inline constexpr int Current = 81;
// Coral rack libraries of KX40 (128, 129, 130, 131, 132, 133, 134, 138, 140 in use).
inline constexpr int CoralRackFirst = 128;
inline constexpr int CoralRackLast = 140;
// Effect-type libraries of KX40, one per effect type.
inline constexpr int EffectTypeFirst = 144;
inline constexpr int EffectTypeLast = 173;
}  // namespace Category

// Entry number of a library's current copy (0xFFFE as a 16-bit record index).
inline constexpr int CurrentCopyEntry = -2;

// Time stamp of a scene. Copied between models without looking inside.
struct DateTime {
    std::uint16_t year = 0;    // counted from 2000
    std::uint16_t month = 0;   // 0 to 11
    std::uint16_t day = 0;     // 0 to 30
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// One cached current-memory record of a model. data is a malloc'ed copy that
// the model frees in its Destroy.
struct LibData {
    int categoryId = 0;
    int libraryIndex = -1;
    unsigned size = 0;
    void* data = nullptr;
};

// A position of a parameter: channel or instance, and sub-index.
struct ParameterPosition {
    int index = 0;
    int subIndex = 0;

    friend bool operator==(const ParameterPosition&, const ParameterPosition&) = default;
};

// A source value the target model has nothing for, where the target keeps
// its own value instead: what the target lacks, in words ("second-dynamics
// type 'gate'"), and what one index of the parameter is, once and more than
// once ("channel", "channels"). Where the target's own value is not its
// default, instead says whose it is ("the first channel's"). The texts live
// as long as the converter.
struct TargetKeepsOwn {
    const char* what;
    const char* one;
    const char* many;
    const char* instead = nullptr;
};

// The position being converted. A converter clears writeValue when the
// converted value must not be written (it may have written targets itself).
// It also sets refused when the value could not be carried over (a value
// its tables have no row for, a side write the target refused): a loss the
// user is told about, unlike a position a converter leaves out by design.
// A value the target has no counterpart for, where keeping the target's own
// value is the faithful answer, sets keptByTarget instead: the run names it
// once, with the number of indexes it left alone, not as refused values.
struct ConversionContext {
    int sourceIndex = 0;
    int sourceSubIndex = 0;
    int targetIndex = 0;
    int targetSubIndex = 0;
    bool writeValue = true;
    bool refused = false;
    const TargetKeepsOwn* keptByTarget = nullptr;
};
