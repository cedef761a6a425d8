// Root lists and roots built over other roots: copy and attach modes,
// subtree memory information and memory images.
#include <cstdlib>
#include <cstring>

#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

TEST(TreeRoots, RootListIds)
{
    Result r = 1;
    RootList list(&r);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(list.addRoot("ABCDEFGHIJKLMNOPQRSTUVWX", "F", 0, 0, 0), kErrArgument);
    EXPECT_EQ(list.addRoot("", "F", 0, 0, 0), kErrArgument);
    ASSERT_EQ(list.addRoot("ABCDEFGHIJKLMNOPQRSTUVW", "F", 0, 0, 0), 0u);
    ASSERT_EQ(list.addRoot("Second", "G", 0, 0, 0), 0u);
    EXPECT_EQ(list.addRoot("Second", "H", 0, 0, 0), kErrExists);
    EXPECT_EQ(list.getCount(), 2u);
    EXPECT_EQ(list.findOrFirst(nullptr), list.getRoot(0));
    char id[24];
    EXPECT_EQ(list.getRootId(id, 1), 0u);
    EXPECT_STREQ(id, "Second");
    EXPECT_EQ(list.getRootId(id, 2), kErrNotFound);
    EXPECT_EQ(list.find("Secon"), nullptr);
    EXPECT_EQ(list.removeRoot("Nobody"), 0u);
    EXPECT_EQ(list.removeRoot("Second"), 0u);
    EXPECT_EQ(list.getCount(), 1u);
}

TEST(TreeRoots, CopyModeSharesTheLayoutWithValuesOfItsOwn)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    set(*l.root, "Scene", {}, OVariant(33));
    RootMemoryInfo info;
    ASSERT_EQ(l.root->getMemoryInfo(&info), 0u);
    ASSERT_EQ(l.list->addRootSharing("Preview", info), 0u);
    Root& copy = *l.list->find("Preview");
    EXPECT_EQ(copy.getRootState(), kRootLaidOut);
    ASSERT_EQ(copy.endDefinition(true), 0u);
    EXPECT_EQ(getInt(copy, "Scene"), 0);  // fresh, zero-filled memory
    set(copy, "Scene", {}, OVariant(44));
    EXPECT_EQ(getInt(*l.root, "Scene"), 33);
    // The same layout: exports move between the two byte for byte.
    std::vector<uint8_t> data = exportAll(*l.root);
    EXPECT_EQ(copy.isSameLayout(data.data(), static_cast<uint32_t>(data.size())), 1u);
    EXPECT_EQ(copy.importDataById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, nullptr, nullptr, 0,
                                  1, 0, {}, nullptr),
              0x100u);
    EXPECT_EQ(dataOf(copy), dataOf(*l.root));
    // The shared layout outlives the root it came from.
    l.list->removeRoot("Mixing");
    info = RootMemoryInfo{};
    EXPECT_EQ(getInt(copy, "InputChannel/Level", {2}), -9600);
    EXPECT_STREQ(get(copy, "Title", {}).getString(), "Untitled");
    // Information without sizes is refused.
    RootMemoryInfo empty;
    EXPECT_EQ(l.list->addRootSharing("Bad", empty), kErrArgument);
    EXPECT_EQ(l.list->find("Bad"), nullptr);
}

TEST(TreeRoots, AttachModes)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    RootMemoryInfo info;
    ASSERT_EQ(l.root->getMemoryInfo(&info), 0u);
    // Mode 1: the values, task table and writer bytes are borrowed.
    ASSERT_EQ(l.list->addRootAttached("Shared", info, 0x1, false), 0u);
    Root& shared = *l.list->find("Shared");
    ASSERT_EQ(shared.endDefinition(false), 0u);
    set(shared, "Scene", {}, OVariant(8), 5);
    EXPECT_EQ(getInt(*l.root, "Scene"), 8);
    uint8_t writer = 0;
    OVariant v;
    auto scene = ids(*l.root, "Scene");
    uint32_t none[1] = {};
    l.root->getPrmById(&v, &writer, scene.data(), none, 1, false, 0);
    EXPECT_EQ(writer, 5);
    EXPECT_TRUE(shared.getFlags() & kRootDataBorrowed);
    // Mode 0: only the layout is borrowed.
    ASSERT_EQ(l.list->addRootAttached("Own", info, 0, false), 0u);
    Root& own = *l.list->find("Own");
    ASSERT_EQ(own.endDefinition(false), 0u);
    EXPECT_EQ(getInt(own, "Scene"), 0);
    // Removing the attached roots leaves the original intact.
    l.list->removeRoot("Shared");
    l.list->removeRoot("Own");
    EXPECT_EQ(getInt(*l.root, "Scene"), 8);
}

