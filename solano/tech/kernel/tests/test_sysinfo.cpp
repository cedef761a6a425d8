// System information: the root from its records, accessors, the process-wide
// shortcuts, error mapping and the system-interface table of the kernel.
#include <gtest/gtest.h>

#include <cstring>

#include "krnl.h"
#include "krnl_services.h"
#include "sysinfo.h"

namespace {

struct ProcessSysInfo : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(krnl_createSysInfo(), 0u);
        ASSERT_EQ(krnl_createSysInfoRoot(krnl_getSysInfo()), 0u);
        info = krnl_getSysInfo();
    }
    void TearDown() override { krnl_deleteSysInfo(); }
    uint32_t get(const char* c, uint32_t ci, const char* p, uint32_t pi = 0)
    {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(info->getInt(c, ci, p, pi, &v), 0u) << c << "/" << p;
        return v;
    }
    SysInfo* info = nullptr;
};

} // namespace

TEST_F(ProcessSysInfo, RootHasTheTablesDefaultsAndSizes)
{
    EXPECT_EQ(get("UnitInfo", 0, "ID"), 1u);
    EXPECT_EQ(get("Initialization", 0, "Result"), 0xFFu);
    EXPECT_EQ(get("StartUp", 0, "Condition"), 0xFFu);
    EXPECT_EQ(get("TLE-V4", 0, "BuiltInPartnerID"), 1u);
    EXPECT_EQ(get("sys", 0, "sysmode"), 0u);
    uint32_t count = 0;
    EXPECT_EQ(info->getCollectionCount("Communication", &count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(info->getParameterCount("Communication", "TargetTARNID", &count), 0u);
    EXPECT_EQ(count, 24u);
    EXPECT_EQ(info->getParameterCount("HUI_SubCpu", "P_U2S", &count), 0u);
    EXPECT_EQ(count, 3u);
    uint32_t v = 0;
    EXPECT_EQ(info->getInt("Communication", 2, "ConnectProgress", 0, &v),
              krnl_mapSysInfoError(0x80000002)) << "entry 2 lies outside the collection";
}

// Both ways, each on its own: what the shortcuts write is stored as its low
// 16 bits, and what they read of a wider stored value is its low 16 bits.
TEST_F(ProcessSysInfo, ShortcutsKeepTheLowSixteenBits)
{
    const struct {
        uint32_t value, kept;
    } cases[] = {{0x12345, 0x2345}, {0xFFFF, 0xFFFF}, {0x18000, 0x8000}, {0x10000, 0}, {9, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(krnl_setSysMode(c.value), 0u);
        EXPECT_EQ(get("sys", 0, "sysmode"), c.kept) << std::hex << c.value;
        EXPECT_EQ(krnl_getSysMode(), c.kept) << std::hex << c.value;
        EXPECT_EQ(krnl_setModelNo(c.value), 0u);
        EXPECT_EQ(get("sys", 0, "modelno"), c.kept) << std::hex << c.value;
        ASSERT_EQ(info->setInt("sys", 0, "sysmode", 0, int32_t(c.value)), 0u);
        EXPECT_EQ(krnl_getSysMode(), c.kept) << std::hex << c.value;
        ASSERT_EQ(info->setInt("sys", 0, "modelno", 0, int32_t(c.value)), 0u);
        EXPECT_EQ(krnl_getModelNo(), c.kept) << std::hex << c.value;
    }
}

TEST_F(ProcessSysInfo, StringsPathsAndErrorMapping)
{
    EXPECT_EQ(info->setString("Snapshot", 0, "SceneNo", 0, "12.34"), 0u);
    char small[4] = "";
    EXPECT_EQ(info->getString("Snapshot", 0, "SceneNo", 0, small, sizeof small), 0x80000008u);
    char big[16] = "";
    EXPECT_EQ(info->getString("Snapshot", 0, "SceneNo", 0, big, sizeof big), 0u);
    EXPECT_STREQ(big, "12.34");

    char path[64];
    EXPECT_EQ(SysInfo::makePath("sys", "sysmode", path, sizeof path), 0u);
    EXPECT_STREQ(path, "sys/sysmode");
    EXPECT_EQ(SysInfo::makePath("", "x", path, sizeof path), 0x80000001u);
    EXPECT_EQ(SysInfo::makePath("abcdefghijklmnopqrstuvwxy", "x", path, sizeof path), 0x80000001u);
    EXPECT_EQ(SysInfo::makePath("sys", "sysmode", path, 1), 0x80000001u);
    EXPECT_EQ(SysInfo::makePath("sys", "sysmode", path, 11), 0x80000008u);

    const struct {
        uint32_t code, mapped;
    } map[] = {{0, 0}, {0x100, 0}, {0x80000002, 0x80000001}, {0x80000003, 0x80000009}, {0x80000004, 0x80000006},
               {0x80000006, 0x80000005}, {0x80000007, 0x80000005}, {0x80000009, 0x8000000D}};
    for (const auto& m : map)
        EXPECT_EQ(krnl_mapSysInfoError(m.code), m.mapped) << std::hex << m.code;
}

TEST_F(ProcessSysInfo, AccessorKeepsItsCopyUntilReopened)
{
    SysInfo copy;
    ASSERT_EQ(krnl_openSysInfo(&copy), 0u);
    uint32_t v = 0;
    info->setInt("Save", 0, "Progress", 0, 40);
    EXPECT_EQ(copy.getInt("Save", 0, "Progress", 0, &v), 0u);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(krnl_openSysInfo(&copy), 0u);
    EXPECT_EQ(copy.getInt("Save", 0, "Progress", 0, &v), 0u);
    EXPECT_EQ(v, 40u);
    SysInfo empty;
    EXPECT_EQ(empty.getInt("Save", 0, "Progress", 0, &v), 0x80000007u);
}

TEST_F(ProcessSysInfo, SyncQueriesReadTheCommunicationEntries)
{
    EXPECT_FALSE(sysif_isConnected(info));
    info->setInt("Communication", 1, "ConnectProgress", 0, 5);
    EXPECT_TRUE(sysif_isConnected(info));
    EXPECT_EQ(sysif_isAnySyncComplete(info), 0u);
    EXPECT_EQ(sysif_isSyncPending(info), 1u);
    info->setInt("Communication", 1, "SnapshotSync", 0, 2);
    EXPECT_EQ(sysif_isSyncComplete(1, info) & 0xFF, 1u);
    EXPECT_EQ(sysif_isAnySyncComplete(info), 1u);
    EXPECT_EQ(sysif_isSyncPending(info), 0u);
    EXPECT_NE(sysif_isSyncComplete(2, info) & 0x80000000u, 0u);  // only two entries exist
    info->setInt("Communication", 0, "ConnectProgress", 0, 4);
    EXPECT_TRUE(sysif_isConnecting(info));
}

// The system-interface table: each command only from its one sender.
TEST_F(ProcessSysInfo, SysifWritesOnlyFromTheRightSender)
{
    auto message = [](uint32_t command, uint16_t sender) {
        KRNL_MESSAGE m{};
        m.command = command;
        m.sender = sender;
        return m;
    };
    KRNL_MESSAGE m = message(24, 6);
    m.param2 = 55;
    m.param3 = 2;
    EXPECT_EQ(plfu_sysif(&m, info), 5u);
    EXPECT_EQ(get("Save", 0, "Progress"), 0u);
    EXPECT_EQ(get("Load", 0, "Progress"), 0u);
    m.param3 = 1;
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    EXPECT_EQ(get("Load", 0, "Progress"), 55u);

    m = message(16, 8);
    m.param2 = 1;
    EXPECT_EQ(plfu_sysif(&m, info), 5u);
    m.sender = 6;
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    EXPECT_EQ(get("Snapshot", 0, "ListReady"), 1u);

    m = message(14, 8);
    std::strcpy(m.name, "ConnectProgress");
    m.param0 = 1;
    m.param2 = 3;
    m.param3 = 0x0602;
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    EXPECT_EQ(get("Communication", 1, "TargetUnitID"), 0x602u);
    EXPECT_EQ(get("Communication", 1, "ConnectProgress"), 3u);
    EXPECT_NE(std::strstr(dbgLastLine(), "unitId[0x602], state[3]\r\n"), nullptr);
    m.param2 = 0;
    info->setInt("Communication", 1, "ConnectPurpose", 0, 2);
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    EXPECT_EQ(get("Communication", 1, "TargetUnitID"), 0u);
    EXPECT_EQ(get("Communication", 1, "ConnectPurpose"), 0u);

    m = message(20, 8);
    std::strcpy(m.name, "ConnectTARNProgress");
    m.param1 = 5;
    m.param2 = 4;
    m.param3 = 77;
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    EXPECT_EQ(get("Communication", 0, "TargetTARNID", 5), 77u);

    m = message(15, 6);
    m.param5 = const_cast<char*>("1.02");
    EXPECT_EQ(plfu_sysif(&m, info), 2u);
    char scene[9] = "";
    info->getString("Snapshot", 0, "SceneNo", 0, scene, sizeof scene);
    EXPECT_STREQ(scene, "1.02");

    m = message(12, 6);
    EXPECT_EQ(plfu_sysif(&m, info), 5u);
}
