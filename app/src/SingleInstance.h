#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace mixport {

// A per-user lock that only one running program can hold at a time: the
// lock file lives in the user's runtime folder and is released when its
// holder exits, also when it crashes.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();

    enum class Result {
        Acquired,        // this process is the only instance
        HeldElsewhere,   // another running process holds it
        Unavailable,     // the lock could not be made at all
    };
    Result tryAcquire();

    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace mixport
