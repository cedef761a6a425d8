#pragma once

namespace mixport {
// Registers the embedded pictures and icon; safe to call more than once.
void registerResources();
}  // namespace mixport
