// The protocol's messages: the builders' bytes and the parsers' answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountingFacade.h"
#include "FieldMemoryFacade.h"
#include "LinearWriteBuffer.h"
#include "Loopback.h"
#include "comctrl_CnpMessages.h"
#include "olib_OVariant.h"

using namespace ComControl;
using ComControl::Testing::LinearWriteBuffer;

namespace {

using Bytes = std::vector<uint8_t>;

struct RecordingExecutor : IEventExecutor {
    uint32_t execute(int32_t unitOrder, uint32_t factor, const char* name, const char*) override
    {
        ++calls;
        lastOrder = unitOrder;
        lastFactor = factor;
        lastName = name;
        return result;
    }
    int calls = 0;
    int32_t lastOrder = -1;
    uint32_t lastFactor = 0;
    std::string lastName;
    uint32_t result = 0;
};

struct ByteFactor : IPacketDataConverter {
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t v) override { return v; }
    uint32_t convertIncoming(uint32_t v) override { return v + 0x100; }
};

} // namespace

TEST(ProtocolMessages, AssociateCommandFixtures)
{
    LinearWriteBuffer b(128);
    uint32_t size = 0;
    ASSERT_EQ(cnpMakeAssociateCmd(&b, nullptr, false, nullptr, &size), 0u);
    EXPECT_EQ(size, 34u);
    const Bytes m = b.content();
    const char *field = nullptr, *root = nullptr;
    bool receives = true;
    ASSERT_EQ(cnpParseAssociateCmd(m.data(), size, &field, &receives, &root), 0u);
    EXPECT_STREQ(field, "");
    EXPECT_FALSE(receives);
    EXPECT_STREQ(root, "");

    // An older peer sends two items.
    LinearWriteBuffer older(64);
    uint32_t pos = 0;
    cnpSetHeader(&older, &pos, PRM_ASSOCIATE_CMD, 2);
    cnpAddString(&older, &pos, "Mixing");
    const uint8_t direction = 0x80;
    cnpAddData(&older, &pos, CNP_UINT8, &direction, 1, nullptr);
    cnpSetSize(&older, &pos);
    const Bytes o = older.content();
    ASSERT_EQ(cnpParseAssociateCmd(o.data(), pos, &field, &receives, &root), 0u);
    EXPECT_STREQ(field, "Mixing");
    EXPECT_TRUE(receives);
    EXPECT_STREQ(root, "");

    Bytes bad = m;
    bad[9 + 6 + 5] = 0x01;  // the direction byte
    EXPECT_EQ(cnpParseAssociateCmd(bad.data(), size, &field, &receives, &root), CNP_E_MALFORMED);
    EXPECT_EQ(cnpParseEstablishCmd(m.data(), size, &root), CNP_E_COMMAND);
}

