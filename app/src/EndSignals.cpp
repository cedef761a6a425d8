#include "EndSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

EndSignals::EndSignals() {
    const sigset_t set = endSignalSet();
    // Without a descriptor for them the signals keep their usual effect.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0)
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndSignals::~EndSignals() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void EndSignals::onSignal(std::function<void()> handler) {
    handler_ = std::move(handler);
    if (fd_ < 0 || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { take(); });
}

void EndSignals::take() {
    bool received = false;
    signalfd_siginfo info;
    // Every signal waiting is read; several end the program once.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        received = true;
    if (received && handler_)
        handler_();
}
