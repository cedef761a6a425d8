// An editor of one half of a dual-mono plug-in sees that half as a whole
// plug-in: numbers it sends are turned into the plug-in's, notices about
// the other half never reach it, and its meters show its own channels.
#include <gtest/gtest.h>

#include <vector>

#include "editors/GuiOffsetDecorators.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;

namespace {
using Kestrel::code;

template <class I>
struct Counted : I {
    void destroy(uint32_t) override {}
    void* QueryInterface(const Foundation::Guid*) override { return nullptr; }
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
};

struct FakeGui final : Counted<Kestrel::IKestrelSystemGui_212> {
    std::vector<int32_t> params;
    int32_t answer = 0;
    int32_t setParameter(int32_t p, Word) override { return note(p); }
    int32_t getParameter(int32_t p, uint32_t*) override { return note(p); }
    int32_t setParameters(const uint32_t*, int32_t p, Word) override { return note(p); }
    int32_t systemGuiOp7(float) override { return answer; }
    int32_t systemGuiOp8(Word, Word, Word) override { return answer; }
    int32_t systemGuiOp9(Word, Word, Word) override { return answer; }
    int32_t getMeters(float* v, Word bytes) override
    {
        for (Word i = 0; i < bytes / 4; ++i)
            v[i] = float(i);
        return answer;
    }
    int32_t systemGuiOp11() override { return answer; }
    int32_t systemGuiOp12(int32_t p, Word, Word, Word, Word) override { return note(p); }
    int32_t systemGuiOp13(int32_t p) override { return note(p); }
    int32_t systemGuiOp14(Word, Word, Word) override { return answer; }
    int32_t note(int32_t p)
    {
        params.push_back(p);
        return answer;
    }
};

#define NEUTRAL override { return answer; }
struct FakeEditor final : Counted<KestrelPlugin::IKestrelPluginGui_224> {
    int32_t answer = 0;
    int32_t calls17 = 0;
    Word kind17 = 0, number17 = 0;
    int32_t number19 = 0;
    int32_t guiOp4(Word) NEUTRAL
    int32_t detach() NEUTRAL
    int32_t guiOp6(Word, Word) NEUTRAL
    int32_t guiOp7(Word) NEUTRAL
    int32_t guiOp8(float) NEUTRAL
    int32_t guiOp9() NEUTRAL
    int32_t guiOp10() NEUTRAL
    int32_t guiOp11() NEUTRAL
    int32_t guiOp12(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp13(Word) NEUTRAL
    int32_t guiOp14(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp15(Word, Word, Word) NEUTRAL
    int32_t guiOp16(Word, Word, Word) NEUTRAL
    int32_t guiOp17(Word kind, Word number, Word) override
    {
        ++calls17;
        kind17 = kind;
        number17 = number;
        return answer;
    }
    int32_t attach(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp19(Word, Word, Word out) override
    {
        *reinterpret_cast<int32_t*>(out) = number19;
        return answer;
    }
    int32_t guiOp20(Word) NEUTRAL
    int32_t guiOp21(Word, Word, Word) NEUTRAL
    int32_t guiOp22(Word, Word, Word) NEUTRAL
    int32_t guiOp23(Word, Word, Word) NEUTRAL
    int32_t guiOp24(Word, Word, Word) NEUTRAL
    int32_t guiOp25(Word) NEUTRAL
    int32_t guiOp26() NEUTRAL
    int32_t guiOp27(Word, Word, Word) NEUTRAL
    int32_t guiOp28(Word, Word, Word) NEUTRAL
    int32_t guiOp29(Word, Word, Word) NEUTRAL
    int32_t guiOp30(float, float) NEUTRAL
};

// The TQ editors' table (#4-#25): only #19 matters here.
struct FakeTqEditor final : Counted<KestrelPlugin::tq::IKestrelPluginGui_218> {
    int32_t answer = 0;
    int32_t number19 = 0;
    int32_t calls = 0;
    int32_t guiOp4(Word) NEUTRAL
    int32_t detach() NEUTRAL
    int32_t guiOp6(Word, Word) NEUTRAL
    int32_t guiOp7(Word) NEUTRAL
    int32_t guiOp8(float) NEUTRAL
    int32_t guiOp9() NEUTRAL
    int32_t guiOp10() NEUTRAL
    int32_t guiOp11() NEUTRAL
    int32_t guiOp12(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp13(Word) NEUTRAL
    int32_t guiOp14(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp15(Word, Word, Word) NEUTRAL
    int32_t guiOp16(Word, Word, Word) NEUTRAL
    int32_t guiOp17(Word, Word, Word) NEUTRAL
    int32_t attach(Word, Word, Word, Word) NEUTRAL
    int32_t guiOp19(Word, Word, Word out) override
    {
        *reinterpret_cast<int32_t*>(out) = number19;
        return answer;
    }
    int32_t guiOp20(Word) NEUTRAL
    int32_t guiOp21(Word, Word, Word) NEUTRAL
    int32_t guiOp22(Word, Word, Word) NEUTRAL
    int32_t guiOp23(Word, Word, Word) NEUTRAL
    int32_t guiOp24(Word, Word, Word) NEUTRAL
    int32_t guiOp25(Word) override
    {
        ++calls;
        return answer;
    }
};

// The TQ library's system GUI: #14 takes two outputs, #15 is the other's #14.
struct FakeTqGui final : Counted<Kestrel::tq::IKestrelSystemGui_212> {
    std::vector<int32_t> params;
    std::vector<int32_t> ops;
    int32_t answer = 0;
    int32_t setParameter(int32_t p, Word) override { return note(p); }
    int32_t getParameter(int32_t p, uint32_t*) override { return note(p); }
    int32_t setParameters(const uint32_t*, int32_t p, Word) override { return note(p); }
    int32_t systemGuiOp7(float) override { return answer; }
    int32_t systemGuiOp8(Word, Word, Word) override { return answer; }
    int32_t systemGuiOp9(Word, Word, Word) override { return answer; }
    int32_t getMeters(float*, Word) override { return answer; }
    int32_t systemGuiOp11() override { return answer; }
    int32_t systemGuiOp12(int32_t p, Word, Word, Word, Word) override { return note(p); }
    int32_t systemGuiOp13(int32_t p) override { return note(p); }
    int32_t systemGuiOp14(Word, Word) override { return op(14); }
    int32_t systemGuiOp15(Word, Word, Word) override { return op(15); }
    int32_t note(int32_t p)
    {
        params.push_back(p);
        return answer;
    }
    int32_t op(int32_t n)
    {
        ops.push_back(n);
        return answer;
    }
};
#undef NEUTRAL

template <class T>
std::shared_ptr<T> unowned(T& t)
{
    return std::shared_ptr<T>(&t, [](T*) {});
}

std::shared_ptr<IPluginOffsetConverter> parametersFor(uint32_t count, int32_t mode)
{
    return std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(count, mode), true);
}
std::shared_ptr<IPluginOffsetConverter> tqParametersFor(uint32_t count, int32_t mode)
{
    return std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(count, mode), false);
}
std::shared_ptr<IPluginOffsetConverter> metersFor(uint32_t count, int32_t mode)
{
    return std::make_shared<CPluginVuOffsetConverter>(OffsetFigures::forMode(count, mode));
}
} // namespace

TEST(EditorOffsetDecorator, NoticesAndAnswersAreTurnedBetweenTheHalfAndThePlugin)
{
    FakeEditor inner;
    auto editor = createKestrelPluginGuiOffsetDecorator(unowned<KestrelPlugin::IKestrelPluginGui_224>(inner),
                                                        parametersFor(20, 2), metersFor(4, 2));
    ASSERT_TRUE(editor);
    struct Notice {
        Word kind, number;
        int32_t result;
        int32_t reached; // -1: the editor is not called
    };
    for (const Notice& n : {Notice{0, 13, 0, 3}, Notice{0, 5, code(0x80000003), -1}, Notice{0, 1500, 0, 1500},
                            Notice{1, 5, 0, 5}}) {
        SCOPED_TRACE(n.number);
        const int32_t before = inner.calls17;
        EXPECT_EQ(editor->guiOp17(n.kind, n.number, 0), n.result);
        if (n.reached < 0) {
            EXPECT_EQ(inner.calls17, before);
        } else {
            EXPECT_EQ(inner.number17, Word(n.reached));
            EXPECT_EQ(inner.kind17, n.kind);
        }
    }

    int32_t number = 77;
    inner.number19 = 4;
    EXPECT_EQ(editor->guiOp19(0, 0, Word(&number)), 0);
    EXPECT_EQ(number, 14);
    number = 77;
    inner.number19 = -1;
    EXPECT_EQ(editor->guiOp19(0, 0, Word(&number)), code(0x80000003));
    EXPECT_EQ(number, 77);

    inner.answer = -2;
    EXPECT_EQ(editor->guiOp9(), compose(-2, 0x80000002));
    EXPECT_EQ(editor->attach(1, 2, 3, 4), compose(-2, 0x80000002));

    // The whole plug-in: a number past its count is dropped, one inside passes.
    inner.answer = 0;
    auto whole = createKestrelPluginGuiOffsetDecorator(unowned<KestrelPlugin::IKestrelPluginGui_224>(inner),
                                                       parametersFor(20, 3), metersFor(4, 3));
    EXPECT_EQ(whole->guiOp17(0, 25, 0), code(0x80000003));
    EXPECT_EQ(whole->guiOp17(0, 19, 0), 0);
    EXPECT_EQ(inner.number17, Word(19));

    auto empty = createKestrelPluginGuiOffsetDecorator(nullptr, parametersFor(20, 2), metersFor(4, 2));
    EXPECT_EQ(empty->guiOp4(0), code(0x80000001));
}

TEST(SystemGuiOffsetDecorator, ParametersGoToTheHalfAndMetersShowItsChannels)
{
    FakeGui inner;
    auto lock = std::make_shared<std::recursive_mutex>();
    auto gui = createKestrelSystemGuiOffsetDecorator(lock, unowned<Kestrel::IKestrelSystemGui_212>(inner),
                                                     parametersFor(20, 2), metersFor(4, 2));
    ASSERT_TRUE(gui);
    uint32_t value = 0;
    const uint32_t block[2] = {1, 2};
    EXPECT_EQ(gui->setParameter(3, 1), 0);
    EXPECT_EQ(gui->getParameter(1500, &value), 0);
    EXPECT_EQ(gui->setParameters(block, 2, sizeof block), 0); // the number is the second word
    EXPECT_EQ(gui->systemGuiOp13(0), 0);
    EXPECT_EQ(inner.params, (std::vector<int32_t>{13, 1500, 12, 10}));

    float meters[5] = {};
    EXPECT_EQ(gui->getMeters(meters, sizeof meters), 0);
    EXPECT_EQ(std::vector<float>(meters, meters + 5), (std::vector<float>{1, 1, 3, 3, 4}));
    float three[1] = {9};
    EXPECT_EQ(gui->getMeters(three, 3), 0); // no whole value: nothing copied
    EXPECT_EQ(three[0], 9);

    auto first = createKestrelSystemGuiOffsetDecorator(lock, unowned<Kestrel::IKestrelSystemGui_212>(inner),
                                                       parametersFor(20, 1), metersFor(4, 1));
    EXPECT_EQ(first->getMeters(meters, sizeof meters), 0);
    EXPECT_EQ(std::vector<float>(meters, meters + 5), (std::vector<float>{0, 1, 2, 3, 4}));

    inner.answer = -1;
    EXPECT_EQ(gui->setParameter(3, 1), compose(-1, 0x80000005));
    EXPECT_EQ(gui->systemGuiOp8(0, 0, 0), compose(-1, 0x80000003));
    EXPECT_EQ(gui->getMeters(meters, sizeof meters), compose(-1, 0x80000004));

    // Missing parts answer their codes; #8 names a missing lock apart.
    auto unlocked = createKestrelSystemGuiOffsetDecorator(nullptr, unowned<Kestrel::IKestrelSystemGui_212>(inner),
                                                          parametersFor(20, 2), metersFor(4, 2));
    EXPECT_EQ(unlocked->setParameter(0, 0), code(0x80000003));
    EXPECT_EQ(unlocked->systemGuiOp9(0, 0, 0), code(0x80000002));
    EXPECT_EQ(unlocked->systemGuiOp8(0, 0, 0), code(0x80000003));
    EXPECT_EQ(unlocked->getMeters(meters, sizeof meters), code(0x80000003));
    auto noGui = createKestrelSystemGuiOffsetDecorator(lock, nullptr, parametersFor(20, 2), metersFor(4, 2));
    EXPECT_EQ(noGui->systemGuiOp11(), code(0x80000001));
}

// The TQ editors end at revision 218, and their #19 answer is converted
// whatever its sign; the TQ numbering has no common range.
TEST(EditorOffsetDecorator, TheTqEditorTableEndsAt218AndConvertsAnyAnswer)
{
    FakeTqEditor inner;
    auto editor = createKestrelPluginGuiTqOffsetDecorator(unowned<KestrelPlugin::tq::IKestrelPluginGui_218>(inner),
                                                          tqParametersFor(20, 2), metersFor(4, 2));
    ASSERT_TRUE(editor);
    EXPECT_NE(editor->QueryInterface(&Kestrel::IKestrelPluginGui_218_iid), nullptr);
    EXPECT_EQ(editor->QueryInterface(&Kestrel::IKestrelPluginGui_224_iid), nullptr);
    editor->Release();
    const struct {
        int32_t answered;
        int32_t reached;
    } cases[] = {{4, 14}, {-1, 9}, {1500, 1510}};
    for (const auto& k : cases) {
        int32_t number = 77;
        inner.number19 = k.answered;
        EXPECT_EQ(editor->guiOp19(0, 0, Word(&number)), 0) << k.answered;
        EXPECT_EQ(number, k.reached) << k.answered;
    }
    inner.answer = -2;
    EXPECT_EQ(editor->guiOp25(1), compose(-2, 0x80000002));
    EXPECT_EQ(inner.calls, 1);
}

TEST(SystemGuiOffsetDecorator, TheTqSystemGuiPassesItsOwnFourteenAndFifteenUnderTheLock)
{
    FakeTqGui inner;
    auto lock = std::make_shared<std::recursive_mutex>();
    auto gui = createKestrelSystemGuiTqOffsetDecorator(lock, unowned<Kestrel::tq::IKestrelSystemGui_212>(inner),
                                                       tqParametersFor(20, 2), metersFor(4, 2));
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->setParameter(3, 1), 0);
    EXPECT_EQ(gui->systemGuiOp13(1500), 0); // no common range in the TQ numbering
    EXPECT_EQ(inner.params, (std::vector<int32_t>{13, 1510}));
    EXPECT_EQ(gui->systemGuiOp14(1, 2), 0);
    EXPECT_EQ(gui->systemGuiOp15(1, 2, 3), 0);
    EXPECT_EQ(inner.ops, (std::vector<int32_t>{14, 15}));
    inner.answer = -1;
    EXPECT_EQ(gui->systemGuiOp14(1, 2), compose(-1, 0x80000003));
    auto unlocked = createKestrelSystemGuiTqOffsetDecorator(nullptr, unowned<Kestrel::tq::IKestrelSystemGui_212>(inner),
                                                            tqParametersFor(20, 2), metersFor(4, 2));
    EXPECT_EQ(unlocked->systemGuiOp15(1, 2, 3), code(0x80000002));
}

// Without the converter a half's numbers cannot be turned: the meters and a
// parameter notice are refused before the inner object is asked; a notice of
// another kind needs no converter.
TEST(EditorOffsetDecorator, AMissingConverterIsNamedBeforeAnythingIsCalled)
{
    FakeGui gui;
    auto lock = std::make_shared<std::recursive_mutex>();
    auto noMeters = createKestrelSystemGuiOffsetDecorator(lock, unowned<Kestrel::IKestrelSystemGui_212>(gui),
                                                          parametersFor(20, 2), nullptr);
    ASSERT_TRUE(noMeters);
    float meters[2] = {7, 7};
    EXPECT_EQ(noMeters->getMeters(meters, sizeof meters), code(0x80000002));
    EXPECT_EQ(meters[0], 7);
    auto noParameters = createKestrelSystemGuiOffsetDecorator(lock, unowned<Kestrel::IKestrelSystemGui_212>(gui),
                                                              nullptr, metersFor(4, 2));
    ASSERT_TRUE(noParameters);
    EXPECT_EQ(noParameters->setParameter(3, 1), code(0x80000002));
    EXPECT_TRUE(gui.params.empty());

    FakeEditor inner;
    auto editor = createKestrelPluginGuiOffsetDecorator(unowned<KestrelPlugin::IKestrelPluginGui_224>(inner), nullptr,
                                                        metersFor(4, 2));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->guiOp17(0, 3, 0), code(0x80000002));
    EXPECT_EQ(inner.calls17, 0);
    EXPECT_EQ(editor->guiOp17(1, 3, 0), 0);
    EXPECT_EQ(inner.calls17, 1);
    int32_t number = 77;
    EXPECT_EQ(editor->guiOp19(0, 0, Word(&number)), code(0x80000002));
    EXPECT_EQ(number, 77);
}
