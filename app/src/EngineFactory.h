#pragma once

#include <memory>

#include <mixport/IConverter.h>

namespace mixport {
// A new conversion engine for one run.
std::unique_ptr<IConverter> makeEngine();
}  // namespace mixport
