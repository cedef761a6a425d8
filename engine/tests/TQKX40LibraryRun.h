// Library entries of several TQ tests in one show that goes to a KX40 and
// back through convert_driver once a test program: the console boots for
// two runs in all, not for two runs a test. Each test names how its entries
// are stored (a static TQKX40LibraryEntries, before main runs) and reads
// what came back from the shared run.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "mixport/IMixer.h"
#include "support/EndToEnd.h"

namespace testing_support {

struct TQKX40LibraryRun {
    DriverResult there;  // TQ to KX40
    DriverResult back;   // KX40 to TQ, when the first run ended well
    QString backFile;    // the TQ file that came back
};

// Stores entries into the TQ model the show is made from. The stores run in
// the order of their names, each entry on a memory reset before it.
struct TQKX40LibraryEntries {
    TQKX40LibraryEntries(const std::string& name, std::function<void(IMixer&)> store);
};

// The run, made when it is first asked for.
const TQKX40LibraryRun& SharedTQKX40LibraryRun();

}  // namespace testing_support
