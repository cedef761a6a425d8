#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program through its own way out instead
// of killing it: made first thing, before the application object and any
// other thread, the object blocks them in every thread to come and takes
// them from a descriptor that the main loop watches. Once the object is gone
// they stay blocked; the program ends as it would anyway.
class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // From now on each signal calls `handler` from the main loop (the
    // application object must exist). A signal that came before is handed
    // over on the loop's first turn.
    void onSignal(std::function<void()> handler);

private:
    void take();

    int fd_ = -1;
    std::function<void()> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
