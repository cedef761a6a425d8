// A half of a plug-in as its editor sees it through the class decorator:
// numbers and counts in the half's numbering, every call under the host's
// lock, and the step codes of each kind of operation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "editors/ByHostDecorators.h"
#include "editors/GuiOffsetDecorators.h"
#include "editors/OffsetConverters.h"
#include "editors/PluginOffsetDecorators.h"
#include "services/PluginHost.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;

namespace {

// A plug-in with parameter information and channel properties but no
// encoder assignment: it remembers the last operation, the parameter or
// channel it was given and whether the host's lock was held.
class FakePlugin final : public CountedObject<KestrelPlugin::IKestrelPlugin_203, KVP::IParameterInfoProvider_216,
                                              KVP::IConstParameterInfoProvider_214, KVP::IChannelProperty_203> {
public:
    explicit FakePlugin(std::shared_ptr<std::recursive_mutex> lock) : lock_(std::move(lock)) {}
    void* QueryInterface(const Foundation::Guid* iid) override
    {
        if (void* p = answerIds<KestrelPlugin::IKestrelPlugin_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelPlugin_203_iid}))
            return p;
        if (void* p = answerIds<KVP::IParameterInfoProvider_216>(this, iid, {&Kestrel::IParameterInfoProvider_216_iid}))
            return p;
        if (void* p = answerIds<KVP::IConstParameterInfoProvider_214>(this, iid, {&Kestrel::IConstParameterInfoProvider_214_iid}))
            return p;
        return answerIds<KVP::IChannelProperty_203>(this, iid, {&Kestrel::IChannelProperty_203_iid});
    }
    int32_t pluginOp4(Word a0) override { return hit(4, -1); }
    int32_t pluginOp5(Word a0, Word a1, Word a2, Word a3) override { return hit(5, -1); }
    int32_t pluginOp6(Word a0) override { return hit(6, -1); }
    int32_t pluginOp7(Word a0) override { return hit(7, -1); }
    int32_t pluginOp8(Word a0, Word a1) override { return hit(8, -1); }
    int32_t pluginOp9(Word a0) override { return hit(9, -1); }
    int32_t pluginOp10(Word a0, Word a1) override { return hit(10, -1); }
    int32_t pluginOp11(Word a0) override { return hit(11, -1); }
    int32_t pluginOp12(Word a0, Word a1) override { return hit(12, -1); }
    int32_t pluginOp13(Word a0) override { return hit(13, -1); }
    int32_t pluginOp14(Word a0, Word a1) override { return hit(14, -1); }
    int32_t pluginOp15(Word a0) override { return hit(15, -1); }
    int32_t pluginOp16(Word a0, Word a1, Word a2) override { return hit(16, -1); }
    int32_t pluginOp17(Word a0, Word a1, Word a2) override { return hit(17, -1); }
    int32_t pluginOp18(Word a0) override { return hit(18, -1); }
    int32_t pluginOp19(Word a0, Word a1) override { return hit(19, -1); }
    int32_t pluginOp20() override { return hit(20, -1); }
    int32_t pluginOp21() override { return hit(21, -1); }
    int32_t pluginOp22(Word a0, Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) override { return hit(22, -1); }
    int32_t pluginOp23(Word a0, Word a1, Word a2, float a3, Word a4) override { return hit(23, -1); }
    int32_t pluginOp24() override { return hit(24, -1); }
    int32_t toFloat(int32_t a0, uint32_t a1, float* a2) override { return hit(4, a0); }
    int32_t toInteger(int32_t a0, float a1, uint32_t* a2) override { return hit(5, a0); }
    int32_t op6(int32_t a0, Word a1, Word a2) override { return hit(6, a0); }
    int32_t op7(int32_t a0, float a1, Word a2) override { return hit(7, a0); }
    int32_t op8(int32_t a0, Word a1, Word a2, Word a3) override { return hit(8, a0); }
    int32_t op9(int32_t a0, Word a1, Word a2) override { return hit(9, a0); }
    int32_t getCount(uint32_t* a0) override { *a0 = count; return hit(10, -1); }
    int32_t getSubCount(uint32_t* a0) override { *a0 = count; return hit(11, -1); }
    int32_t op12(int32_t a0, Word a1) override { return hit(12, a0); }
    int32_t getName(int32_t a0, char* a1, Word a2) override { return hit(13, a0); }
    int32_t op14(int32_t a0, Word a1, Word a2) override { return hit(14, a0); }
    int32_t getValueFloat(int32_t a0, float* a1) override { return hit(15, a0); }
    int32_t getMinFloat(int32_t a0, float* a1) override { return hit(16, a0); }
    int32_t getMaxFloat(int32_t a0, float* a1) override { return hit(17, a0); }
    int32_t op18(int32_t a0, float* a1) override { return hit(18, a0); }
    int32_t op19(int32_t a0, float* a1) override { return hit(19, a0); }
    int32_t op20(int32_t a0, Word a1, Word a2) override { return hit(20, a0); }
    int32_t op21(int32_t a0, Word a1) override { return hit(21, a0); }
    int32_t op22(int32_t a0, Word a1, Word a2, Word a3) override { return hit(22, a0); }
    int32_t op23(int32_t a0, Word a1, Word a2) override { return hit(23, a0); }
    int32_t op24(int32_t a0, Word a1) override { return hit(24, a0); }
    int32_t op25(int32_t a0, Word a1, Word a2) override { return hit(25, a0); }
    int32_t op26(int32_t a0, Word a1, Word a2) override { return hit(26, a0); }
    int32_t op27(int32_t a0, Word a1) override { return hit(27, a0); }
    int32_t op28(int32_t a0, Word a1, Word a2) override { return hit(28, a0); }
    int32_t op29(int32_t a0, Word a1, Word a2) override { return hit(29, a0); }
    int32_t op30(int32_t a0, Word a1, Word a2) override { return hit(30, a0); }
    int32_t op31(int32_t a0, Word a1, Word a2) override { return hit(31, a0); }
    int32_t op32(int32_t a0, Word a1) override { return hit(32, a0); }
    int32_t op33(int32_t a0, Word a1) override { return hit(33, a0); }
    int32_t op34(int32_t a0, Word a1) override { return hit(34, a0); }
    int32_t op35(int32_t a0, Word a1) override { return hit(35, a0); }
    int32_t op36(int32_t a0, Word a1) override { return hit(36, a0); }
    int32_t op37(int32_t a0, Word a1) override { return hit(37, a0); }
    int32_t op38(int32_t a0, Word a1) override { return hit(38, a0); }
    int32_t setValueFloat(int32_t a0, float a1) override { return hit(39, a0); }
    int32_t op40(int32_t a0, float a1) override { return hit(40, a0); }
    int32_t op41(int32_t a0, float a1) override { return hit(41, a0); }
    int32_t op42(int32_t a0, float a1) override { return hit(42, a0); }
    int32_t op43(int32_t a0, float a1) override { return hit(43, a0); }
    int32_t op44(int32_t a0, Word a1) override { return hit(44, a0); }
    int32_t op45(int32_t a0, Word a1) override { return hit(45, a0); }
    int32_t op46(int32_t a0, Word a1) override { return hit(46, a0); }
    int32_t op47(int32_t a0, Word a1) override { return hit(47, a0); }
    int32_t op48(int32_t a0, Word a1) override { return hit(48, a0); }
    int32_t op49(int32_t a0, Word a1) override { return hit(49, a0); }
    int32_t op50(int32_t a0, Word a1) override { return hit(50, a0); }
    int32_t op51(int32_t a0, Word a1) override { return hit(51, a0); }
    int32_t op52(int32_t a0, Word a1) override { return hit(52, a0); }
    int32_t op53(int32_t a0, Word a1) override { return hit(53, a0); }
    int32_t op54(int32_t a0, Word a1) override { return hit(54, a0); }
    int32_t op55(Word a0, Word a1, Word a2) override { return hit(55, -1); }
    int32_t op56(Word a0, Word a1) override { return hit(56, -1); }
    int32_t op57(Word a0, Word a1, Word a2) override { return hit(57, -1); }
    int32_t op58(Word a0, Word a1, Word a2) override { return hit(58, -1); }
    int32_t op59(Word a0, Word a1) override { return hit(59, -1); }
    int32_t op60(Word a0, Word a1, Word a2) override { return hit(60, -1); }
    int32_t op61(int32_t a0, Word a1) override { return hit(61, a0); }
    int32_t getValue(int32_t a0, uint32_t* a1) override { return hit(62, a0); }
    int32_t getMin(int32_t a0, uint32_t* a1) override { return hit(63, a0); }
    int32_t getMax(int32_t a0, uint32_t* a1) override { return hit(64, a0); }
    int32_t op65(int32_t a0, int32_t* a1) override { return hit(65, a0); }
    int32_t op66(int32_t a0, int32_t* a1) override { return hit(66, a0); }
    int32_t op67(int32_t a0, int32_t* a1) override { return hit(67, a0); }
    int32_t op68(int32_t a0, Word a1, Word a2) override { return hit(68, a0); }
    int32_t setValue(int32_t a0, uint32_t a1) override { return hit(69, a0); }
    int32_t op70(int32_t a0, uint32_t a1) override { return hit(70, a0); }
    int32_t op71(int32_t a0, uint32_t a1) override { return hit(71, a0); }
    int32_t op72(int32_t a0, Word a1) override { return hit(72, a0); }
    int32_t op73(int32_t a0, uint32_t a1) override { return hit(73, a0); }
    int32_t op74(int32_t a0, uint32_t a1) override { return hit(74, a0); }
    int32_t op75(int32_t a0, Word a1) override { return hit(75, a0); }
    int32_t op76(int32_t a0, Word a1) override { return hit(76, a0); }
    int32_t op77(int32_t a0, Word a1, Word a2) override { return hit(77, a0); }
    int32_t op78(int32_t a0, Word a1, Word a2) override { return hit(78, a0); }
    int32_t op79(int32_t a0, Word a1, Word a2, Word a3) override { return hit(79, a0); }
    int32_t op80(int32_t a0, Word a1, Word a2, Word a3) override { return hit(80, a0); }
    int32_t getItemCount(uint32_t kind, uint32_t* n) override
    {
        *n = kind == 2 ? meters : 3;
        return hit(104, int32_t(kind));
    }
    int32_t getStringCount(uint32_t, uint32_t channel, uint32_t*) override { return hit(105, int32_t(channel)); }
    int32_t getStringLength(uint32_t, uint32_t channel, uint32_t, uint32_t*) override { return hit(106, int32_t(channel)); }
    int32_t getString(uint32_t, uint32_t channel, uint32_t, char*, uint32_t) override { return hit(107, int32_t(channel)); }

    int32_t op = 0;
    int32_t number = -1;
    bool wasLocked = false;
    int32_t answer = 0;
    uint32_t count = 20;
    uint32_t meters = 8;

