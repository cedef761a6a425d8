// Fuzz target: every reader of a received console-network-protocol message,
// over any bytes, in a buffer of exactly the received size (a read past it is
// a finding).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "comctrl_CnpMessages.h"
#include "comctrl_ConsoleNetworkProtocol.h"
#include "olib_OVariant.h"

using namespace ComControl;

namespace {

class Quiet : public IEventExecutor {
public:
    uint32_t execute(int32_t, uint32_t, const char*, const char*) override { return 0; }
};

class Same : public IPacketDataConverter {
public:
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t v) override { return v; }
    uint32_t convertIncoming(uint32_t v) override { return v; }
};

void walkItems(const uint8_t* m, uint32_t size)
{
    CNP_PARSER parser{};
    if (cnpStartParser(m, size, &parser) != CNP_OK)
        return;
    for (int i = 0; i < 300; ++i) {
        const uint8_t* data = nullptr;
        uint32_t count = 0;
        if (cnpPeekKind(m, &parser) == 0 || cnpGetDataPtr(m, &parser, cnpPeekKind(m, &parser) == CNP_STRING, &data, &count) != CNP_OK)
            break;
        if (data && count)
            (void)data[count - 1];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length > (1u << 20))
        return 0;
    const std::vector<uint8_t> copy(bytes, bytes + length);
    const uint8_t* m = copy.data();
    const uint32_t size = uint32_t(length);
    walkItems(m, size);

    const char *a = nullptr, *b = nullptr, *c = nullptr;
    bool flag = false;
    uint32_t u1 = 0, u2 = 0, u3 = 0, u4 = 0;
    uint8_t e1 = 0, e2 = 0;
    cnpParseAssociateCmd(m, size, &a, &flag, &b);
    cnpParseResultAndId(m, size, &u1, &a);
    cnpParseEstablishCmd(m, size, &a);
    cnpParseEndReply(m, size, &u1);
    cnpParseU16AndU32(m, size, &u1);
    cnpParseTellRootIdCmd(m, size, &u1, &a);
    cnpParseReqRootNumCmd(m, size);
    cnpParseReqRootNumReply(m, size, &u1, &u2);
    cnpParseReqRootIdReply(m, size, &u1, &u2, &a);
    cnpParseTellStructureReply(m, size, &u1, &a, &e1, &e2);
    cnpParseResult(m, size, &u1);

    CnpParsedPrm prm;
    OVariant value;
    cnpParseSetPrmCmd(m, size, &prm, &value);
    cnpParseSetDumpCmd(m, size, &prm);
    uint8_t kind = 0;
    uint8_t values[512];
    uint32_t factors[16];
    Same same;
    cnpParseSetPrmArrayCmd(m, size, &prm, &kind, values, sizeof values, &u1, factors, 16, &same);
    const uint8_t* data = nullptr;
    cnpParseSetFieldDumpCmd(m, size, &a, &u1, &u2, &data, &u3);

    const uint8_t* hash = nullptr;
    cnpParseFileStartSendCmd(m, size, &a, &b, &u1, &u2, &hash, &u3);
    cnpParseFileReqSendCmd(m, size, &u1, &a, &b);
    cnpParseFileCancelCmd(m, size, &u1, &a, &b);
    cnpParseFileRemoveCmd(m, size, &u1, &a, &b);
    cnpParseFileStartSendReply(m, size, &u1, &u2, &a, &b);
    cnpParseFileReqSendReply(m, size, &u1, &u2, &a, &b);
    cnpParseFileCancelReply(m, size, &u1, &u2, &a, &b);
    cnpParseFileRemoveReply(m, size, &u1, &u2, &a, &b);
    cnpParseFileSendCmd(m, size, &u1, &a, &b, &u2, &data, &u3, &u4);
    cnpParseFileSendReply(m, size, &u1, &u2, &a, &b, &u3, &u4);

    Quiet quiet;
    cnpParseEventCmd(m, size, &quiet, 0x61, 0, &u1, &a, &b);
    cnpParseEventReply(m, size, &u1, &a, &b, &u2);
    if (size > 0)
        cnpEventStorageSize(&u1, m[0], m, size);

    cnpParseDirStartSyncCmd(m, size, &u1, &a);
    cnpParseDirReqSyncCmd(m, size, &u1, &a);
    cnpParseDirFinishSyncCmd(m, size, &u1, &a);
    cnpParseDirStartSyncReply(m, size, &u1, &u2, &c, &a);
    cnpParseDirReqSyncReply(m, size, &u1, &u2, &a);
    cnpParseDirFinishSyncReply(m, size, &u1, &u2, &a);
    return 0;
}
