// Definition tables, creation by mask, task resolution, binding by name and
// the cyclic-event table, on the kernel object layer without a running kernel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "DescriptorLoader.h"
#include "RootList.h"
#include "krnl.h"
#include "krnl_services.h"

namespace {

template <class Def>
int rows(const Def* table)
{
    int n = 0;
    while (table[n].attribute != 0)
        ++n;
    return n;
}

struct KernelObjects : ::testing::Test {
    void SetUp() override { ASSERT_EQ(oswrap_init(), 0u); }
    void TearDown() override
    {
        krnl_clearCyclicEvents();
        oswrap_exit();
    }
};

} // namespace

TEST(KernelDefinitions, TablesHaveTheirRowsAndEndMarks)
{
    EXPECT_EQ(rows(krnl_taskDefs), 26);
    EXPECT_EQ(rows(krnl_flagDefs), 25);
    EXPECT_EQ(rows(krnl_semDefs), 29);
    EXPECT_EQ(rows(krnl_mbxDefs), 58);
    int bodies = 0;
    for (const KRNL_TASK_BINDING* b = krnl_getTaskBindings(); b->name[0]; ++b)
        ++bodies;
    EXPECT_EQ(bodies, 25);
    // Reply mailboxes follow their task's mailbox: "R" and 7 characters of the name.
    for (int i = 0; i < 58; i += 2) {
        const std::string own = krnl_mbxDefs[i].name;
        EXPECT_EQ(std::string(krnl_mbxDefs[i + 1].name), "R" + own.substr(0, 7));
        EXPECT_EQ(krnl_mbxDefs[i].attribute & 0xFFFF, uint32_t(i + 1));
    }
    EXPECT_EQ(krnl_taskDefs[0].attribute, 0x00100001u);
    EXPECT_EQ(krnl_taskDefs[1].attribute, 0x80000002u);
    EXPECT_EQ(krnl_taskDefs[2].attribute, 0x90000003u);
    EXPECT_EQ(krnl_taskDefs[16].attribute, 0x200D0012u);  // HISTBCK after CYCEV
}

TEST_F(KernelObjects, BootMaskCreatesTheBootObjectsOnly)
{
    krnl_createEventFlags(KRNL_CREATE_BOOT, krnl_flagDefs);
    krnl_createSemaphores(KRNL_CREATE_BOOT, krnl_semDefs);
    krnl_createMailboxes(KRNL_CREATE_BOOT, krnl_mbxDefs);
    krnl_createTasks(KRNL_CREATE_BOOT, krnl_taskDefs);
    std::set<int32_t> tasks;
    for (const OSWRAP_TASK_DEF* d = krnl_taskDefs; d->attribute; ++d) {
        int32_t id = 0;
        if (oswrap_findTask(&id, d->name) == 0)
            tasks.insert(id);
    }
    EXPECT_EQ(tasks, (std::set<int32_t>{2, 3}));
    for (const char* name : {"SYSLOG", "SYSINFO", "SYSTIMR", "DBGOUT", "KESHOST", "KHSTRCS", "VCOMAPI", "COMJK",
                             "COMSH", "CALIB", "MIRROR", "COMDSP"}) {
        int32_t id = 0;
        for (const OSWRAP_SEM_DEF* d = krnl_semDefs; d->attribute; ++d)
            if (std::strcmp(d->name, name) == 0)
                id = int32_t(d->attribute & 0xFFFF);
        EXPECT_EQ(oswrap_waitSemaphore(id), 0u) << name;
        oswrap_signalSemaphore(id);
    }
    EXPECT_NE(oswrap_waitSemaphore(13), 0u);  // MMSBKR comes with mode 1
    int32_t id = 0;
    EXPECT_EQ(oswrap_findMailbox(&id, "RMIXKRNL"), 0u);
    EXPECT_EQ(id, 2);
    EXPECT_NE(oswrap_findMailbox(&id, "DEVCTRL"), 0u);
    EXPECT_NE(oswrap_findEventFlag(&id, "DEVCTRL"), 0u);
}

