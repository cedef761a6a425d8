#include "EngineFactory.h"

#include <Converter.h>

namespace mixport {
std::unique_ptr<IConverter> makeEngine() {
    return std::make_unique<Converter>();
}
}  // namespace mixport
