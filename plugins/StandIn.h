// Our own Coral rack plug-ins. They carry names, parameters with their
// ranges and change states, descriptor properties, channel properties and
// encoder assignments; they process no sound. Every plug-in library is this
// one core with a small description of its own (StandInLibrary.cpp).
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

namespace standin {

struct Description {
    const char* name;        // "$PluginName"; null: the property is missing
    uint32_t parameterCount; // both sides together for a dual-mono plug-in
    bool dualMono;           // "$GuiType" = "DualMono"
    int32_t bpmParameter;    // the parameter named "BPM", -1 for none
    uint32_t defaultBase;    // parameter i starts at defaultBase + i
    bool onlyRevision203;    // answers only the oldest parameter-information revision
    bool brokenDescriptor;   // the property count fails
};

Foundation::IUnknown* create(const Description& description, Kestrel::IKestrelSystem_213* system);

} // namespace standin

// Test-only exports, never called by the host: how many plug-in objects of
// this library are alive, and what the last creation was handed.
extern "C" {
__attribute__((visibility("default"))) int32_t standInLiveObjects();
__attribute__((visibility("default"))) int32_t standInLastInstanceKey();
__attribute__((visibility("default"))) int32_t standInLastSamplingRate();
}
