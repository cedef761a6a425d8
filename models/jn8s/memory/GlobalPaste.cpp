#include "Jn8sPatch.h"
namespace jn8s {
CGlobalPaste::CGlobalPaste(CMixerMemory* memory) : memory_(memory) {}
}  // namespace jn8s
