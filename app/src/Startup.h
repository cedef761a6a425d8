#pragma once

namespace mixport {

// The name of the lock that keeps the program to one running instance.
inline constexpr char kInstanceLockName[] = "Orbalt Mixport Application Mutex";

// The whole program: refuses a second instance, shows the main window and
// runs the event loop. Returns the exit code.
int runMixport(int argc, char** argv);

}  // namespace mixport
