#include "LogFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mixport {

namespace {
// Written in blocks of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;
}  // namespace

LogFile::LogFile()
    : m_path(QDir::tempPath() + QDir::separator() + QStringLiteral("mixportlog.txt")) {}

LogFile::~LogFile() {
    close();
}

bool LogFile::open() {
    close();
    const QByteArray native = QFile::encodeName(m_path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = fd;
    return true;
}

void LogFile::close() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    flushLocked();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void LogFile::writeLine(const QByteArray& line) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return;
    m_buffer.append(line.constData(), static_cast<std::size_t>(line.size()));
    m_buffer.push_back('\n');
    if (m_buffer.size() >= kFlushSize)
        flushLocked();
}

void LogFile::flush() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    flushLocked();
}

void LogFile::flushLocked() {
    std::size_t done = 0;
    while (m_fd >= 0 && done < m_buffer.size()) {
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    m_buffer.clear();
}

bool traceRequested() {
    const char* value = std::getenv(kTraceVariable);
    return value && *value && std::string(value) != "0";
}

namespace {

LogFile* g_log = nullptr;

void toLog(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (g_log)
        g_log->writeLine(text.toLocal8Bit());
    if (type == QtFatalMsg) {
        if (g_log)
            g_log->flush();
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

void nowhere(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void routeMessages(LogFile* log, bool trace) {
    if (!log) {
        qInstallMessageHandler(nullptr);
        g_log = nullptr;
        return;
    }
    g_log = log;
    if (trace) {
        QLoggingCategory::setFilterRules(QStringLiteral("mixport.*=true"));
        qInstallMessageHandler(toLog);
    } else {
        qInstallMessageHandler(nowhere);
    }
}

}  // namespace mixport
