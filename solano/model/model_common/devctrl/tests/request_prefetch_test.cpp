// The show-file request's payload, and the prefetch's waiting list and
// candidate numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "DevCtrlAdvancedTask.h"
#include "DevCtrlConsoleTask.h"
#include "FileRequest.h"

using DeviceControl::FileRequestFields;

namespace {

FileRequestFields fields(std::string folder, std::string name)
{
    FileRequestFields f;
    f.load = true;
    f.folder = std::move(folder);
    f.name = std::move(name);
    f.comment = "night two";
    f.requester = 12;
    return f;
}

} // namespace

TEST(FileRequest, RoundTripsAndTheLongestPathThatFits)
{
    uint8_t payload[520];
    const FileRequestFields sent = fields("/home/show/files", "tour.KX40ALL");
    ASSERT_EQ(DeviceControl::buildFileRequest(payload, sent), 0u);
    FileRequestFields got;
    ASSERT_TRUE(DeviceControl::parseFileRequest(payload, &got));
    EXPECT_EQ(got.folder, sent.folder);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.comment, sent.comment);
    EXPECT_TRUE(got.load);
    EXPECT_EQ(got.requester, 12);

    // Folder, its terminator and the name end at byte 477, the name's
    // terminator at 478; one character more does not fit.
    const std::string folder(400, 'f');
    const std::string name(65, 'n');
    ASSERT_EQ(DeviceControl::buildFileRequest(payload, fields(folder, name)), 0u);
    ASSERT_TRUE(DeviceControl::parseFileRequest(payload, &got));
    EXPECT_EQ(got.name, name);
    EXPECT_EQ(DeviceControl::buildFileRequest(payload, fields(folder, name + "x")), 0x80000002u);
    FileRequestFields longComment = sent;
    longComment.comment = std::string(33, 'c');
    EXPECT_EQ(DeviceControl::buildFileRequest(payload, longComment), 0x80000002u);
}

TEST(FileRequest, MalformedPayloadsAndNamesThatLeaveTheirFolderAreRefused)
{
    uint8_t good[520];
    ASSERT_EQ(DeviceControl::buildFileRequest(good, fields("/shows", "a.KX40ALL")), 0u);
    const struct {
        const char* what;
        void (*spoil)(uint8_t*);
    } cases[] = {
        {"no folder", [](uint8_t* p) { p[12] = 0; }},
        {"name offset 0", [](uint8_t* p) { std::memset(p + 480, 0, 4); }},
        {"name offset 467", [](uint8_t* p) { p[480] = 467 & 0xFF; p[481] = 467 >> 8; }},
        {"no name", [](uint8_t* p) { p[12 + 7] = 0; }},
        {"path runs past 478", [](uint8_t* p) { p[478] = 'x'; }},
        {"name with a slash", [](uint8_t* p) { std::memcpy(p + 19, "../x", 5); }},
        {"name ..", [](uint8_t* p) { std::memcpy(p + 19, "..", 3); }},
    };
    for (const auto& c : cases) {
        uint8_t payload[520];
        std::memcpy(payload, good, sizeof payload);
        c.spoil(payload);
        FileRequestFields got;
        EXPECT_FALSE(DeviceControl::parseFileRequest(payload, &got)) << c.what;
    }
    EXPECT_EQ(DeviceControl::buildFileRequest(good, fields("", "a")), 0x80000002u);
    EXPECT_EQ(DeviceControl::buildFileRequest(good, fields("/shows", "")), 0x80000002u);
}

// The name offset's bounds: the name starts 1 to 466 bytes after the
// folder's first byte; at 466 it would stand on byte 478, which ends the
// path, so 465 is the last that can hold a name.
TEST(FileRequest, NameOffsetsFromTheFirstToThePastTheLast)
{
    const struct {
        uint32_t offset;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {2, true}, {465, true}, {466, false}, {467, false}, {0x10001, false}};
    for (const auto& c : cases) {
        uint8_t payload[520] = {};
        payload[0] = 1;
        const uint32_t nameAt = 12 + (c.offset < 500 ? c.offset : 0);
        for (uint32_t i = 12; i < nameAt && i < DeviceControl::kFilePathEnd; ++i)
            payload[i] = 'f';
        if (nameAt < DeviceControl::kFilePathEnd)
            payload[nameAt] = 'n';
        for (int i = 0; i < 4; ++i)
            payload[480 + i] = uint8_t(c.offset >> (8 * i));
        FileRequestFields got;
        EXPECT_EQ(DeviceControl::parseFileRequest(payload, &got), c.accepted) << c.offset;
        if (c.accepted) {
            EXPECT_EQ(got.folder, std::string(c.offset, 'f')) << c.offset;
            EXPECT_EQ(got.name, "n") << c.offset;
        }
    }
}

