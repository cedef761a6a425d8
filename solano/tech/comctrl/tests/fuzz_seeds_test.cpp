// The seed corpora of the fuzz targets are what the builders write, plus the
// malformed cases (bad version, size one more and one less, an item count
// beyond the message, a short message, a frame length of 0xFFFFFFF8, a field
// dump larger than it says). This test keeps the committed seeds equal to
// the builders' output; with MIXPORT_WRITE_SEEDS=1 it writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ConsoleEvents.h"
#include "LinearWriteBuffer.h"
#include "comctrl_CnpMessages.h"
#include "olib_OVariant.h"

using namespace ComControl;
using ComControl::Testing::LinearWriteBuffer;
using Bytes = std::vector<uint8_t>;

namespace {

class Same : public IPacketDataConverter {
public:
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t v) override { return v; }
    uint32_t convertIncoming(uint32_t v) override { return v; }
};

template <class Build>
Bytes build(Build b)
{
    LinearWriteBuffer buffer(70000);
    EXPECT_EQ(b(buffer), 0u);
    return buffer.content();
}

Bytes frame(const char* tag, const Bytes& payload)
{
    Bytes f(tag, tag + 4);
    const uint32_t n = uint32_t(payload.size());
    for (int s = 24; s >= 0; s -= 8)
        f.push_back(uint8_t(n >> s));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void setBigEndian(Bytes& m, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m[at + i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t bigEndian(const Bytes& m, size_t at)
{
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}

std::map<std::string, Bytes> seeds()
{
    std::map<std::string, Bytes> s;
    uint32_t n = 0;
    Same same;
    const Bytes end = build([&](LinearWriteBuffer& b) { return cnpMakeEndCmd(&b, &n); });
    const Bytes associate =
        build([&](LinearWriteBuffer& b) { return cnpMakeAssociateCmd(&b, "Mixing", true, "Mixing", &n); });
    const std::string fullConnect = "DIR:FROM SRC:769 DST:257 REASON:0 UMODE:Default OPE:Console";
    const Bytes event = build([&](LinearWriteBuffer& b) {
        return cnpMakeEventCmd(&b, &n, "fullConnect", fullConnect.c_str(), 0x61);
    });
    s["cnp/end-cmd"] = end;
    s["cnp/associate-cmd"] = associate;
    s["cnp/tell-structure-reply"] =
        build([&](LinearWriteBuffer& b) { return cnpMakeTellStructureReply(&b, 0, "Mixing", 1, 0, &n); });
    s["cnp/req-root-id-reply"] =
        build([&](LinearWriteBuffer& b) { return cnpMakeReqRootIdReply(&b, 0, 1, "Setup", &n); });
    {
        const OVariant value(int(-1200));
        CnpSetPrmRequest request;
        request.value = &value;
        const uint32_t ids[2] = {1, 0}, at[2] = {2, 3};
        CnpAddress address;
        address.rootId = "Mixing";
        address.ids = ids;
        address.indices = at;
        address.levels = 2;
        s["cnp/setprm-cmd"] = build(
            [&](LinearWriteBuffer& b) { return cnpMakeSetPrmCmd(&b, "Mixing", request, 0x61, &same, address, &n); });
        const uint16_t values[3] = {1, 2, 3};
        const uint8_t factors[3] = {0x61, 0x61, 0x61};
        const uint32_t last[2] = {2, 5};
        address.last = last;
        s["cnp/setprmarray-cmd"] = build([&](LinearWriteBuffer& b) {
            return cnpMakeSetPrmArrayCmd(&b, CNP_UINT16, values, 3, factors, 3, &same, "Mixing", address, &n);
        });
    }
    const uint8_t hash[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    s["cnp/file-start-send-cmd"] = build(
        [&](LinearWriteBuffer& b) { return cnpMakeFileStartSendCmd(&b, &n, "SCN", "a.dms", 0x61, 100, hash, 16); });
    s["cnp/file-send-cmd"] = build(
        [&](LinearWriteBuffer& b) { return cnpMakeFileSendCmd(&b, &n, "SCN", "a.dms", 0x61, 0, hash, 10, true); });
    s["cnp/event-cmd"] = event;
    s["cnp/dir-start-sync-cmd"] =
        build([&](LinearWriteBuffer& b) { return cnpMakeDirStartSyncCmd(&b, &n, "Snapshot", 0x61); });
    // Malformed.
    Bytes badVersion = end;
    badVersion[0] = 0x12;
    s["cnp/bad-version"] = badVersion;
    Bytes sizePlus = associate, sizeMinus = associate;
    setBigEndian(sizePlus, 1, bigEndian(associate, 1) + 1);
    setBigEndian(sizeMinus, 1, bigEndian(associate, 1) - 1);
    s["cnp/size-plus-one"] = sizePlus;
    s["cnp/size-minus-one"] = sizeMinus;
    Bytes countAbove = associate;
    setBigEndian(countAbove, 9 + 1, 0xFFFFFFF0);
    s["cnp/count-above-capacity"] = countAbove;
    s["cnp/short-message"] = Bytes(end.begin(), end.begin() + 4);

    s["esp/two-frames"] = concat({{7}, frame("MabY", end), frame("EEVT", event)});
    s["esp/huge-length"] = concat({{7}, {'M', 'a', 'b', 'Y', 0xFF, 0xFF, 0xFF, 0xF8}, end});
    s["esp/unknown-tag"] = concat({{3}, frame("Qqqq", end), frame("MabY", associate)});
    s["esp/empty-frame"] = concat({{1}, frame("EEVT", {}), frame("MabY", end)});

    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    s["event/full-connect"] = text(fullConnect);
    s["event/full-connect-reply"] = text("ANS:0 DST:257 SRC:257");
    {
        char buffer[256] = {};
        uint32_t length = 0;
        event_putSsRecallParams(buffer, sizeof buffer, &length, 0, "SCN", "Song 1", "a \"quoted\" comment", hash, 16,
                                "FADE", 1, 769);
        s["event/ssrecall"] = text(buffer);
        EventDateTime date{};
        date.year = 2024;
        date.month = 5;
        date.day = 17;
        date.hour = 20;
        date.minute = 30;
        date.second = 5;
        event_putDateTime(buffer, sizeof buffer, &length, date);
        s["event/dateset"] = text(buffer);
        event_putUiEventParams(buffer, sizeof buffer, &length, 3, "a\\b:c d");
        s["event/ui-event"] = text(buffer);
    }

    Bytes plain(4000, 0);
    for (size_t i = 0; i < plain.size(); i += 7)
        plain[i] = uint8_t(i);
    const Bytes dump = build([&](LinearWriteBuffer& b) { return cnpMakeSetFieldDumpCmd(&b, plain.data(), 4000, 0x21, "Mixing", &n); });
    s["dump/field-dump"] = dump;
    // The announced size sits after the header, the u16, the field id and the factor.
    const size_t announcedAt = 9 + 7 + (5 + 7) + 9 + 5;
    Bytes larger = dump;
    setBigEndian(larger, announcedAt, 100);
    s["dump/larger-than-announced"] = larger;
    Bytes huge = dump;
    setBigEndian(huge, announcedAt, 0xFFFFFFFF);
    s["dump/huge-announced"] = huge;
    return s;
}

TEST(FuzzSeeds, CommittedSeedsAreTheBuildersOutput)
{
    const std::filesystem::path root = std::filesystem::path(COMCTRL_TEST_DATA).parent_path() / "fuzz" / "seeds";
    const bool write = std::getenv("MIXPORT_WRITE_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds()) {
        const std::filesystem::path path = root / name;
        if (write) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << name;
    }
}

} // namespace