private:
    int32_t hit(int32_t which, int32_t given)
    {
        op = which;
        number = given;
        // Another thread can take the lock only when the caller does not hold it.
        bool free = false;
        std::thread([&] {
            if (lock_->try_lock()) {
                free = true;
                lock_->unlock();
            }
        }).join();
        wasLocked = !free;
        return answer;
    }
    std::shared_ptr<std::recursive_mutex> lock_;
};

struct Half {
    Half(int32_t mode, uint32_t count, bool commonRange = true)
        : lock(std::make_shared<std::recursive_mutex>()), fake(new FakePlugin(lock))
    {
        fake->count = count;
        auto* plugin = static_cast<KestrelPlugin::IKestrelPlugin_203*>(fake->QueryInterface(&Kestrel::IKestrelPlugin_203_iid));
        held = adoptInterface(plugin);
        decorator = createKestrelPluginClassOffsetDecorator(
            lock, held, std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(count, mode), commonRange),
            std::make_shared<CPluginVuOffsetConverter>(OffsetFigures::forMode(fake->meters, mode)));
        info = adoptInterface(static_cast<KVP::IParameterInfoProvider_216*>(
            decorator->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid)));
        channels = adoptInterface(
            static_cast<KVP::IChannelProperty_203*>(decorator->QueryInterface(&Kestrel::IChannelProperty_203_iid)));
    }
    // The plug-in's number that outer parameter `p` reaches.
    int32_t inner(int32_t p)
    {
        uint32_t v = 0;
        EXPECT_EQ(info->getValue(p, &v), 0);
        EXPECT_EQ(fake->op, 62);
        return fake->number;
    }
    uint32_t outerCount()
    {
        uint32_t n = 0;
        EXPECT_EQ(info->getCount(&n), 0);
        return n;
    }
    std::shared_ptr<std::recursive_mutex> lock;
    FakePlugin* fake;
    std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> held;
    std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> decorator;
    std::shared_ptr<KVP::IParameterInfoProvider_216> info;
    std::shared_ptr<KVP::IChannelProperty_203> channels;
};

} // namespace