TEST(TreeRoots, ARootStillBorrowedFromIsNotRemoved)
{
    // Mode bits and what an attached root takes from the owner besides the
    // layout: a borrower keeps the owner; a root with memories of its own
    // does not.
    const struct {
        uint32_t mode;
        bool borrows;  // data memory, task table, writer bytes or plug-in table
    } cases[] = {
        {0x0, true},   // the link plug-in table
        {0x1, true},   // values, task table, writer bytes and plug-in table
        {0x4, true},   // the values
        {0x2, false},  // nothing but the layout
    };
    for (const auto& c : cases) {
        Loaded l = loadFixture("mixing.xml");
        ASSERT_TRUE(l.root);
        set(*l.root, "Scene", {}, OVariant(7));
        RootMemoryInfo info;
        ASSERT_EQ(l.root->getMemoryInfo(&info), 0u);
        ASSERT_EQ(l.list->addRootAttached("Attached", info, c.mode, false), 0u);
        Root& attached = *l.list->find("Attached");
        ASSERT_EQ(attached.endDefinition(false), 0u);
        EXPECT_EQ(l.list->removeRoot("Mixing"), c.borrows ? kErrState : kOk) << c.mode;
        EXPECT_EQ(l.list->find("Mixing") != nullptr, c.borrows) << c.mode;
        // The attached root works on, over memory that is still there.
        EXPECT_EQ(set(attached, "Scene", {}, OVariant(9)), kFlagChanged) << c.mode;
        EXPECT_EQ(getInt(attached, "Scene"), 9) << c.mode;
        ILinkPlugin* plugin = nullptr;
        const auto channel = ids(attached, "InputChannel");
        EXPECT_EQ(attached.getLinkPluginById(&plugin, channel.data(), 1), kOk) << c.mode;
        EXPECT_EQ(plugin, nullptr) << c.mode;
        // Once the borrower is gone, the owner goes too.
        EXPECT_EQ(l.list->removeRoot("Attached"), kOk) << c.mode;
        EXPECT_EQ(l.list->removeRoot("Mixing"), kOk) << c.mode;
        EXPECT_EQ(l.list->getCount(), 0u) << c.mode;
    }
    // A record of the memory kept by a caller borrows nothing, and a copy
    // (layout shared, memories of its own) does not hold the owner either.
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    RootMemoryInfo info;
    ASSERT_EQ(l.root->getMemoryInfo(&info), 0u);
    ASSERT_EQ(l.list->addRootSharing("Copy", info), 0u);
    EXPECT_EQ(l.list->removeRoot("Mixing"), kOk);
}

TEST(TreeRoots, AttachedRootsStartFromClearedMemory)
{
    // An allocator of the caller's that hands out memory full of old bytes.
    struct DirtyHeap : IMemAllocator {
        void* allocate(size_t bytes) override
        {
            void* p = std::malloc(bytes);
            if (p)
                std::memset(p, 0xA5, bytes);
            return p;
        }
        void release(void* address) override { std::free(address); }
    } heap;
    Result r = 0;
    RootList list(&r, &heap, &heap, &heap);
    RootListDefinitionTarget target(list);
    const std::string xml = readFixture("mixing.xml");
    ASSERT_EQ(mms_loadDefinitionXmlText(&target, nullptr, 0, "Mixing", 6, xml.c_str(),
                                        static_cast<uint32_t>(xml.size()), kFinishReady, kSymbols, 2, nullptr),
              0u);
    RootMemoryInfo info;
    ASSERT_EQ(list.find("Mixing")->getMemoryInfo(&info), 0u);
    for (uint32_t mode : {0u, 4u}) {
        const char* id = mode ? "Values" : "Fresh";
        ASSERT_EQ(list.addRootAttached(id, info, mode, false), 0u);
        Root& root = *list.find(id);
        ASSERT_EQ(root.endDefinition(false), 0u);
        if (!mode)
            EXPECT_EQ(dataOf(root), std::vector<uint8_t>(root.dataSize(), 0)) << mode;
        auto scene = ids(root, "Scene");
        uint32_t none[1] = {};
        OVariant v;
        uint8_t writer = 0xFF;
        ASSERT_EQ(root.getPrmById(&v, &writer, scene.data(), none, 1, false, 0), 0u);
        EXPECT_EQ(writer, 0) << mode;
    }
    list.removeAll();
}

