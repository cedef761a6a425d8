// Console-side services: value formatting, the error pool, the command
// repository.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CommandRepository.h"
#include "MixConsoleErrorPool.h"
#include "oswrap.h"
#include "valfmt.h"

TEST(ValueFormatting, TablesFixedPointAndSiNumbers)
{
    const int16_t steps[] = {10, 20, 40};
    EXPECT_DOUBLE_EQ(valfmt_tablePosition(steps, 3, 15), 0.5);
    EXPECT_DOUBLE_EQ(valfmt_tablePosition(steps, 3, 30), 1.5);
    EXPECT_DOUBLE_EQ(valfmt_tablePosition(steps, 3, 40), 2.0);
    EXPECT_DOUBLE_EQ(valfmt_tablePosition(steps, 3, 5), 0.0);
    const int16_t pair[] = {10, 20};
    const struct {
        int32_t value;
        uint32_t mode;
        int16_t snapped;
    } snaps[] = {{15, 0, 10}, {15, 2, 20}, {16, 0, 20}, {19, 1, 10}, {20, 1, 20}, {-5, 2, 10}, {99, 1, 20}};
    for (const auto& s : snaps)
        EXPECT_EQ(valfmt_snapToTable(pair, 2, s.value, s.mode), s.snapped) << s.value << " mode " << s.mode;
    EXPECT_EQ(valfmt_snapToTable(nullptr, 2, 15, 0), 0);

    char text[32];
    EXPECT_EQ(valfmt_formatFixed(text, sizeof text, 1234, 2, 0), 6u);
    EXPECT_STREQ(text, "12.34");
    EXPECT_EQ(valfmt_formatFixed(text, sizeof text, 1234, 2, 1), 9u);
    EXPECT_EQ(std::string(text), "12\xF0\x5F\xF0\x63\xF0\x64");
    valfmt_formatFixed(text, sizeof text, -12345, 3, 1);
    EXPECT_EQ(std::string(text), "-12\xF0\x5F\xF0\x63\xF0\x64");  // five characters besides the point
    valfmt_formatFixed(text, sizeof text, -29768, 0, 0);
    EXPECT_EQ(std::string(text), "-\xE2\x88\x9E");
    valfmt_formatFixed(text, sizeof text, -29767, 0, 0);
    EXPECT_STREQ(text, "-29767");
    EXPECT_EQ(valfmt_formatFixed(text, 17, 1, 0, 0), 0u);
    EXPECT_EQ(valfmt_formatFixed(text, sizeof text, 1, 5, 0), 0u);

    uint32_t error = 0;
    EXPECT_DOUBLE_EQ(valfmt_parseSiNumber("1.5 k", 16, &error), 1500.0);
    EXPECT_DOUBLE_EQ(valfmt_parseSiNumber("2m", 16, &error), 0.002);
    EXPECT_EQ(error, 0u);
    // Every prefix letter, "E" too, whose letter also starts an exponent.
    const struct {
        const char* text;
        double value;
    } prefixed[] = {{"2E", 2e18}, {"2 E", 2e18}, {"1.5Y", 1.5e24}, {"3Z", 3e21}, {"4P", 4e15}, {"5T", 5e12},
                    {"6G", 6e9},  {"7M", 7e6},   {"8u", 8e-6},     {"9n", 9e-9}, {"1p", 1e-12}, {"2f", 2e-15},
                    {"3a", 3e-18}, {"4z", 4e-21}, {"5y", 5e-24},   {"2e3", 2000}, {"2E3k", 2e6}, {"-1.5 m", -0.0015}};
    for (const auto& c : prefixed) {
        error = 0;
        EXPECT_DOUBLE_EQ(valfmt_parseSiNumber(c.text, 16, &error), c.value) << c.text;
        EXPECT_EQ(error, 0u) << c.text;
    }
    EXPECT_DOUBLE_EQ(valfmt_parseSiNumber("3 x", 16, &error), 0.0);
    EXPECT_EQ(error, 0x80000000u);
    error = 0;
    valfmt_parseSiNumber("1 k m", 16, &error);
    EXPECT_EQ(error, 0x80000000u);
    for (const char* bad : {"2Ek", "k", "", "E2"}) {
        error = 0;
        EXPECT_DOUBLE_EQ(valfmt_parseSiNumber(bad, 16, &error), 0.0) << bad;
        EXPECT_EQ(error, 0x80000000u) << bad;
    }
    // The maximum counts the characters kept: "12k" cut to two is 12.
    error = 0;
    EXPECT_DOUBLE_EQ(valfmt_parseSiNumber("12k", 2, &error), 12.0);
    EXPECT_EQ(valfmt_parseSiNumber("12", 0, &error), 0.0);
    EXPECT_EQ(error, 0x80000000u);
    EXPECT_EQ(valfmt_countDigits(9), 0u);
    EXPECT_EQ(valfmt_countDigits(10), 1u);
}

