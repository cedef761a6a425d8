#include "shared_console.h"

#include <memory>

namespace linktest {

namespace {

std::unique_ptr<Kx40Console> console;

class ConsoleBoot : public ::testing::Environment {
public:
    void SetUp() override { console = std::make_unique<Kx40Console>(); }
    void TearDown() override { console.reset(); }
};

[[maybe_unused]] ::testing::Environment* const boot = ::testing::AddGlobalTestEnvironment(new ConsoleBoot);

} // namespace

Kx40Console& sharedConsole()
{
    return *console;
}

} // namespace linktest