// --- prefetch --------------------------------------------------------------------------

using WaitingList = DeviceControl::DevCtrlAdvancedTask::PrefetchWaitingList;

TEST(Prefetch, CandidateNumbersAreCompactedWithoutGapsOrRepeats)
{
    char buffer[5 * 8] = {};
    const char* numbers[] = {"1.00", "", "2.00", "1.00", "3.50"};
    for (int i = 0; i < 5; ++i)
        std::strncpy(buffer + i * 8, numbers[i], 7);
    EXPECT_EQ(DeviceControl::DevCtrlAdvancedTask::compactSceneNumbers(8, buffer, 5), 3u);
    EXPECT_STREQ(buffer, "1.00");
    EXPECT_STREQ(buffer + 8, "2.00");
    EXPECT_STREQ(buffer + 16, "3.50");
}

TEST(Prefetch, AKindBeyondItsQuotaEvictsItsOldestNumber)
{
    WaitingList list;
    char evicted[8] = {};
    int32_t evictedKind = -1;
    EXPECT_EQ(list.add("1.00", 0, false, evicted, &evictedKind), 1u);  // was empty
    for (const char* n : {"2.00", "3.00", "4.00"})
        EXPECT_EQ(list.add(n, 0, false, evicted, &evictedKind), 0u);
    EXPECT_EQ(evictedKind, -1);
    EXPECT_EQ(list.add("5.00", 0, false, evicted, &evictedKind), 0u);
    EXPECT_EQ(evictedKind, 0);
    EXPECT_STREQ(evicted, "1.00");
    EXPECT_EQ(list.size(), 4u);
    // The same number again moves, it does not count twice.
    EXPECT_EQ(list.add("3.00", 0, false, evicted, &evictedKind), 0u);
    EXPECT_EQ(evictedKind, -1);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_STREQ(list.entries().back().number, "3.00");
    // Kinds 1 and 2 have their own quotas (5 and 4); stock fills the rest up to 13.
    for (const char* n : {"10.00", "11.00", "12.00", "13.00", "14.00"})
        list.add(n, 1, false, evicted, &evictedKind);
    for (const char* n : {"20.00", "21.00", "22.00", "23.00"})
        list.add(n, 2, false, evicted, &evictedKind);
    EXPECT_EQ(list.size(), 13u);
    EXPECT_EQ(list.add("30.00", 3, false, evicted, &evictedKind), 0x80000007u);  // no stock to make room with
    EXPECT_EQ(list.removeKind(1), 5u);
    EXPECT_EQ(list.add("30.00", 3, false, evicted, &evictedKind), 0u);
    const DeviceControl::DevCtrlAdvancedTask::PrefetchEntry next = list.popFront();
    EXPECT_STREQ(next.number, "2.00");
}

// A prefetch the kernel never took reports nothing: it must not stay current,
// or the next recall of that scene would wait for it in vain.
TEST(Prefetch, AStartTheKernelRefusesLeavesNoPrefetchRunning)
{
    DeviceControl::DevCtrlConsoleTask task;  // no mailboxes: every send is refused
    EXPECT_EQ(task.queueCandidate("4.00", false, 0), 1u);
    EXPECT_EQ(task.currentPrefetch().state, 0);
    EXPECT_STREQ(task.currentPrefetch().number, "");
    // The refused number was taken from the queue; the next one may start.
    EXPECT_EQ(task.waitingList().size(), 0u);
    EXPECT_EQ(task.startNextPrefetch(), 0x80000006u);

    // Only answers that say the request never arrived end it; a request left
    // without an answer may still run.
    for (uint32_t refused : {0x80000001u, 0x80000002u, 0x80000003u, 0x80000004u, 0x80000009u, 0x8000000Du})
        EXPECT_TRUE(DeviceControl::DevCtrlAdvancedTask::prefetchNeverStarted(refused)) << std::hex << refused;
    for (uint32_t pending : {0u, 0x80000007u, 0x80000008u})
        EXPECT_FALSE(DeviceControl::DevCtrlAdvancedTask::prefetchNeverStarted(pending)) << std::hex << pending;
}
