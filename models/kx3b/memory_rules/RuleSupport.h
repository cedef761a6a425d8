// What the KX3B console rules share: reads and the three kinds of writes
// (raw, forced with the follower's own rules, plain set), the memory's
// switches, and event posting.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Kx3bMemory.h"

namespace kx3b::rules {

// The value as the current operation sees it (the edit buffer in edit mode).
int32_t G(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter);
// The value the current memory holds, even while a recall has the memory
// read another entry's data; 0 out of range.
int32_t CurrentMemoryValue(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter);
uint32_t Channels(ElementTable e, uint32_t element);
uint32_t Params(ElementTable e, uint32_t element);

// Raw write: no limits, no rules; marks the planes of a changed value.
Status W(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value, uint32_t planes);
// Write through the follower's own limits and rules, marking what changed.
Status Forced(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value,
              uint32_t planes = kAllPlanes);
// Write through limits and rules without forced marking.
Status Core(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value,
            uint32_t planes = kAllPlanes);
// Runs the element's related rule on a record without writing it; the record's value after the rule.
int32_t RunRelated(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, int32_t value,
                   uint32_t planes);

bool EditMode(ElementTable e);
bool UsesEditBuffer(ElementTable e, uint32_t element);
bool EventsOn(ElementTable e);
bool ProtectOverrideOn(ElementTable e);
bool RelatedOn(ElementTable e);
void SetRelated(ElementTable e, bool on);
void Post(ElementTable e, uint32_t event, std::initializer_list<uint32_t> args);

// Switches a memory switch for the lifetime of the object and puts it back.
class SwitchScope {
public:
    SwitchScope(ElementTable e, uint32_t bit, bool on);
    ~SwitchScope();
    SwitchScope(const SwitchScope&) = delete;
    SwitchScope& operator=(const SwitchScope&) = delete;

private:
    ContextRecord& m_context;
    uint32_t m_bit;
    bool m_was;
};
// While set, mode 2 uses the live buffer even in edit mode.
struct MainBufferOverride : SwitchScope {
    explicit MainBufferOverride(ElementTable e, bool on = true) : SwitchScope(e, kCtxPrimaryOnly, on) {}
};
// While set, locked values may be written and no refusal events are posted.
struct ProtectOverride : SwitchScope {
    ProtectOverride(ElementTable e, bool on) : SwitchScope(e, kCtxQuiet, on) {}
};

// While set, a recall brings back every value it holds: recall-safe, focus
// and DCA settings keep nothing from a scene, and a channel or head amp entry
// keeps its own modes, link numbers and types instead of the channel's (the
// channel joins no link group on the way). A conversion reads the memories
// this way; the console's own recall leaves it off. A context bit beside the
// memory's own switches.
constexpr uint32_t kCtxRecallAll = 1u << 8;
bool RecallAll(ElementTable e);
// The scope also lifts the console's edit locks (element 328 word 4) and its
// recall-safe patch switch (element 274 word 0), which would refuse a linked
// patch or its values; both are setup values no recall brings back, and are
// set back when the scope ends.
class RecallAllScope : SwitchScope {
public:
    explicit RecallAllScope(ElementTable e);
    ~RecallAllScope();

private:
    ElementTable m_elements;
    int32_t m_editLock, m_safeSwitch;
};

inline uint32_t Partner(uint32_t channel) { return channel ^ 1u; }

} // namespace kx3b::rules
