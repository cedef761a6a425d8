#pragma once

#include <QString>

namespace mixport {

// The program's log file, "mixportlog.txt" in the temporary folder: created
// or emptied at start and held open until exit. Nothing is written to it.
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

private:
    QString m_path;
    int m_fd = -1;
};

}  // namespace mixport
