// The MIRROR task on a booted console: it registers its document, tells the
// system information its interface is ready, and withdraws the document when
// the console shuts down.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MirroringTask.h"
#include "krnl.h"
#include "krnl_host.h"

namespace {

const KRNL_TASK_BINDING kBodies[] = {{"MIRROR", mirror_main}, {"", nullptr}};

// Waits while the console moves: a slow machine only makes the wait longer;
// it ends without the document once the console stood still.
bool waitForDocument()
{
    KrnlStallWatch watch;
    while (!watch.stalled()) {
        if (Mirroring::getMirroringDoc()->setSimulationMode(0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Mirroring::getMirroringDoc()->setSimulationMode(0) == 0;
}

} // namespace

TEST(MirroringBoot, TheTaskRegistersItsDocumentAndStopsWithTheConsole)
{
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
    EXPECT_TRUE(waitForDocument());
    EXPECT_EQ(krnl_shutdownConsole(), 0u);
    EXPECT_EQ(Mirroring::getMirroringDoc()->setSimulationMode(0), 0x80000000u);
}
