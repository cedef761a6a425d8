#include "KX40.h"

#include <memory>

#include "Kx40Model.h"
#include "RealKx40Console.h"
#include "utilities/Exceptions.h"
#include "utilities/ThreadStatus.h"

namespace {
// The mixer id the KX40 model reports, for errors raised before it exists.
constexpr const char* kMixerId = "KX40";
}  // namespace

// Each model object talks to the console software that runs inside the
// program; the first one boots it and every later one finds it running. The
// console serves one conversion of the process at a time: a model of another
// conversion waits for its turn and says so. A console that does not come up
// is a clear error before any file is touched.
IMixer* KX40::create() {
    auto console = std::make_unique<Kx40::RealKx40Console>(
        [] { ReportThreadStatus("Waiting for another KX40 conversion of this program to finish"); });
    if (!console->startError().empty())
        throw new MixerException("The KX40 console software did not start: " + console->startError(), kMixerId, 0);
    return kx40::CreateKx40Model(std::move(console));
}