TEST(PluginOffsetDecorator, ParametersAndCountsAreTheHalfs)
{
    {
        Half h(2, 20);
        EXPECT_EQ(h.inner(3), 13);
        EXPECT_EQ(h.outerCount(), 10u);
        EXPECT_EQ(h.inner(1500), 1500); // common to both halves
        EXPECT_TRUE(h.fake->wasLocked);
    }
    {
        Half h(1, 7);
        EXPECT_EQ(h.outerCount(), 3u);
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(h.inner(p), p);
    }
    {
        Half h(2, 7);
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(h.inner(p), p + 3);
    }
    for (int32_t mode : {0, 3}) {
        Half h(mode, 20);
        EXPECT_EQ(h.inner(13), 13);
        EXPECT_EQ(h.inner(25), 25); // the whole plug-in: its own business
        EXPECT_EQ(h.outerCount(), 20u);
    }
}

// A half reaches only its own parameters: a number past its count would
// land in the other half (or on the odd parameter neither half owns), so it
// is refused as a failed conversion and the plug-in is never asked.
TEST(PluginOffsetDecorator, ANumberPastTheHalfIsRefused)
{
    const struct {
        int32_t mode;
        uint32_t count;
        bool commonRange;
        int32_t outer;
    } refused[] = {
        {1, 20, true, 10}, {2, 20, true, 10}, {1, 7, true, 3}, {2, 7, true, 3},
        {2, 20, true, 10000}, {2, 20, true, -1},
        {2, 20, false, 1500}, // the TQ plug-ins have no common numbers
    };
    for (const auto& k : refused) {
        Half h(k.mode, k.count, k.commonRange);
        h.fake->op = 0;
        uint32_t v = 0;
        EXPECT_EQ(h.info->getValue(k.outer, &v), c(0x80000004)) << k.mode << " " << k.count << " " << k.outer;
        EXPECT_EQ(h.fake->op, 0) << k.outer;
    }
    Half h(2, 20);
    EXPECT_EQ(h.inner(9), 19);
    EXPECT_EQ(h.inner(1000), 1000);
}

