// Global paste: captures the current scene and a per-input port snapshot,
// then writes the selected captured settings into stored scenes, and for
// inputs into the input patch and head-amp entries those scenes link to.
#pragma once

#include <cstdint>
#include <vector>

#include "Kx3bTypes.h"
#include "MemoryProcs.h"

namespace kx3b {

class CGlobalPaste {
public:
    void Init(CMixerMemory* memory);
    bool IsPrepared() const { return m_prepared; }
    // True from the start of Paste until it returns, its events included:
    // the rules leave work that would read the scene being written, or
    // repeat itself for every value pasted, until then.
    bool IsPasting() const { return m_pasting; }
    Status Prepare();
    // kind 0 inputs, 1 outputs, 2 the DCA and effect settings.
    Status Paste(uint32_t kind, uint32_t entry, uint32_t planes);
    bool IsLinkedFromProtectedScene(uint32_t library, uint32_t entry) const;
    bool IsLinkedFromReadOnlyScene(uint32_t library, uint32_t entry) const;

private:
    struct PortRow {
        PortUnit unit;
        bool found;
        uint32_t name;
        int32_t patch;
    };
    // Whether a protected (or, with protectedOnly clear, a read-only) scene links to the entry.
    bool IsLinkedFrom(uint32_t library, uint32_t entry, bool protectedOnly) const;

    CMixerMemory* m_memory = nullptr;
    std::vector<uint8_t> m_capture;
    PortRow m_ports[64] = {};
    bool m_prepared = false;
    bool m_pasting = false;
};

} // namespace kx3b
