#pragma once
// Internal to the library base's source files: the status element, the scene
// attribute flag and the quiet section they share.

#include <cstdint>

#include "MixerMemory.h"

namespace kx3b::detail {

constexpr uint32_t kStatusElement = 302;
constexpr uint32_t kFlagSceneAttributes = 0x04;

// A quiet section: no element events while it is open.
class QuietSection {
public:
    explicit QuietSection(CMixerMemory& m) : m_memory(m), m_saved(m.IsQuiet()) { m.SetQuiet(true); }
    ~QuietSection() { m_memory.SetQuiet(m_saved); }

private:
    CMixerMemory& m_memory;
    bool m_saved;
};

} // namespace kx3b::detail
