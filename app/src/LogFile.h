#pragma once

#include <QString>

#include <mutex>
#include <string>

namespace mixport {

// The program's log file, "mixportlog.txt" in the temporary folder: created
// or emptied at start and held open until exit. It receives the conversion
// trace when the user asks for one, and nothing otherwise.
class LogFile {
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens and empties the file. The temporary folder may be shared with
    // other users, so a symbolic link or a file that is not our own regular
    // file is left alone rather than followed or emptied.
    bool open();
    void close();

    QString path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }

    // Appends one line; safe from any thread. Lines are kept in a buffer and
    // written in blocks, and whatever is left when the file closes.
    void writeLine(const QByteArray& line);
    void flush();

private:
    void flushLocked();

    QString m_path;
    int m_fd = -1;
    std::mutex m_mutex;
    std::string m_buffer;
};

// The environment variable that asks for a trace: MIXPORT_TRACE=1.
inline constexpr char kTraceVariable[] = "MIXPORT_TRACE";
// True when the user asked for a trace.
bool traceRequested();

// Routes the program's messages: with a trace asked for, every message (the
// engine's and the models' trace lines among them) goes to `log` and the
// trace categories are switched on; otherwise nothing is written anywhere,
// neither to the log nor to the standard streams (a fatal message still
// reaches standard error). `log` must outlive the routing; null ends it.
void routeMessages(LogFile* log, bool trace);

}  // namespace mixport