namespace {

struct Pool : ::testing::Test {
    void SetUp() override
    {
        oswrap_init();
        const OSWRAP_SEM_DEF def{0, 0, 1, "ALRTPOOL"};
        oswrap_createSemaphore(18, &def);
    }
    void TearDown() override { oswrap_exit(); }
    static MIXERROR_POST_RECORD byName(const char* name, uint32_t kind, uint32_t count = 0)
    {
        MIXERROR_POST_RECORD r{};
        std::strncpy(r.name, name, sizeof r.name);
        r.numberOrCode = 7;
        r.kind = kind;
        r.parameterCount = count;
        for (int i = 0; i < 5; ++i)
            std::snprintf(r.parameters[i], 64, "p%d", i);
        return r;
    }
};

} // namespace

TEST_F(Pool, QueuesHistoryAndConversion)
{
    MIXERROR::MixConsoleErrorPool pool;
    MIXERROR_POST_RECORD r = byName("recallFailed", 2);
    EXPECT_EQ(pool.postError(&r), 0x80000002u);  // before initialisation
    ASSERT_EQ(pool.initialize(18, true), 0u);
    EXPECT_EQ(pool.initialize(18, true), 0x80000002u);
    static std::vector<uint32_t> calls;
    calls.clear();
    pool.setCallback([](uint32_t kind) { calls.push_back(kind); });

    for (uint32_t n = 0; n < 4; ++n) {
        r.numberOrCode = n;
        EXPECT_EQ(pool.postError(&r), 0u);
    }
    MIXERROR_ERROR_RECORD out{};
    for (uint32_t n = 1; n < 4; ++n) {
        ASSERT_EQ(pool.takeErrorLocked(2, &out), 0u);
        EXPECT_EQ(out.code, n);  // the oldest was overwritten
        EXPECT_EQ(out.number, 12u);
    }
    EXPECT_EQ(pool.takeErrorLocked(2, &out), 6u);

    for (int n = 0; n < 33; ++n) {
        MIXERROR_POST_RECORD h = byName("dntDevDetect", 4);
        EXPECT_EQ(pool.postError(&h), 0u);
    }
    for (int n = 0; n < 31; ++n)
        ASSERT_EQ(pool.takeErrorLocked(4, &out), 0u);
    ASSERT_EQ(pool.takeErrorLocked(4, &out), 0u);
    EXPECT_EQ(out.code, 0xFFFFFFFFu);
    EXPECT_EQ(out.number, 246u);
    EXPECT_EQ(pool.takeErrorLocked(4, &out), 6u);
    EXPECT_EQ(calls.size(), 4u + 33u);  // the dropped 33rd still calls back

    MIXERROR_POST_RECORD unknown = byName("noSuchError", 1, 3);
    MIXERROR_ERROR_RECORD stored{};
    mixerror_convertError(&unknown, &stored);
    EXPECT_EQ(stored.number, 369u);
    EXPECT_EQ(stored.parameterCount, 0u);
    MIXERROR_POST_RECORD many = byName("ssupdateFailed", 1, 9);
    mixerror_convertError(&many, &stored);
    EXPECT_EQ(stored.parameterCount, 5u);
    EXPECT_STREQ(stored.parameters[4], "p4");
    EXPECT_EQ(pool.postError(&many), 0u);
    EXPECT_EQ(pool.takeErrorLocked(1, &out), 0u);
    EXPECT_EQ(out.number, 17u);
    EXPECT_EQ(mixerror_setStatus(10), 0x80000000u);
    EXPECT_EQ(mixerror_setStatus(9), 0u);
    EXPECT_EQ(mixerror_getStatus(), 9u);
    mixerror_setStatus(0);
}