// The read-only table runs the full table's operations.
TEST(PluginOffsetDecorator, TheReadOnlyTableTranslatesLikeTheFullOne)
{
    Half h(2, 20);
    auto* view = static_cast<KVP::IConstParameterInfoProvider_214*>(
        h.decorator->QueryInterface(&Kestrel::IConstParameterInfoProvider_214_iid));
    ASSERT_NE(view, nullptr);
    uint32_t v = 0;
    EXPECT_EQ(view->getMax(4, &v), 0);
    EXPECT_EQ(h.fake->op, 64);
    EXPECT_EQ(h.fake->number, 14);
    EXPECT_EQ(view->op56(7, 8), 0); // not a parameter operation: passed as it is
    EXPECT_EQ(h.fake->op, 56);
    view->Release();
}

TEST(PluginOffsetDecorator, MeterChannelsKeepThePluginsPairing)
{
    Half h(2, 20);
    const struct {
        uint32_t outer;
        int32_t inner;
    } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}};
    for (const auto& k : cases) {
        EXPECT_EQ(h.channels->getStringCount(2, k.outer, nullptr), 0);
        EXPECT_EQ(h.fake->number, k.inner) << k.outer;
    }
    EXPECT_EQ(h.channels->getString(1, 2, 0, nullptr, 0), 0); // another kind passes
    EXPECT_EQ(h.fake->number, 2);
    uint32_t n = 0;
    EXPECT_EQ(h.channels->getItemCount(2, &n), 0);
    EXPECT_EQ(n, 8u); // not halved
}

