// The console software's system log: the queue through which every task
// reports a notable event (eventBuf_putLog), and the log analyzer that
// merges, counts, reads, copies, backs up and erases the log files the
// console's units keep in the working folder's "Systemlog" folder.
//
// Nothing in this program writes the queued entries to log files (the
// console's writer task has no body here): the queue keeps the latest 99
// entries, dropping the oldest when a new one comes, and hands each entry to
// the program's log sink as it is queued, so that a trace carries it.
#pragma once

#include <cstdint>

constexpr uint32_t SYSTEMLOG_SLOTS = 100;
constexpr uint32_t SYSTEMLOG_TEXT_SIZE = 80;
constexpr uint32_t SYSTEMLOG_LINE_SIZE = 128;

// Levels: 0 FATAL, 1 WARNING, 2 CAUTION, 3 SYSINFO, 4 INTERNAL; 5 has no name.
struct SystemLogEntry {
    int32_t level;
    uint32_t code;
    char text[SYSTEMLOG_TEXT_SIZE];
};

// 0x80000003 for a level outside 0..5 or a code of 80 or more (nothing is
// queued). The text is formatted into at most 78 characters; characters
// that are not printable and "|" become spaces.
uint32_t eventBuf_putLog(int32_t level, uint32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Takes the oldest waiting entry (0), or 0x8000000C when none waits.
uint32_t eventBuf_takeLog(SystemLogEntry* entry);
uint32_t eventBuf_getWaitingCount();
// Copies up to capacity of the waiting entries, oldest first, and leaves
// them waiting; answers how many were copied.
uint32_t eventBuf_copyWaiting(SystemLogEntry* entries, uint32_t capacity);
// Entries dropped to make room since the last reset.
uint32_t eventBuf_getDroppedCount();
void eventBuf_reset();

// The 32-byte stamp of a log line: bytes 0-4, the fourteen date and time
// digits, bytes 68-73 and seven spaces.
uint32_t systemlog_makeLineStamp(const uint8_t* line, uint8_t* stamp);
// The packed time of a line (two-digit year in bits 25-31 ... seconds / 2 in
// bits 0-4); false when a digit is missing or a field out of range.
bool systemlog_packedTime(const uint8_t* line, uint32_t* packed);

class LogAnalyzer {
public:
    // Merges the "user" and "dvlp" logs of the three sources and refreshes
    // the counts: 1 when neither changed since the last merge, else 0 or a
    // merge's failure (top bit cleared when earlier counts stay valid).
    static int update();
    // Bits 0-4: levels 0-4 of the surface; bits 16-20 the same of both engines.
    static uint32_t getEventNum(uint32_t levelBits, uint32_t* count);
    // Lines of the merged "user" file of the selected levels, 128 bytes each.
    static uint32_t getEventText(uint32_t levelBits, uint32_t index, uint32_t count, uint8_t* texts);
    static uint32_t copyLogFilesWithPath(const char* path, bool copyLogs, bool copyDumps);
    // Backs the logs up, then erases them (the panel's log is kept).
    static uint32_t deleteLogFiles();
    // The same as a callback without result.
    static void deleteLogFilesCallback();
    // Counts invalid, remembered files forgotten (tests).
    static void reset();
};
