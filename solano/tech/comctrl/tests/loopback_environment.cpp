// The loopback guard for every test of the binary.
#include "Loopback.h"

namespace {

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ComControl::Testing::LoopbackEnvironment);

} // namespace
