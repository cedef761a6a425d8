// Name constants every console module reads, and the folder routine of the
// descriptor-backed field factories.
#pragma once

#include <cstring>
#include <string>

#include "olib_OVariant.h"

namespace PlatformConstants {

inline constexpr const char* kInvalid = "INVALID";
inline constexpr const char* kDefault = "Default";
inline constexpr const char* kGeq31Band = "31BandGEQ";
inline constexpr const char* kGeqVario15 = "Vario15GEQ";
inline constexpr const char* kPeq8Band = "8BandPEQ";
inline constexpr const char* kAutomixer32 = "Automixer32";
inline constexpr const char* kAutomixer64 = "Automixer64";
inline constexpr const char* kSurround51x1 = "5.1Surround*1";
inline constexpr const char* kSurround51x2 = "5.1Surround*2";
inline constexpr const char* kAutomixerTypes[2] = {kAutomixer32, kAutomixer64};
inline constexpr unsigned kEndTagPrefixLength = 2;  // "</"

// Whole texts, case-sensitive.
inline bool isAutomixerType(const char* type)
{
    return type && (std::strcmp(type, kAutomixer32) == 0 || std::strcmp(type, kAutomixer64) == 0);
}

inline bool isGeqRackType(const char* type)
{
    if (type == nullptr)
        return false;
    for (const char* t : {kGeq31Band, kGeqVario15, kPeq8Band, kAutomixer32, kAutomixer64})
        if (std::strcmp(type, t) == 0)
            return true;
    return false;
}

// The two descriptor-backed fields of the scene and library items.
struct FieldFactoryDef {
    const char* fieldName;
    const char* descriptorFile;
};
inline constexpr FieldFactoryDef kPresetInfoField = {"PresetInfo", "mms_PresetInfo.xml"};
inline constexpr FieldFactoryDef kSceneInfoField = {"SceneInfo", "mms_SceneInfo.xml"};

// Fixed comparison and reset values of the scene-data clean-up: made when the
// program loads, read-only afterwards.
extern const OVariant kCleanupEmptyText;   // the empty string
extern const OVariant kCleanupZero;        // signed 0
extern const OVariant kCleanupZeroReset;   // signed 0
extern const OVariant kCleanupOne;         // signed 1
extern const OVariantArray kCleanupUnset;  // never set up: element type 5, no memory, count 0

} // namespace PlatformConstants

// The descriptor folder that holds the file, or an empty text.
std::string plfu_descriptorFolderOf(const char* fileName);
