// The console's library lists: a recall handed to device control is in
// flight until it completes, the list is refreshed or 20 s of polling pass;
// stores wait for it; only one request waits in the mailbox. Attached to the
// console's fields, entries are preset files; a list of a kind without a
// list of its own keeps nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "ConsoleLibraryLists.h"
#include "DevCtrlAdvancedTask.h"
#include "FieldImpl.h"
#include "MixConsoleErrorPool.h"
#include "contents/ParameterSetTables.h"
#include "librarylist/LibraryList.h"
#include "oswrap.h"

using namespace DeviceControl;

namespace {

// The decorator's lock is a kernel semaphore.
struct OswrapUp {
    OswrapUp() { oswrap_init(); }
};

// The project's folders, as the build gives them: a test may run from any
// folder and be compiled under any path.
const std::filesystem::path kRoot = MIXPORT_SOURCE_DIR;

std::unique_ptr<MMS::Field> loadField(const std::filesystem::path& folder, const char* file, const char* function)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    const std::string dir = folder.string();
    const uint32_t n = uint32_t(std::strlen(function)) + 1;
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(field.get(), function, n, function, n, dir.c_str(),
                                                      uint32_t(dir.size() + 1), file, uint32_t(std::strlen(file) + 1),
                                                      MMS::kFinishReady, symbols, 2)))
        << file;
    return field;
}

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    const std::string path = (kRoot / "models/kx40/data/descriptors").string();
    if (path.size() + 1 > size)
        return 0x80000000u;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    return 0;
}

class Console : public MMSFUNC::FieldCollection {
public:
    MMS::IField* getField(uint32_t n) override
    {
        return n == 0 ? mixing.get() : n == 13 ? names.get() : nullptr;
    }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    std::unique_ptr<MMS::Field> mixing = loadField(kRoot / "models/kx40/data/descriptors", "Mixing.xml", "Mixing");
    std::unique_ptr<MMS::Field> names =
        loadField(kRoot / "solano/tech/MMSFunc/librarylist/tests/data", "preset-list-small.xml", "PresetList");
};

int32_t gainOf(MMS::IField& mixing, uint32_t channel)
{
    const uint32_t idx[5] = {channel, 0, 0, 1, 0};
    OVariant v;
    mixing.getPrm(&v, nullptr, nullptr, "InputChannel/PEQ/Bank/Band/Gain", 31, idx, 5, false, 0);
    return int32_t(v.getInteger());
}

void setGain(MMS::IField& mixing, uint32_t channel, int32_t gain)
{
    const uint32_t idx[5] = {channel, 0, 0, 1, 0};
    mixing.setPrm(OVariant(gain), nullptr, "InputChannel/PEQ/Bank/Band/Gain", 31, idx, 5, false, 0, 0, 0, nullptr);
}

std::map<std::string, OVariant> eqPlaceholders(uint32_t channel)
{
    std::map<std::string, OVariant> map;
    MMSFUNC::setChannelPlaceholder(&map, channel);
    MMSFUNC::setPlaceholder(&map, "#BankNo", "0");
    MMSFUNC::setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    MMSFUNC::setPlaceholder(&map, "#AllBand", "4");
    return map;
}

std::filesystem::path presetRoot(const char* name)
{
    return std::filesystem::temp_directory_path() /
           ("mixport-devctrl-" + std::string(name) + "-" + std::to_string(::getpid()));
}

// An input EQ list over the console's fields with entries 1 and 2.
struct Lists : ::testing::Test {
    void SetUp() override
    {
        std::filesystem::remove_all(root);
        LibraryRecallMailbox::getInstance().reset();
        LibraryRecallMailbox::getInstance().start();
        ASSERT_EQ(inner.attach(&console, root.string().c_str(), &infoFactory, nullptr), 0u);
        ASSERT_EQ(inner.store("1", "InputChannel", "Lead vocal", eqPlaceholders(0), "", ""), 0u);
        ASSERT_EQ(inner.store("2", "InputChannel", "Kick", eqPlaceholders(1), "", ""), 0u);
    }
    void TearDown() override
    {
        LibraryRecallMailbox::getInstance().reset();
        std::filesystem::remove_all(root);
    }
    MMSFUNC::ListItemHandle item(const char* number)
    {
        MMSFUNC::ListItemHandle h;
        list.findItem(&h, number);
        return h;
    }
    uint32_t recall(const char* number)
    {
        MMSFUNC::DataHash hash;
        return list.recall(item(number), "InputChannel", eqPlaceholders(5), "", 0, 0, &hash, nullptr);
    }
    OswrapUp up;
    const std::filesystem::path root = presetRoot("lists");
    Console console;
    MMSFUNC::FieldFactory infoFactory{"PresetInfo", "mms_PresetInfo.xml", descriptorFolder};
    MMSFUNC::RecursiveMutex mutex{"LIBTEST"};
    LibraryListForNimbusConsole inner{0, "INPUT  EQ LIBRARY"};
    LibraryListForNimbusConsoleWithCommunicator list{&inner, &mutex};
};

} // namespace

TEST_F(Lists, ARecallInFlightHoldsStoresUntilItCompletes)
{
    ASSERT_EQ(recall("1"), 0u);
    EXPECT_TRUE(list.isPendingRecall("1"));
    EXPECT_EQ(list.store("3", "InputChannel", "New", eqPlaceholders(0), "", ""), 0x80000006u);
    // Device control takes the request and carries it out on the list.
    LibraryRecallRequest taken;
    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);
    EXPECT_EQ(taken.libraryKind, 0);
    EXPECT_EQ(taken.number, "1");
    EXPECT_STREQ(taken.placeholders.at("#Ch").getString(), "5");
    MMSFUNC::DataHash digest = taken.digest;
    EXPECT_FALSE(inner.recall(item("1"), taken.name.c_str(), taken.placeholders, "", 0, 0, &digest, nullptr) &
                 0x80000000u);
    EXPECT_FALSE(list.isPendingRecall("1"));
    EXPECT_EQ(list.store("3", "InputChannel", "New", eqPlaceholders(0), "", ""), 0u);
}

