#include "SignalCancel.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace testing_support {

SignalCancel::SignalCancel() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // Without a descriptor for them the signals keep their usual effect.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (signals_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    watcher_ = std::thread([this] { run(); });
}

SignalCancel::~SignalCancel() {
    if (watcher_.joinable()) {
        const char stop = 0;
        while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        watcher_.join();
    }
    for (int fd : {signals_, stop_[0], stop_[1]})
        if (fd >= 0)
            close(fd);
}

void SignalCancel::watch(std::atomic<bool>* cancel) {
    cancel_.store(cancel);
    if (cancel && signalled_.load())
        cancel->store(true);
}

void SignalCancel::run() {
    pollfd fds[2] = {{signals_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                signalled_.store(true);
                if (std::atomic<bool>* cancel = cancel_.load())
                    cancel->store(true);
            }
        }
    }
}

}  // namespace testing_support
