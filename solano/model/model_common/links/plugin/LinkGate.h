// The gate of a console's links. Conversion writes put a memory's values in
// place the way a show-file load does: while the gate is closed no link
// plug-in reacts to a change (the memory keeps each value as written) and
// the link frameworks answer "not started", so the facades write the values
// themselves. Device control refreshes the links when the gate opens again.
// Defaults are not links: the default hooks answer as always.
#pragma once
#include <atomic>
#include <cstdint>

#include "LinkPlugin.h"

namespace ParameterLink {

class LinkGate {
public:
    void close() { closed_.fetch_add(1); }
    void open()
    {
        uint32_t n = closed_.load();
        while (n != 0 && !closed_.compare_exchange_weak(n, n - 1)) {
        }
    }
    bool isClosed() const { return closed_.load() != 0; }

private:
    std::atomic<uint32_t> closed_{0};
};

// A link plug-in that stays quiet while its gate is closed.
class GatedPlugin : public MMS::BasedPlugin {
public:
    void setGate(const LinkGate* gate) { gate_ = gate; }

protected:
    bool gateClosed() const { return gate_ && gate_->isClosed(); }

private:
    const LinkGate* gate_ = nullptr;
};

} // namespace ParameterLink
