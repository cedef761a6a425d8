#pragma once

#include <atomic>
#include <thread>

namespace testing_support {

// Turns SIGTERM, SIGINT and SIGHUP into a cancel of the run: the flag is set
// and the run ends as a cancelled one does, its temporary files and the
// console's working area removed on the way out. Made first thing in main,
// before any other thread starts: the signals are blocked in every thread
// and taken by a thread of its own, so no call of the conversion is ever
// interrupted by one. After the object is gone they stay blocked, and the
// process ends as it would anyway.
class SignalCancel {
public:
    SignalCancel();
    ~SignalCancel();
    SignalCancel(const SignalCancel&) = delete;
    SignalCancel& operator=(const SignalCancel&) = delete;

    // The flag a signal sets from now on (nullptr: none). A signal that came
    // before is passed on at once.
    void watch(std::atomic<bool>* cancel);
    bool signalled() const { return signalled_.load(); }

private:
    void run();

    int signals_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<std::atomic<bool>*> cancel_{nullptr};
    std::atomic<bool> signalled_{false};
    std::thread watcher_;
};

}  // namespace testing_support