TEST(ProtocolMessages, EndAndReplies)
{
    LinearWriteBuffer b(64);
    uint32_t pos = 0;
    ASSERT_EQ(cnpMakeEndCmd(&b, &pos), 0u);
    EXPECT_EQ(b.content(), (Bytes{0x11, 0, 0, 0, 4, 0x01, 0x05, 0x01, 0}));
    EXPECT_EQ(cnpParseEndCmd(b.data()), 0u);
    EXPECT_EQ(cnpParseEndCmd(nullptr), CNP_E_ARGUMENT);

    LinearWriteBuffer r(64);
    uint32_t size = 0;
    ASSERT_EQ(cnpMakeTellStructureReply(&r, 0, "Mixing", 1, 1, &size), 0u);
    const Bytes m = r.content();
    // Equal structure and data travel as "differs: 0".
    EXPECT_EQ(m[size - 7], 0);
    EXPECT_EQ(m[size - 1], 0);
    uint32_t result = 9;
    const char* id = nullptr;
    uint8_t structureEqual = 0, dataEqual = 0;
    ASSERT_EQ(cnpParseTellStructureReply(m.data(), size, &result, &id, &structureEqual, &dataEqual), 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(id, "Mixing");
    EXPECT_EQ(structureEqual, 1);
    EXPECT_EQ(dataEqual, 1);
}

TEST(ProtocolMessages, SetPrmAddressForms)
{
    const uint32_t ids[3] = {4, 2, 1}, indices[3] = {0, 7, 0};
    OVariant value(5);
    CnpSetPrmRequest request;
    request.value = &value;

    LinearWriteBuffer byIds(256);
    uint32_t size = 0;
    CnpAddress a;
    a.ids = ids;
    a.indices = indices;
    a.levels = 3;
    ASSERT_EQ(cnpMakeSetPrmCmd(&byIds, "Mixing", request, 0x21, nullptr, a, &size), 0u);
    Bytes m = byIds.content();
    // The root id without text is a string item of count 0.
    EXPECT_EQ(Bytes(m.begin() + 9 + 7 + 12, m.begin() + 9 + 7 + 12 + 5), (Bytes{0x31, 0, 0, 0, 0}));
    CnpParsedPrm parsed;
    OVariant got;
    ASSERT_EQ(cnpParseSetPrmCmd(m.data(), size, &parsed, &got), 0u);
    EXPECT_EQ(parsed.rootId, nullptr);
    EXPECT_EQ(parsed.path, nullptr);
    EXPECT_EQ(parsed.levels, 3u);
    EXPECT_EQ(parsed.ids[2], 1u);
    EXPECT_EQ(parsed.indices[1], 7u);
    EXPECT_EQ(parsed.factor, 0x21u);
    EXPECT_EQ(int32_t(got.getInteger()), 5);

    LinearWriteBuffer byPath(256);
    a.ids = nullptr;
    a.path = "InputChannel/Fader/Level";
    a.rootId = "Mixing";
    ASSERT_EQ(cnpMakeSetPrmCmd(&byPath, "Mixing", request, 0x21, nullptr, a, &size), 0u);
    m = byPath.content();
    ASSERT_EQ(cnpParseSetPrmCmd(m.data(), size, &parsed, &got), 0u);
    EXPECT_STREQ(parsed.path, "InputChannel/Fader/Level");
    EXPECT_STREQ(parsed.rootId, "Mixing");

    OVariant floating(1.5f);
    request.value = &floating;
    LinearWriteBuffer refused(256);
    EXPECT_EQ(cnpMakeSetPrmCmd(&refused, "Mixing", request, 0x21, nullptr, a, &size), CNP_E_VALUE);
    EXPECT_EQ(refused.committed(), 0u);
}

TEST(ProtocolMessages, SetPrmParserRefusesLevelsItDoesNotCarry)
{
    // Six levels, or ids and indices of other counts than the level count.
    const uint32_t ids[6] = {1, 1, 1, 1, 1, 1}, indices[6] = {};
    OVariant value(5);
    CnpSetPrmRequest request;
    request.value = &value;
    CnpAddress a;
    a.ids = ids;
    a.indices = indices;
    a.levels = 6;
    LinearWriteBuffer b(256);
    uint32_t size = 0;
    EXPECT_EQ(cnpMakeSetPrmCmd(&b, "Mixing", request, 1, nullptr, a, &size), CNP_E_ARGUMENT);

    LinearWriteBuffer forged(256);
    uint32_t pos = 0;
    cnpSetHeader(&forged, &pos, PRM_SETPRM_CMD, 8);
    const uint16_t zero = 0, levels = 2;
    cnpAddData(&forged, &pos, CNP_UINT16, &zero, 1, nullptr);
    cnpAddString(&forged, &pos, "Mixing");
    cnpAddString(&forged, &pos, nullptr, false);
    cnpAddData(&forged, &pos, CNP_UINT16, &levels, 1, nullptr);
    cnpAddData(&forged, &pos, CNP_UINT32, ids, 3, nullptr);
    cnpAddData(&forged, &pos, CNP_UINT32, indices, 2, nullptr);
    const uint32_t factor = 1;
    cnpAddData(&forged, &pos, CNP_UINT32, &factor, 1, nullptr);
    cnpAddVariant(&forged, &pos, value);
    cnpSetSize(&forged, &pos);
    CnpParsedPrm parsed;
    OVariant got;
    EXPECT_EQ(cnpParseSetPrmCmd(forged.data(), pos, &parsed, &got), CNP_E_MALFORMED);
}

TEST(ProtocolMessages, ArrayOfTenValuesWithOneFactor)
{
    const uint32_t ids[1] = {3}, from[1] = {0}, to[1] = {9};
    int16_t values[10];
    for (int i = 0; i < 10; ++i)
        values[i] = int16_t(-i);
    const uint8_t factor = 0x21;
    CnpAddress a;
    a.ids = ids;
    a.indices = from;
    a.last = to;
    a.levels = 1;
    LinearWriteBuffer b(512);
    uint32_t size = 0;
    ByteFactor converter;
    ASSERT_EQ(cnpMakeSetPrmArrayCmd(&b, CNP_INT16, values, 10, &factor, 1, &converter, "Mixing", a, &size), 0u);
    const Bytes m = b.content();
    CnpParsedPrm parsed;
    uint8_t kind = 0;
    int16_t received[16] = {};
    uint32_t count = 0;
    uint32_t factors[16] = {};
    ASSERT_EQ(cnpParseSetPrmArrayCmd(m.data(), size, &parsed, &kind, received, sizeof received, &count, factors, 16,
                                     &converter),
              0u);
    EXPECT_EQ(kind, CNP_INT16);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(received[9], -9);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(factors[i], 0x121u) << i;
    EXPECT_EQ(parsed.last[0], 9u);
    // A value buffer too small for the item is refused.
    EXPECT_EQ(cnpParseSetPrmArrayCmd(m.data(), size, &parsed, &kind, received, 19, &count, factors, 16, nullptr),
              CNP_E_MALFORMED);
}

TEST(ProtocolMessages, FileAndFolderMessagesWithOptionalItems)
{
    LinearWriteBuffer b(256);
    uint32_t pos = 0;
    cnpSetHeader(&b, &pos, FILE_STARTSEND_CMD, 5);
    const uint32_t zero = 0, factor = 0x21, fileSize = 12;
    cnpAddData(&b, &pos, CNP_UINT32, &zero, 1, nullptr);
    cnpAddData(&b, &pos, CNP_UINT32, &factor, 1, nullptr);
    cnpAddString(&b, &pos, "LOG");
    cnpAddString(&b, &pos, "a.txt");
    cnpAddData(&b, &pos, CNP_UINT32, &fileSize, 1, nullptr);
    cnpSetSize(&b, &pos);
    const char *name = nullptr, *path = nullptr;
    uint32_t size = 0, f = 0, hashLength = 9;
    const uint8_t* hash = reinterpret_cast<const uint8_t*>("x");
    ASSERT_EQ(cnpParseFileStartSendCmd(b.data(), pos, &name, &path, &size, &f, &hash, &hashLength), 0u);
    EXPECT_EQ(hash, nullptr);
    EXPECT_EQ(hashLength, 0u);
    EXPECT_EQ(size, 12u);

    LinearWriteBuffer d(128);
    pos = 0;
    cnpSetHeader(&d, &pos, DIR_STARTSYNC_REPLY, 3);
    cnpAddData(&d, &pos, CNP_UINT32, &zero, 1, nullptr);
    cnpAddData(&d, &pos, CNP_UINT32, &factor, 1, nullptr);
    cnpAddString(&d, &pos, "Snapshot");
    cnpSetSize(&d, &pos);
    uint32_t status = 9;
    const char* text = "x";
    ASSERT_EQ(cnpParseDirStartSyncReply(d.data(), pos, &status, &f, &text), 0u);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(cnpParseDirStartSyncReply(d.data(), pos, &status, &f, nullptr), 0x80000000u);

    LinearWriteBuffer n(64);
    EXPECT_EQ(cnpMakeDirStartSyncCmd(&n, &size, nullptr, 1), 0x80000000u);
    EXPECT_EQ(cnpMakeFileRemoveCmd(&n, &size, "LOG", nullptr, 1), CNP_E_ARGUMENT);
}

TEST(ProtocolMessages, EventsFromThisSideAreReadNotRun)
{
    LinearWriteBuffer b(256);
    uint32_t size = 0;
    ASSERT_EQ(cnpMakeEventCmd(&b, &size, "uievt", "FRM:1", 0x61), 0u);
    const Bytes m = b.content();
    RecordingExecutor executor;
    uint32_t factor = 0;
    const char *name = nullptr, *text = nullptr;
    // Own factor 0x61: the event came from here and is not run again.
    EXPECT_EQ(cnpParseEventCmd(m.data(), size, &executor, 0x61, 0, &factor, &name, &text), 0u);
    EXPECT_EQ(executor.calls, 0);
    // A Sorrel receiver runs every event, under its own factor.
    EXPECT_EQ(cnpParseEventCmd(m.data(), size, &executor, 0xA3, 1, &factor, &name, &text), 0u);
    EXPECT_EQ(executor.calls, 1);
    EXPECT_EQ(executor.lastFactor, 0xA3u);
    EXPECT_EQ(executor.lastOrder, 1);
    executor.result = 0x80000006;
    EXPECT_EQ(cnpParseEventCmd(m.data(), size, &executor, 0x21, 1, &factor, &name, &text), 0x80003002u);
    EXPECT_EQ(executor.lastFactor, 0x61u);

    uint32_t storage = 0;
    ASSERT_EQ(cnpEventStorageSize(&storage, CNP_VERSION, m.data(), size), 0u);
    EXPECT_EQ(storage, 6u + 6u + 29u);
    EXPECT_EQ(cnpMakeEventCmd(&b, nullptr, "a", "b", 1), CNP_E_ARGUMENT);
}

// The digests of a root whose export cannot be sized go out as zeros, never
// as whatever the buffers held.
TEST(ProtocolMessages, DigestsOfAnUnsizedRootAreZero)
{
    auto field = Testing::makeField({{"Setup", "Setup", "sync-setup.xml"}});
    FieldMemoryFacade inner(field.get(), 5);
    Testing::CountingFacade facade(&inner);
    auto digests = [&]() {
        LinearWriteBuffer b(512);
        uint32_t size = 0;
        EXPECT_EQ(cnpMakeTellStructureCmd(&b, &facade, "Setup", &size), 0u);
        const Bytes m = b.content();
        Bytes out;
        CNP_PARSER parser{};
        EXPECT_EQ(cnpStartParser(m.data(), uint32_t(m.size()), &parser), 0u);
        while (cnpPeekKind(m.data(), &parser) != 0) {
            const uint8_t kind = cnpPeekKind(m.data(), &parser);
            const uint8_t* data = nullptr;
            uint32_t count = 0;
            if (cnpGetDataPtr(m.data(), &parser, kind == CNP_STRING, &data, &count) != 0)
                break;
            if (kind != CNP_STRING && count == 16)
                out.insert(out.end(), data, data + 16);
        }
        return out;
    };
    const Bytes sized = digests();
    ASSERT_EQ(sized.size(), 32u);
    EXPECT_NE(sized, Bytes(32, 0));
    facade.failExportSize = true;
    EXPECT_EQ(digests(), Bytes(32, 0));
}