TEST_F(Pool, FullQueueWithoutOverwritingKeepsTheOldOnes)
{
    MIXERROR::MixConsoleErrorPool pool;
    ASSERT_EQ(pool.initialize(18, false), 0u);
    MIXERROR_POST_RECORD r = byName("recallFailed", 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(pool.postError(&r), 0u);
    EXPECT_EQ(pool.postError(&r), 0x80000003u);
    r.kind = 7;
    EXPECT_EQ(pool.postError(&r), 0x80000004u);
}

namespace {

struct CountingTrigger : TCM::ITrigger {
    void posted(uint32_t) override { ++posts; }
    void finished(uint32_t) override { ++finishes; }
    int posts = 0, finishes = 0;
};

} // namespace

TEST(CommandRepository, SlotsOrderAndStates)
{
    TCM::CommandRepository repo;
    CountingTrigger trigger;
    uint32_t index = 0;
    EXPECT_EQ(repo.takeNext(&index), 0x80000004u);
    ASSERT_EQ(repo.initialize(32, &trigger, nullptr), 0u);
    EXPECT_EQ(repo.takeNext(&index), 0x80000007u);

    uint32_t first = 0, second = 0;
    ASSERT_EQ(repo.post(1, 0, nullptr, "a", 5, nullptr, 0x11, &first), 0u);
    const std::string longText(300, 't');
    ASSERT_EQ(repo.post(2, 0, nullptr, longText.c_str(), 5, nullptr, 0x22, &second), 5u);
    uint32_t* params = nullptr;
    ASSERT_EQ(repo.parameters(&params, second), 0u);
    EXPECT_EQ(params[0], 0x22u);
    const auto* slot = reinterpret_cast<const TCM_COMMAND*>(params - 1);
    EXPECT_EQ(std::strlen(slot->text), 255u);
    for (int n = 2; n < 32; ++n)
        ASSERT_EQ(repo.post(1, 0, nullptr, "x", 6, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(repo.post(1, 0, nullptr, "x", 6, nullptr, 0, nullptr), 0x80000007u);
    EXPECT_EQ(trigger.posts, 32);

    ASSERT_EQ(repo.takeNext(&index), 0u);
    EXPECT_EQ(index, first);
    ASSERT_EQ(repo.takeNext(&index), 0u);
    EXPECT_EQ(index, second);

    EXPECT_EQ(repo.setTotal(first, 2), 0u);
    EXPECT_EQ(repo.setTotal(first, 3), 0x80000005u);
    EXPECT_EQ(repo.addProgress(first, 1, 0, 0, true), 0u);
    EXPECT_EQ(repo.addProgress(first, 1, 0, 0, true), 1u);
    EXPECT_EQ(trigger.finishes, 1);
    EXPECT_EQ(repo.cancel(first, 5), 0x80000005u);  // completed
    EXPECT_EQ(repo.cancel(second, 5), 0u);           // taken: queued again as a cancel order
    uint32_t* state = nullptr;
    repo.state(&state, second);
    EXPECT_EQ(state[0], 2u);

    uint32_t found = 99;
    EXPECT_EQ(repo._search(&found, 5), 0u);
    EXPECT_EQ(found, first);
    EXPECT_EQ(repo.release(first, 6), 0u);  // another client: answered 0, kept
    EXPECT_EQ(repo._search(&found, 5), 0u);
    EXPECT_EQ(repo.release(first, 5), 0u);
    EXPECT_EQ(repo._search(&found, 5), 0x80000007u);

    EXPECT_EQ(repo.end(second, 40), 0u);
    repo.state(&state, second);
    EXPECT_EQ(state[0], 5u);
    EXPECT_EQ(state[1], 3u);
}

// A name of 23 characters and a text of 255 fill their fields with the
// terminator; one character more is cut (answer 5) and never spills into the
// next field.
TEST(CommandRepository, NamesAndTextsThatFillTheirFields)
{
    TCM::CommandRepository repo;
    ASSERT_EQ(repo.initialize(8, nullptr, nullptr), 0u);
    const struct {
        size_t name, text;
        uint32_t answer;
    } cases[] = {{23, 255, 0}, {24, 255, 5}, {23, 256, 5}, {0, 0, 0}};
    for (const auto& c : cases) {
        const std::string name(c.name, 'n'), text(c.text, 't');
        uint32_t index = 0;
        ASSERT_EQ(repo.post(1, 7, c.name ? name.c_str() : nullptr, text.c_str(), 3, nullptr, 0, &index), c.answer)
            << c.name << "/" << c.text;
        uint32_t* params = nullptr;
        ASSERT_EQ(repo.parameters(&params, index), 0u);
        const auto* slot = reinterpret_cast<const TCM_COMMAND*>(params - 1);
        EXPECT_EQ(std::string(slot->name), name.substr(0, 23));
        EXPECT_EQ(std::string(slot->text), text.substr(0, 255));
        EXPECT_EQ(slot->state, 2u);  // the field after the text is untouched by it
        EXPECT_EQ(slot->target, 7u);
    }
}