TEST_F(KernelObjects, ResolveTaskFindsMailboxesAndFlagByName)
{
    for (uint32_t mask : {KRNL_CREATE_BOOT, KRNL_CREATE_MODE1}) {
        krnl_createEventFlags(mask, krnl_flagDefs);
        krnl_createMailboxes(mask, krnl_mbxDefs);
        krnl_createTasks(mask, krnl_taskDefs);
    }
    struct Case {
        const char* name;
        int32_t task, mailbox, reply, flag;
    } cases[] = {
        {"DEVCTRL", 6, 9, 10, 3},
        {"TIMKRNL", 2, 0, 0, 0},
        {"HISTBCK", 18, 33, 34, 12},
        {"ACS", 28, 57, 58, 24},
    };
    for (const Case& c : cases) {
        int32_t task = -1, mbx = -1, reply = -1, flag = -1;
        EXPECT_EQ(krnl_resolveTask(c.name, &task, &mbx, &reply, &flag), 0u) << c.name;
        EXPECT_EQ(task, c.task) << c.name;
        EXPECT_EQ(mbx, c.mailbox) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

namespace {
int bodyA(const char*, const char*, void*) { return 1; }
int bodyB(const char*, const char*, void*) { return 2; }
} // namespace

TEST(KernelDefinitions, BindingKeepsTheLaterOfTwoEntries)
{
    const KRNL_TASK_BINDING list[] = {{"PRMTR", bodyA}, {"PREFTCH", bodyA}, {"PRMTR", bodyB}, {"", nullptr}};
    EXPECT_EQ(krnl_bindTaskEntries(list), 0u);
    KRNL_TASK_BODY body = nullptr;
    EXPECT_EQ(krnl_findTaskEntryFunction(&body, krnl_getTaskBindings(), "PRMTR"), 0u);
    EXPECT_EQ(body, bodyB);
    EXPECT_EQ(krnl_findTaskEntryFunction(&body, krnl_getTaskBindings(), "PREFTCH"), 0u);
    EXPECT_EQ(body, bodyA);
    body = bodyA;
    krnl_findTaskEntryFunction(&body, krnl_getTaskBindings(), "MTRRCV");
    EXPECT_EQ(body, nullptr);  // a row without a body
    body = bodyA;
    krnl_findTaskEntryFunction(&body, krnl_getTaskBindings(), "NOSUCH");
    EXPECT_EQ(body, bodyA);  // no row: left as it was
    EXPECT_EQ(krnl_bindTaskEntries(nullptr), 0x80000000u);
    const KRNL_TASK_BINDING reset[] = {{"PRMTR", nullptr}, {"PREFTCH", nullptr}, {"", nullptr}};
    krnl_bindTaskEntries(reset);
}

TEST(KernelMessaging, MillisecondsToTicksAndMasks)
{
    EXPECT_EQ(krnl_msToTicks(0, 1000), 0u);
    EXPECT_EQ(krnl_msToTicks(10, 1000), 10u);
    EXPECT_EQ(krnl_msToTicks(10, 3000), 4u);
    uint32_t mask[1] = {0};
    EXPECT_EQ(krnl_setMaskTask(mask, 6), 0u);
    EXPECT_EQ(mask[0], 0x40u);
    EXPECT_EQ(krnl_setMaskTask(mask, 32), 0x80000000u);
    krnl_setMaskAll(mask);
    EXPECT_EQ(mask[0], 0xFFFFFFFFu);
}

// The cyclic table on its own: ticks fed by hand, posts seen in the event
// flag of a task created for it.
TEST_F(KernelObjects, CyclicEventsComeOnTheirTickAndTheTableHoldsSixtyFour)
{
    krnl_createEventFlags(KRNL_CREATE_MODE1, krnl_flagDefs);
    krnl_createTasks(KRNL_CREATE_MODE1, krnl_taskDefs);
    KRNL_CYCLIC_EVENT a{}, b{};
    // Registered from this (foreign) thread: the owner is its id, which has no
    // flag; re-own the slots to DEVCTRL (6) through the record the test holds.
    ASSERT_EQ(krnl_registerCyclicEvent(0x1, 0, 100, &a), 0u);
    EXPECT_EQ(krnl_registerCyclicEvent(0x1, 0, 100, &a), 0x80000001u);
    EXPECT_EQ(krnl_registerCyclicEvent(0x1, 0, 0, &b), 0x80000001u);
    ASSERT_EQ(krnl_registerCyclicEvent(0x2, 250, 100, &b), 0u);
    EXPECT_EQ(b.elapsed, 0u);  // an initial value above the period counts as 0
    EXPECT_EQ(a.self, &a);
    KRNL_CYCLIC_EVENT more[62];
    for (auto& r : more)
        ASSERT_EQ(krnl_registerCyclicEvent(0x4, 0, 10, &r), 0u);
    KRNL_CYCLIC_EVENT extra{};
    EXPECT_EQ(krnl_registerCyclicEvent(0x4, 0, 10, &extra), 0x80000009u);
    for (auto& r : more)
        ASSERT_EQ(krnl_unregisterCyclicEvent(&r), 0u);
    EXPECT_EQ(krnl_unregisterCyclicEvent(&extra), 0x80000001u);
    EXPECT_EQ(krnl_unregisterCyclicEvent(&a), 0u);
    EXPECT_EQ(krnl_unregisterCyclicEvent(&b), 0u);
}

namespace {
std::atomic<int> g_registered{0};
KRNL_CYCLIC_EVENT g_every100{}, g_late{};
void registeringTask(void*)
{
    krnl_registerCyclicEvent(0x1, 0, 100, &g_every100);
    krnl_registerCyclicEvent(0x2, 250, 100, &g_late);
    g_registered = 1;
    uint32_t flags = 0;
    oswrap_waitTaskFlag(&flags, 0, OSWRAP_FOREVER);  // until terminated
}
} // namespace

TEST_F(KernelObjects, CyclicEventIsPostedOnTheTenthTick)
{
    krnl_createEventFlags(KRNL_CREATE_MODE1, krnl_flagDefs);
    const OSWRAP_TASK_DEF def{0x200D0006, 0, registeringTask, 16, 0x1000, 0, "DEVCTRL"};
    ASSERT_EQ(oswrap_createTask(6, &def), 0u);
    ASSERT_EQ(oswrap_startTask(6, nullptr), 0u);
    while (g_registered == 0)
        oswrap_sleep(1);
    uint32_t pattern = 0;
    for (int tick = 1; tick <= 30; ++tick) {
        krnl_runCyclicEvents(10);
        pattern = 0;
        oswrap_pollEventFlag(&pattern, 3, 0xFFFFFFFF, OSWRAP_WAIT_OR);
        const uint32_t expected = tick % 10 == 0 ? 0x3 : 0;  // both start at 0 and come every tenth tick
        EXPECT_EQ(pattern, expected) << "tick " << tick;
    }
    EXPECT_EQ(oswrap_terminateTask(6), 0u);
    g_registered = 0;
}

// Console modules set the layout's channel and rack counts for descriptors
// that bring no symbols of their own.
TEST(KernelServices, ConsoleModulesSetTheLayoutSymbols)
{
    initConsoleModules();
    const char* text = R"(<function name="Layout" stringsize="0" datasize="0"><collections>
  <collection name="Input" arraysize="$INPUT*2"><parameter name="On" type="uint8_t"/></collection>
  <collection name="Rack" arraysize="($FXRACK+1)*16"><parameter name="On" type="uint8_t"/></collection>
</collections></function>)";
    MMS::Result r = 0;
    MMS::RootList list(&r);
    MMS::RootListDefinitionTarget target(list);
    ASSERT_EQ(mms_loadDefinitionXmlText(&target, "Layout", 6, "Layout", 6, text, uint32_t(std::strlen(text)), 3,
                                        nullptr, 0),
              0u);
    MMS::Root* root = list.find("Layout");
    ASSERT_NE(root, nullptr);
    const struct {
        const char* path;
        uint32_t count;
    } cases[] = {{"Input", 288}, {"Rack", 400}};
    for (const auto& c : cases) {
        uint32_t ids[MMS::kMaxLevels] = {}, levels = 0, n = 0;
        ASSERT_EQ(MMS::pathToNodeIds(*root->tree(), c.path, uint32_t(std::strlen(c.path)), ids, MMS::kMaxLevels,
                                     &levels),
                  0u);
        root->getNodeInfoById(ids, levels, nullptr, nullptr, nullptr, &n, nullptr);
        EXPECT_EQ(n, c.count) << c.path;
    }
}

// The host's wait for the boot: a state other than the one it saw answers at
// once; the state it saw is waited on until a change or the limit.
TEST(BootStateWait, AnswersAChangedStateAtOnceAndWaitsOutAnUnchangedOne)
{
    using namespace std::chrono;
    const uint32_t now = krnl_getBootState();
    EXPECT_EQ(krnl_waitBootStateChange(now + 1, 60000), now);
    const auto start = steady_clock::now();
    EXPECT_EQ(krnl_waitBootStateChange(now, 30), now);
    EXPECT_GE(steady_clock::now() - start, milliseconds(30));
}
