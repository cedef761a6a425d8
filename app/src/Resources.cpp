#include "Resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initMixportResources() {
    Q_INIT_RESOURCE(mixport);
}

namespace mixport {
void registerResources() {
    static std::once_flag once;
    std::call_once(once, initMixportResources);
}
}  // namespace mixport
