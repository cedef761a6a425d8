// Two folders kept in step over loopback, and a hostile peer's paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Loopback.h"
#include "MBDF.h"
#include "comctrl_CnpMessages.h"

using namespace ComControl;
using namespace ComControl::Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& content)
{
    std::ofstream(p, std::ios::binary) << content;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below a folder, relative, for "nothing else was written".
std::vector<std::string> listing(const fs::path& root)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Refuses to move files into place while `busy` is above zero.
class BusyRenames : public IFileAccessor {
public:
    explicit BusyRenames(IFileAccessor* inner) : inner_(inner) {}
    int busy = 0;
    uint32_t open(uint32_t h, const char* p, uint32_t m) override { return inner_->open(h, p, m); }
    uint32_t close(uint32_t h) override { return inner_->close(h); }
    uint32_t isOpen(uint32_t h) override { return inner_->isOpen(h); }
    uint32_t read(uint32_t h, void* b, uint32_t* c, uint32_t s) override { return inner_->read(h, b, c, s); }
    uint32_t write(uint32_t h, const void* d, uint32_t s, uint32_t* c) override { return inner_->write(h, d, s, c); }
    uint32_t seek(uint32_t h, int32_t o, uint32_t w) override { return inner_->seek(h, o, w); }
    uint32_t tell(uint32_t h, uint32_t* p) override { return inner_->tell(h, p); }
    uint32_t getSize(uint32_t h, const char* p, uint32_t* s) override { return inner_->getSize(h, p, s); }
    uint32_t remove(uint32_t h, const char* p) override { return inner_->remove(h, p); }
    uint32_t copy(uint32_t h, const char* a, const char* b) override { return inner_->copy(h, a, b); }
    uint32_t rename(uint32_t h, const char* from, const char* to) override
    {
        if (busy > 0 && std::strncmp(to, "../", 3) != 0) {
            --busy;
            return 0x80000004;
        }
        return inner_->rename(h, from, to);
    }
    uint32_t isDirectory(uint32_t h, const char* p, uint8_t* f) override { return inner_->isDirectory(h, p, f); }
    uint32_t getHash(uint32_t h, const char* p, uint8_t* b, uint32_t s, uint32_t* l) override
    {
        return inner_->getHash(h, p, b, s, l);
    }
    uint32_t makeDirectory(uint32_t h, const char* p) override { return inner_->makeDirectory(h, p); }
    uint32_t removePath(uint32_t h, const char* p) override { return inner_->removePath(h, p); }
    uint32_t flush(uint32_t h) override { return inner_->flush(h); }

private:
    IFileAccessor* inner_;
};

struct Folders : ::testing::Test {
    void SetUp() override
    {
        std::random_device rd;
        base = fs::temp_directory_path() / ("comctrl-files-" + std::to_string(rd()));
        fs::create_directories(base / "console" / "Snapshot");
        fs::create_directories(base / "engine" / "Snapshot");
        consoleFolder = base / "console" / "Snapshot";
        engineFolder = base / "engine" / "Snapshot";
        ASSERT_EQ(vsock_start(), 0u);
        ASSERT_EQ(consoleAccessor.initialize(2, consoleFolder.c_str(), 256, '/', nullptr), 0u);
        ASSERT_EQ(engineAccessor.initialize(2, engineFolder.c_str(), 256, '/', nullptr), 0u);
        consoleAccessor.setScratchFolder("../_Snapshot/");
        engineAccessor.setScratchFolder("../_Snapshot/");

        listener = std::make_unique<Listener>();
        VCOM::VComSocketAddress local(loopbackAddress());
        ASSERT_EQ(console.open(0, 0, 0, 0, 1, local, &waker, &consoleObserver, 0), 0u);
        ASSERT_EQ(engine.open(0, 0, 0, 0, 1, &engineObserver, 0), 0u);
        ASSERT_EQ(console.setDirectorySynchronizerName(0, "SCN"), 0u);
        ASSERT_EQ(engine.setDirectorySynchronizerName(0, "SCN"), 0u);
        ASSERT_EQ(console.attachDirectory(0, "Snapshot", consoleFolder.c_str(), 1001, 0x61, 0, nullptr, &consoleBusy,
                                          -1),
                  0u);
        ASSERT_EQ(engine.attachDirectory(0, "Snapshot", engineFolder.c_str(), 1001, 0x21, 0, nullptr, &engineAccessor,
                                         -1),
                  0u);
        VCOM::VComSocketAddress remote(loopbackAddress());
        console.connect(remote, listener->port());
        int32_t accepted = -1;
        ASSERT_TRUE(pumpUntil(waker, [&] { return (accepted = listener->takeAccepted()) >= 0; }, 5s, &console));
        ASSERT_EQ(engine.adopt(accepted, listener->peer(), &waker), 0u);
        ASSERT_TRUE(run([&] { return consoleObserver.ups == 1 && engineObserver.ups == 1; }));
    }
    void TearDown() override
    {
        console.disconnect();
        run([&] { return consoleObserver.downs > 0 && engineObserver.downs > 0; });
        listener.reset();
        EXPECT_EQ(vsock_stop(), 0u);
        fs::remove_all(base);
    }

    // Socket events and the one-second ticks, sped up.
    bool run(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        auto tick = std::chrono::steady_clock::now();
        for (;;) {
            console.processSocketEvents();
            engine.processSocketEvents();
            if (done())
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            if (now >= tick) {
                console.periodicHandle(1000);
                engine.periodicHandle(1000);
                tick = now + 50ms;
            }
            waker.waitFor(10ms);
        }
    }

    void associateReceiving()
    {
        ASSERT_EQ(console.startDirectorySync(0, 2), 0u);
        int state = 0;
        ASSERT_TRUE(run([&] { return console.getDirectoryState(&state, 0) == 0 && state == 2; }));
    }

    fs::path base, consoleFolder, engineFolder;
    Waker waker;
    UnitRecorder consoleObserver, engineObserver;
    ComControl::FileAccessor consoleAccessor, engineAccessor;
    BusyRenames consoleBusy{&consoleAccessor};
    std::unique_ptr<Listener> listener;
    ServerUnit console;
    EngineUnit engine;
};

TEST_F(Folders, WalkChangeAndRemoveReachThePeer)
{
    writeFile(engineFolder / "a.SCN", "first scene");
    writeFile(engineFolder / "b.SCN", std::string(5000, 'b'));
    writeFile(engineFolder / "empty.SCN", "");
    associateReceiving();
    ASSERT_TRUE(run([&] {
        return readFile(consoleFolder / "a.SCN") == "first scene" && fs::exists(consoleFolder / "empty.SCN") &&
               readFile(consoleFolder / "b.SCN") == std::string(5000, 'b');
    }));

    writeFile(engineFolder / "a.SCN", "changed scene");
    fs::remove(engineFolder / "b.SCN");
    ASSERT_TRUE(
        run([&] { return readFile(consoleFolder / "a.SCN") == "changed scene" && !fs::exists(consoleFolder / "b.SCN"); }));
    // Nothing but the folder's own files and the empty scratch folder.
    EXPECT_EQ(listing(base / "console"), (std::vector<std::string>{"Snapshot", "Snapshot/a.SCN", "Snapshot/empty.SCN",
                                                                    "_Snapshot"}));
}

TEST_F(Folders, IdenticalFilesAreNotCopied)
{
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    FILECACHE::DummyMBDFObserver quiet;
    for (const fs::path& folder : {consoleFolder, engineFolder}) {
        FILECACHE::MBDF container;
        ASSERT_EQ(container.initialize("Scene", "Halden", 1, id, 16), 0u);
        ASSERT_EQ(container.writeFile((folder / "same.SCN").c_str(), nullptr, &quiet), 0u);
    }
    const auto stamp = fs::last_write_time(consoleFolder / "same.SCN");
    associateReceiving();
    ASSERT_TRUE(run([&] { return !engineObserver.files.empty(); }));
    EXPECT_EQ(engineObserver.files.front(), (std::pair<uint32_t, std::string>{1, "same.SCN"}));
    EXPECT_EQ(fs::last_write_time(consoleFolder / "same.SCN"), stamp);
    EXPECT_TRUE(consoleObserver.files.empty());
}

TEST_F(Folders, AFileThatCannotBeMovedIntoPlaceIsParkedNotLost)
{
    consoleBusy.busy = 2;
    writeFile(engineFolder / "a.SCN", "kept");
    associateReceiving();
    ASSERT_TRUE(run([&] { return readFile(consoleFolder / "a.SCN") == "kept"; }));
    EXPECT_EQ(consoleBusy.busy, 0);
    EXPECT_TRUE(fs::is_empty(base / "console" / "_Snapshot"));
}

TEST_F(Folders, AParkedFileSurvivesAReconnection)
{
    consoleBusy.busy = 1000;
    writeFile(engineFolder / "a.SCN", "kept");
    associateReceiving();
    FileTransferer* t = console.directory(0)->getTransferer(0);
    ASSERT_TRUE(run([&] { return !t->parked().empty(); }));
    console.disconnect();
    ASSERT_TRUE(run([&] { return consoleObserver.downs > 0; }));
    EXPECT_EQ(t->parked().size(), 1u);
    consoleBusy.busy = 0;
    ASSERT_TRUE(run([&] { return readFile(consoleFolder / "a.SCN") == "kept"; }));
}

TEST_F(Folders, PathsThatLeaveTheFolderAreRefused)
{
    writeFile(base / "console" / "victim", "keep me");
    fs::create_directories(consoleFolder / "sub");
    writeFile(consoleFolder / "sub" / "inside", "keep me too");
    const std::vector<std::string> before = listing(base);
    // The engine's end writes what a hostile peer would, straight into its port.
    ESP* port = engine.port();
    auto sendRaw = [&](const std::function<uint32_t(EspWriteBuffer*, uint32_t*)>& build) {
        EspWriteBuffer b;
        uint32_t n = 0;
        ASSERT_EQ(port->prepareWriteBuffer(&b), 0u);
        ASSERT_EQ(build(&b, &n), 0u);
        port->sendFrame(&b, n, "d000");
    };
    const std::string longPath = std::string(300, 'x');
    for (const std::string& path : {std::string("../victim"), std::string("/etc/x"), std::string("C:\\x"),
                                    std::string("a\\..\\..\\b"), longPath, std::string("sub/../../victim")}) {
        sendRaw([&](EspWriteBuffer* b, uint32_t* n) {
            return cnpMakeFileStartSendCmd(b, n, "Snapshot", path.c_str(), 0x21, 4, nullptr, 0);
        });
        sendRaw([&](EspWriteBuffer* b, uint32_t* n) {
            const uint8_t data[4] = {'b', 'a', 'd', '!'};
            return cnpMakeFileSendCmd(b, n, "Snapshot", path.c_str(), 0x21, 0, data, 4, true);
        });
        sendRaw([&](EspWriteBuffer* b, uint32_t* n) {
            return cnpMakeFileRemoveCmd(b, n, "Snapshot", path.c_str(), 0x21);
        });
    }
    // A folder is not removed on a peer's word either.
    sendRaw([&](EspWriteBuffer* b, uint32_t* n) { return cnpMakeFileRemoveCmd(b, n, "Snapshot", "sub", 0x21); });
    run([] { return false; }, 500ms);
    EXPECT_EQ(listing(base), before);
    EXPECT_EQ(readFile(base / "console" / "victim"), "keep me");
}

// A peer cannot write past the size it announced, nor anywhere but where the
// file it sends has got to, even within the size; a folder is associated
// only when this side asks.
TEST_F(Folders, APeerWritesOnlyWhatItAnnouncedAndAssociatesNothingByItself)
{
    writeFile(consoleFolder / "mine.dms", "console data");
    ESP* port = engine.port();
    auto sendRaw = [&](const char* tag, const std::function<uint32_t(EspWriteBuffer*, uint32_t*)>& build) {
        EspWriteBuffer b;
        uint32_t n = 0;
        ASSERT_EQ(port->prepareWriteBuffer(&b), 0u);
        ASSERT_EQ(build(&b, &n), 0u);
        port->sendFrame(&b, n, tag);
    };
    const uint8_t data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // Frames arrive in order: once a file sent as announced has arrived,
    // every block sent before it was dealt with.
    auto sendFile = [&](const char* name, uint32_t announced, const std::vector<std::pair<uint32_t, uint32_t>>& blocks) {
        sendRaw("d000", [&](EspWriteBuffer* b, uint32_t* n) {
            return cnpMakeFileStartSendCmd(b, n, "Snapshot", name, 0x21, announced, nullptr, 0);
        });
        for (size_t i = 0; i < blocks.size(); ++i) {
            const uint32_t offset = blocks[i].first, length = blocks[i].second;
            const bool last = i + 1 == blocks.size();
            sendRaw("d000", [&](EspWriteBuffer* b, uint32_t* n) {
                return cnpMakeFileSendCmd(b, n, "Snapshot", name, 0x21, offset, data + offset % 8, length, last);
            });
        }
    };
    struct Case {
        const char* name;
        uint32_t announced;
        std::vector<std::pair<uint32_t, uint32_t>> blocks; // offset, length
        const char* arrives;                               // null: nothing arrives
    };
    const Case cases[] = {
        {"inorder.dms", 8, {{0, 4}, {4, 4}}, "abcdefgh"},
        {"exact.dms", 4, {{0, 4}}, "abcd"},
        {"ahead.dms", 8, {{4, 4}, {4, 4}}, nullptr},    // out of order, within the size
        {"again.dms", 8, {{0, 4}, {0, 4}}, nullptr},    // a block repeated
        {"pastsize.dms", 7, {{0, 4}, {4, 4}}, nullptr}, // the last block ends one byte past
        {"far.dms", 4, {{100, 4}}, nullptr},
        {"toolong.dms", 4, {{0, 8}}, nullptr},
    };
    for (const Case& c : cases)
        sendFile(c.name, c.announced, c.blocks);
    sendFile("marker.dms", 4, {{0, 4}});
    ASSERT_TRUE(run([&] { return fs::exists(consoleFolder / "marker.dms"); }, 5s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(consoleFolder / c.name), c.arrives != nullptr);
        if (c.arrives)
            EXPECT_EQ(readFile(consoleFolder / c.name), c.arrives);
    }

    // The engine starts a folder association of its own, or asks for the
    // console's folder: nothing is associated and nothing sent.
    sendRaw("DSCN", [&](EspWriteBuffer* b, uint32_t* n) { return cnpMakeDirStartSyncCmd(b, n, "Snapshot", 0x21); });
    sendRaw("DSCN", [&](EspWriteBuffer* b, uint32_t* n) { return cnpMakeDirReqSyncCmd(b, n, "Snapshot", 0x21); });
    run([] { return false; }, 500ms);
    int state = -1;
    ASSERT_EQ(console.getDirectoryState(&state, 0), 0u);
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(fs::exists(engineFolder / "mine.dms"));
}