TEST(PluginOffsetDecorator, OneCountAndThePartsOfAMissingInterface)
{
    Half h(1, 20);
    auto* assign =
        static_cast<KVP::IEncoderAssign_203*>(h.decorator->QueryInterface(&Kestrel::IEncoderAssign_203_iid));
    ASSERT_NE(assign, nullptr); // the part exists without the plug-in's interface
    uint32_t n = 0;
    EXPECT_EQ(assign->getAssignCount(&n), c(0x80000001));
    auto* viaPlugin = static_cast<Foundation::IUnknown*>(h.decorator->QueryInterface(&Foundation::IUnknown_iid));
    auto* viaAssign = static_cast<Foundation::IUnknown*>(assign->QueryInterface(&Foundation::IUnknown_iid));
    EXPECT_EQ(viaPlugin, viaAssign);
    EXPECT_EQ(static_cast<void*>(viaPlugin), static_cast<void*>(h.decorator.get()));
    auto* whole = dynamic_cast<CKestrelPluginClassOffsetDecorator*>(h.decorator.get());
    ASSERT_NE(whole, nullptr);
    const int32_t before = whole->references();
    assign->AddRef();
    EXPECT_EQ(whole->references(), before + 1);
    EXPECT_EQ(viaPlugin->Release(), before); // released through another part
    viaAssign->Release();
    assign->Release();
    assign->Release();
}

TEST(PluginOffsetDecorator, FailuresComposeWithTheirKind)
{
    Half h(2, 20);
    h.fake->answer = -1;
    uint32_t v = 0;
    // L: the plug-in's operations; P: a parameter's.
    EXPECT_EQ(h.decorator->pluginOp6(1), compose(-1, 0x80000003));
    EXPECT_EQ(h.info->getValue(3, &v), compose(-1, 0x80000005));
    // N: the caller's count stays unwritten.
    v = 77;
    EXPECT_EQ(h.info->getCount(&v), compose(-1, 0x80000004));
    EXPECT_EQ(v, 77u);
    // L0: the plug-in's answer as it is.
    EXPECT_EQ(h.decorator->pluginOp21(), -1);
    // No host lock: L 2, P 3, L0 0; without a converter P answers 2 first.
    const auto converter = std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(20, 2), true);
    for (const bool withConverter : {true, false}) {
        auto unlocked = createKestrelPluginClassOffsetDecorator(nullptr, h.held, withConverter ? converter : nullptr,
                                                                withConverter ? converter : nullptr);
        EXPECT_EQ(unlocked->pluginOp6(1), c(0x80000002));
        EXPECT_EQ(unlocked->pluginOp21(), 0);
        auto* info =
            static_cast<KVP::IParameterInfoProvider_216*>(unlocked->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid));
        EXPECT_EQ(info->getValue(3, &v), c(withConverter ? 0x80000003 : 0x80000002));
        info->Release();
    }
}

// An editor's window thread takes and drops references while the host task
// does the same: no count may be lost, or an object dies while held (or
// never dies).
TEST(PluginOffsetDecorator, ReferencesTakenOnSeveralThreadsAreNotLost)
{
    Half h(1, 20);
    auto* whole = dynamic_cast<CKestrelPluginClassOffsetDecorator*>(h.decorator.get());
    ASSERT_NE(whole, nullptr);
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> system = createKestrelSystemGui({}, 1, 1);
    ASSERT_TRUE(system);
    const auto converter = std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(20, 1), true);
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> outer =
        createKestrelSystemGuiOffsetDecorator(h.lock, system, converter, converter);
    ASSERT_TRUE(outer);
    const int32_t outerBefore = outer->AddRef() - 1;
    outer->Release();
    const int32_t wholeBefore = whole->references();
    const int32_t systemBefore = system->AddRef() - 1;
    system->Release();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 200000; ++i) {
                whole->AddRef();
                system->AddRef();
                outer->AddRef();
                outer->Release();
                h.channels->AddRef();
                h.channels->Release();
                system->Release();
                whole->Release();
            }
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(whole->references(), wholeBefore);
    EXPECT_EQ(system->AddRef() - 1, systemBefore);
    system->Release();
    EXPECT_EQ(outer->AddRef() - 1, outerBefore);
    outer->Release();
}