TEST(TreeRoots, SubtreeMemoryInformationBuildsARootOverACollection)
{
    Loaded l = loadFixture("mixing.xml");
    ASSERT_TRUE(l.root);
    auto bank = ids(*l.root, "InputChannel/PEQ/Bank");
    RootMemoryInfo info;
    ASSERT_EQ(l.root->getMemoryInfoById(&info, bank.data(), 3), 0u);
    EXPECT_EQ(info.dataMemory, nullptr);
    ASSERT_EQ(l.list->addRootSharing("Band", info), 0u);
    Root& band = *l.list->find("Band");
    ASSERT_EQ(band.endDefinition(true), 0u);
    // Fresh values are zero; a stored value below the minimum reads as the default.
    EXPECT_EQ(getInt(band, "Detail/Q", {0, 0}), 0);
    EXPECT_EQ(getInt(band, "Freq"), 1000);
    EXPECT_EQ(band.setDefaultPrmsById(nullptr, 0, true, 1, {}), 0x100u);
    EXPECT_EQ(getInt(band, "Detail/Q", {0, 0}), 7);
    EXPECT_EQ(set(band, "Detail/Q", {0, 0}, OVariant(-2)), 0x100u);
    uint32_t count = 0;
    ASSERT_EQ(band.getElementCount(&count), 0u);
    EXPECT_EQ(count, 3u);
    // An export of one Bank element imports into the new root structurally.
    set(*l.root, "InputChannel/PEQ/Bank/Freq", {4, 0, 2}, OVariant(2500));
    uint32_t idx[3] = {4, 0, 2};
    uint32_t size = 0;
    ASSERT_EQ(l.root->getExportDataSizeFast(&size, bank.data(), 3, false), 0u);
    std::vector<uint8_t> data(size);
    ASSERT_EQ(l.root->exportDataFast(data.data(), size, &size, bank.data(), idx, 3, false, kOrderHost, false, false, 0),
              0u);
    EXPECT_EQ(band.isSameLayout(data.data(), size), 1u);
    EXPECT_EQ(band.importDataById(data.data(), size, nullptr, 0, nullptr, nullptr, 0, 1, 0, {}, nullptr), 0x100u);
    EXPECT_EQ(getInt(band, "Freq"), 2500);
    EXPECT_EQ(getInt(band, "Detail/Q", {0, 0}), 7);
    auto level = ids(*l.root, "InputChannel/Level");
    EXPECT_EQ(l.root->getMemoryInfoById(&info, level.data(), 2), kErrNotFound);
}

TEST(TreeRoots, MemoryImages)
{
    Loaded a = loadFixture("mixing.xml");
    Loaded b = loadFixture("mixing.xml");
    Loaded other = loadFixture("mixing-v2.xml");
    ASSERT_TRUE(a.root && b.root && other.root);
    set(*a.root, "InputChannel/Trim", {3}, OVariant(9), 4);
    RootMemoryInfo info;
    ASSERT_EQ(a.root->getMemoryInfo(&info), 0u);
    ASSERT_EQ(b.root->registerTask(0, 2, 1, 0, 0), 0u);
    ASSERT_EQ(b.root->loadMemoryImage(info, kImageWithChanges | kImageWriterBytes, 0, nullptr), 0u);
    EXPECT_EQ(dataOf(*b.root), dataOf(*a.root));
    uint32_t i[5], x[5], levels = 0;
    ASSERT_EQ(b.root->getNextChangedPrmById(i, x, &levels, true, 5, true, 2, nullptr, nullptr), 0u);
    EXPECT_EQ(x[0], 3u);
    EXPECT_EQ(b.root->getNextChangedPrmById(i, x, &levels, false, 5, true, 2, nullptr, nullptr), kErrNoEntry);
    // Another layout is refused.
    EXPECT_EQ(other.root->loadMemoryImage(info, 0, 0, nullptr), kErrArgument);
}
