// The TQ model's running rack plug-ins follow its rack memory: after a file
// is read, a scene recalled or the memory reset, the slot's plug-in runs as
// the memory names it. What shows it from outside: a plug-in name written
// again over such a slot is the plug-in already running there, so the
// slot keeps its values; a slot with no plug-in behind it would mount the
// plug-in afresh and start from the plug-in's own defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TQShowIO.h"

namespace {

using tq::testing::DecodeShow;
using tq::testing::EncodeShow;
using tq::testing::Model;
using ParameterPtr = std::unique_ptr<IParameter>;

constexpr int kFirstCoralChannel = 12;
constexpr int kSlot = 2;
constexpr int kSecondSlot = 6;
constexpr int kValueOfLeft3 = 6 + 3;

void Set(IMixer& m, const char* label, int index, int sub, int value)
{
    ParameterPtr p(m.CreateParameter(label));
    m.SetValue(p.get(), index, value, sub);
}

int Get(IMixer& m, const char* label, int index, int sub)
{
    ParameterPtr p(m.CreateParameter(label));
    return m.GetValue(p.get(), index, sub);
}

void WriteName(IMixer& m, int slot, std::string name)
{
    name.resize(16, '\0');
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word = word << 8 | uint8_t(name[size_t(4 * w + b)]);
        Set(m, "kCoralEffect", kFirstCoralChannel + slot, w, int(word));
    }
}

// Scene 1 and the current scene: our TBK6 (defaults 500 on) in slot 2 with
// its left value 3 at 77, our Lum-3C in slot 6 with -5.
std::vector<uint8_t> ShowWithRack()
{
    Model m(TQ::create());
    m->ResetMixerMemory(nullptr);
    WriteName(*m, kSlot, "TBK6 St");
    Set(*m, "kCoralEffect", kFirstCoralChannel + kSlot, kValueOfLeft3, 77);
    WriteName(*m, kSecondSlot, "Lum-3C St");
    Set(*m, "kCoralEffect", kFirstCoralChannel + kSecondSlot, kValueOfLeft3, -5);
    m->StoreCurrentSceneMemory(1);
    return EncodeShow(*m);
}

TEST(TQRackFollowsMemory, ARecalledOrReadSlotRunsItsPluginAndKeepsItsValues)
{
    const std::vector<uint8_t> file = ShowWithRack();
    ASSERT_FALSE(file.empty());
    struct Case {
        const char* what;
        std::function<void(IMixer&)> bring;
    };
    const Case cases[] = {
        {"file read", [&](IMixer& m) { ASSERT_EQ(DecodeShow(m, file), 0); }},
        {"scene recall over another plug-in",
         [&](IMixer& m) {
             ASSERT_EQ(DecodeShow(m, file), 0);
             m.ResetMixerMemory(nullptr);
             WriteName(m, kSlot, "Lum-3C St");
             m.SetCurrentSceneMemory(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m(TQ::create());
        c.bring(*m);
        ASSERT_EQ(Get(*m, "kCoralEffect", kFirstCoralChannel + kSlot, kValueOfLeft3), 77);
        WriteName(*m, kSlot, "TBK6 St");
        WriteName(*m, kSecondSlot, "Lum-3C St");
        EXPECT_EQ(Get(*m, "kCoralEffect", kFirstCoralChannel + kSlot, kValueOfLeft3), 77);
        EXPECT_EQ(Get(*m, "kCoralEffect", kFirstCoralChannel + kSecondSlot, kValueOfLeft3), -5);
    }

    // A reset empties the rack: nothing runs on, and the same name written
    // afterwards mounts its plug-in afresh with the plug-in's own values.
    Model m(TQ::create());
    ASSERT_EQ(DecodeShow(*m, file), 0);
    m->ResetMixerMemory(nullptr);
    WriteName(*m, kSlot, "TBK6 St");
    EXPECT_EQ(Get(*m, "kCoralEffect", kFirstCoralChannel + kSlot, kValueOfLeft3), 503);
}

size_t ThreadsOfThisProcess()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Each model runs its rack's service thread from its construction to its
// Destroy, which ends it: two models at once run two, and none is left.
TEST(TQRackFollowsMemory, EachModelRunsOneRackThreadAndLeavesNoneBehind)
{
    // A sanitizer's helper thread starts with the first thread: made and gone first.
    Model(TQ::create()).reset();
    const size_t before = ThreadsOfThisProcess();
    {
        Model first(TQ::create());
        EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
        Model second(TQ::create());
        EXPECT_EQ(ThreadsOfThisProcess(), before + 2);
        ASSERT_EQ(DecodeShow(*second, ShowWithRack()), 0);
        first.reset();
        EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
        // The other model's rack runs on.
        EXPECT_EQ(Get(*second, "kCoralEffect", kFirstCoralChannel + kSlot, kValueOfLeft3), 77);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

} // namespace
