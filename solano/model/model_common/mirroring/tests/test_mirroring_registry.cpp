// The mirroring document registry and its null document.
#include <gtest/gtest.h>

#include "IMirroringDoc.h"

using namespace Mirroring;

TEST(MirroringRegistry, BeforeTheTaskStartsTheNullDocumentAnswers)
{
    std::shared_ptr<IMirroringDoc> doc = getMirroringDoc();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isReady());
    EXPECT_TRUE(doc->isPairMismatch());
    EXPECT_FALSE(doc->isDualActive());
    EXPECT_FALSE(doc->isStandbyOnly());
    EXPECT_FALSE(doc->isUnitMirrored(0x101));
    uint32_t unit = 0, index = 0;
    EXPECT_EQ(doc->getActiveUnit(&unit, &index), 0x80000000u);
    EXPECT_EQ(doc->getStandbyUnit(&unit, &index), 0x80000000u);
    EXPECT_EQ(doc->requestSwitch(0, false), 0x80000000u);
    EXPECT_EQ(doc->setSimulationMode(1), 0x80000000u);
    EXPECT_EQ(doc->activateStandby(), 0x80000000u);
    EXPECT_EQ(doc->dumpInfo(), 0x80000000u);
}

namespace {

struct ReadyDoc : NullMirroringDoc {
    bool isReady() override { return true; }
};

} // namespace

// A caller's reference outlives the document's withdrawal at the task's stop.
TEST(MirroringRegistry, ARegisteredDocumentStaysAliveForItsHolders)
{
    EXPECT_EQ(setMirroringDoc(nullptr), 0x80000000u);
    std::weak_ptr<IMirroringDoc> watch;
    {
        auto doc = std::make_shared<ReadyDoc>();
        watch = doc;
        ASSERT_EQ(setMirroringDoc(doc), 0u);
    }
    std::shared_ptr<IMirroringDoc> held = getMirroringDoc();
    EXPECT_TRUE(held->isReady());
    resetMirroringDoc();
    EXPECT_FALSE(getMirroringDoc()->isReady());
    EXPECT_TRUE(held->isReady());
    held.reset();
    EXPECT_TRUE(watch.expired());
}