TEST_F(Lists, ASecondRequestBeforeTheFirstIsTakenIsRefusedAndTheFirstStaysInFlight)
{
    ASSERT_EQ(recall("1"), 0u);
    EXPECT_EQ(recall("2"), 0x80000000u);
    EXPECT_TRUE(list.isPendingRecall("1"));
    EXPECT_FALSE(list.isPendingRecall("2"));
    LibraryRecallRequest taken;
    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);
    EXPECT_EQ(taken.number, "1");
    EXPECT_NE(LibraryRecallMailbox::getInstance().take(&taken), 0u);
}

TEST_F(Lists, ARefreshOrTwentySecondsOfPollingEndTheRecall)
{
    ASSERT_EQ(recall("1"), 0u);
    EXPECT_EQ(list.refresh(), 0u);
    EXPECT_FALSE(list.isPendingRecall("1"));

    LibraryRecallMailbox::getInstance().reset();
    LibraryRecallMailbox::getInstance().start();
    ASSERT_EQ(recall("2"), 0u);
    for (int tick = 0; tick < 20; ++tick)
        list.checkModificationAfter(1000);
    EXPECT_TRUE(list.isPendingRecall("2"));  // exactly 20000 ms: not yet
    list.checkModificationAfter(1000);
    EXPECT_FALSE(list.isPendingRecall("2"));
    EXPECT_EQ(inner.waitedMs(), 0u);
}

// Attached to the console's fields, the list keeps real preset files: a
// recall handed through the mailbox lands on the asked channel, and one
// made with the digest of an older version of the entry recalls nothing.
TEST(AttachedLists, StoredEntriesAreFilesAndRecallThroughTheMailbox)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("mixport-devctrl-presets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    OswrapUp up;
    Console console;
    MMSFUNC::FieldFactory infoFactory("PresetInfo", "mms_PresetInfo.xml", descriptorFolder);
    MMSFUNC::RecursiveMutex mutex{"LIBTEST"};
    LibraryListForNimbusConsole inner{0, "INPUT  EQ LIBRARY"};
    LibraryListForNimbusConsoleWithCommunicator list{&inner, &mutex};
    ASSERT_EQ(inner.attach(&console, root.string().c_str(), &infoFactory, nullptr), 0u);
    EXPECT_EQ(inner.attach(&console, root.string().c_str(), &infoFactory, nullptr), 0x80000000u);
    // A kind without a list of its own stays unattached and keeps nothing.
    LibraryListForNimbusConsole noList{4, "INPUT DELAY LIBRARY"};
    EXPECT_EQ(noList.attach(&console, root.string().c_str(), &infoFactory, nullptr), 0x80000000u);
    EXPECT_EQ(noList.store("1", "InputChannel", "Delay", {}, "", ""), 0x80000000u);
    MMSFUNC::ListItemHandle none;
    EXPECT_EQ(noList.findItem(&none, "1"), 0x80000001u);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(noList.getStoredItemCount(), 0u);

    std::map<std::string, OVariant> from0, onto5;
    MMSFUNC::setChannelPlaceholder(&from0, 0);
    MMSFUNC::setChannelPlaceholder(&onto5, 5);
    for (auto* map : {&from0, &onto5}) {
        MMSFUNC::setPlaceholder(map, "#BankNo", "0");
        MMSFUNC::setPlaceholder(map, "#_BankNoForOn", "INVALID");
        MMSFUNC::setPlaceholder(map, "#AllBand", "4");
    }
    setGain(*console.mixing, 0, -250);
    ASSERT_EQ(list.store("3", "InputChannel", "Vocal", from0, "", ""), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "EQInput"), {}), 1);

    LibraryRecallMailbox::getInstance().reset();
    LibraryRecallMailbox::getInstance().start();
    MMSFUNC::ListItemHandle handle;
    ASSERT_EQ(list.findItem(&handle, "3"), 0u);
    MMSFUNC::DataHash unused;
    ASSERT_EQ(list.recall(handle, "InputChannel", onto5, "", 0, 0, &unused, nullptr), 0u);
    EXPECT_TRUE(list.isPendingRecall("3"));
    LibraryRecallRequest taken;
    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);

    // The entry changes before the request is carried out: nothing recalled.
    setGain(*console.mixing, 0, 130);
    ASSERT_EQ(list.store("3", "InputChannel", "Vocal", from0, "", ""), 0x80000006u);  // still in flight
    ASSERT_EQ(inner.clearPendingRecall(), 0u);
    ASSERT_EQ(list.store("3", "InputChannel", "Vocal 2", from0, "", ""), 0u);
    ASSERT_EQ(list.recall(handle, "InputChannel", onto5, "", 0, 0, &unused, nullptr), 0u);
    MMSFUNC::DataHash stale = taken.digest;
    EXPECT_EQ(inner.recall(handle, taken.name.c_str(), taken.placeholders, "", 0, 0, &stale, nullptr), 6u);
    EXPECT_EQ(gainOf(*console.mixing, 5), 0);

    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);
    MMSFUNC::DataHash current = taken.digest;
    EXPECT_EQ(inner.recall(handle, taken.name.c_str(), taken.placeholders, "", 0, 0, &current, nullptr), 0u);
    EXPECT_EQ(gainOf(*console.mixing, 5), 130);
    EXPECT_FALSE(list.isPendingRecall("3"));
    LibraryRecallMailbox::getInstance().reset();
    std::filesystem::remove_all(root);
}
