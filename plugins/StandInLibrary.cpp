// One plug-in library: its description and its entry point. The build sets
// the STANDIN_* definitions per library.
#include "StandIn.h"

namespace {
constexpr standin::Description kDescription{
#ifdef STANDIN_NAME
    STANDIN_NAME,
#else
    nullptr,
#endif
    STANDIN_PARAMETERS, STANDIN_DUAL_MONO != 0, STANDIN_BPM, STANDIN_DEFAULT_BASE,
    STANDIN_ONLY_203 != 0, STANDIN_BROKEN_DESCRIPTOR != 0};
} // namespace

#if STANDIN_ENTRY == 1
extern "C" __attribute__((visibility("default"))) Foundation::IUnknown*
createKestrelPlugin_203(Kestrel::IKestrelSystem_213* system)
{
    return standin::create(kDescription, system);
}
#elif STANDIN_ENTRY == 2
// An entry point that makes nothing.
extern "C" __attribute__((visibility("default"))) Foundation::IUnknown*
createKestrelPlugin_203(Kestrel::IKestrelSystem_213*)
{
    return nullptr;
}
#else
// A library without the entry point; the description is still built in.
extern "C" __attribute__((visibility("default"))) const void* standInWithoutEntry() { return &kDescription; }
#endif
