// The built-in preset blobs (presets/builtin_presets.cpp, made by
// make_builtin_presets from the preset data).
#pragma once

#include <cstdint>

struct PRESET_BLOB {
    uint32_t kind;
    const uint8_t* blob;
    uint32_t size;
};

extern const PRESET_BLOB kPresetBlobs[];
extern const uint32_t kPresetBlobCount;
