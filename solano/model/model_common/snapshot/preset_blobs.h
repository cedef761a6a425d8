// The built-in preset blobs, generated at build time from the preset list.
#pragma once

#include <cstdint>

struct PRESET_BLOB {
    uint32_t kind;
    const uint8_t* blob;
    uint32_t size;
};

extern const PRESET_BLOB kPresetBlobs[];
extern const uint32_t kPresetBlobCount;
