#include "RecordChecksum.h"
#include "SmtDataDecoder.h"
#include "SmtDataEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vega {
namespace {

using Bytes = std::vector<uint8_t>;

struct Record {
    uint8_t kind;
    uint16_t id;
    Bytes data;
    bool operator==(const Record&) const = default;
};

Bytes Encode(const SmtContainerSettings& settings, const std::string& name, uint8_t rootKind,
             const std::vector<Record>& records)
{
    CSmtDataEncoder encoder(settings);
    EXPECT_TRUE(encoder.Open(name.data(), name.size(), rootKind));
    for (const Record& r : records)
        EXPECT_TRUE(encoder.AddRecord(r.kind, r.id, r.data.data(), static_cast<uint32_t>(r.data.size())));
    uint32_t size = 0;
    const uint8_t* out = encoder.Encode(&size);
    return Bytes(out, out + size);
}

struct Decoded {
    bool opened = false;
    std::vector<Record> records;
    SmtRecord::Status last = SmtRecord::Status::End;
    SmtDecodeError error = SmtDecodeError::None;
    std::string errorText;
    char name[kSmtNameSize] = {};
    bool unsupported = false;
};

Decoded Decode(const SmtContainerSettings& settings, const Bytes& file)
{
    Decoded d;
    CSmtDataDecoder decoder(settings);
    d.opened = decoder.Open(d.name, file.data(), file.size(), 0, &d.unsupported);
    if (d.opened) {
        SmtRecord r;
        while ((r = decoder.Next()).IsRecord())
            d.records.push_back({r.kind, r.id, Bytes(r.data, r.data + r.size)});
        d.last = r.status;
        // The answer after the end or damage stays the same.
        EXPECT_EQ(decoder.Next().status, r.status);
    }
    d.error = decoder.Error();
    d.errorText = decoder.ErrorText();
    return d;
}

Bytes ReadFixture(const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(VEGA_RECORDS_DATA) / "container-corpus" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(Container, TqFileLayoutByteForByte)
{
    Bytes file = Encode(TqContainerSettings(), "TQ", 0, {{16, 5, {0xAA, 0xBB, 0xCC}}});
    const Bytes expected = {
        // root header chunk: named container, version 0x170, kind 0, one entry, id 0, "TQ" + 30 zeros
        1, 0, 0, 0, 0, 0, 0, 40, 0x01, 0x70, 0, 0xC0, 0, 1, 0, 0, 'T', 'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // root index: the child file of kind 16 at 64
        2, 0, 0, 0, 0, 0, 0, 8, 0, 16, 0, 0, 0, 0, 0, 64,
        // child header: unnamed record file, version 0x170, kind 16, one record, id 0
        1, 0, 0, 0, 0, 0, 0, 8, 0x01, 0x70, 16, 0, 0, 1, 0, 0,
        // child index: record id 5 at 96
        2, 0, 0, 0, 0, 0, 0, 8, 0, 5, 0, 0, 0, 0, 0, 96,
        // record chunk padded to even length, pad flag 1
        3, 1, 0, 0, 0, 0, 0, 4, 0xAA, 0xBB, 0xCC, 0};
    EXPECT_EQ(file, expected);

    Decoded d = Decode(TqContainerSettings(), file);
    ASSERT_TRUE(d.opened) << d.errorText;
    EXPECT_EQ(std::string(d.name, 2), "TQ");
    EXPECT_EQ(d.records, (std::vector<Record>{{16, 5, {0xAA, 0xBB, 0xCC}}}));
    EXPECT_EQ(d.error, SmtDecodeError::None);
}

TEST(Container, RootNameIsCutTo32Bytes)
{
    std::string longName(40, 'n');
    for (size_t i = 0; i < longName.size(); ++i)
        longName[i] = static_cast<char>('A' + i);
    Bytes file = Encode(TqContainerSettings(), longName, 0, {});
    Decoded d = Decode(TqContainerSettings(), file);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(std::string(d.name, kSmtNameSize), longName.substr(0, 32));
    EXPECT_TRUE(d.records.empty());
    EXPECT_EQ(d.error, SmtDecodeError::None);
}

// The committed sample files were written from the layout independently of
// the encoder; the encoder must produce the same bytes, and the decoder must
// give back the records.
TEST(Container, SampleFilesMatchTheEncoderAndRoundTrip)
{
    struct Case {
        const char* file;
        const SmtContainerSettings& settings;
        std::string rootName;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"tq-three-runs.TQF", TqContainerSettings(), "TQ",
         {{16, 0, {1, 2, 3, 4, 5}},
          {49, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
          {49, 4, {0xFF, 0xFF}},
          {16, 1, {0xAA, 0xBB, 0xCC, 0xDD}},
          {77, 0xFFFE, {0x10, 0x20, 0x30}}}},
        {"tq-empty.TQF", TqContainerSettings(), "TQ", {}},
        {"jn8s-scene-and-current.JN8", Jn8sContainerSettings(), "JN8S",
         {{16, 1, Bytes{'s', 'c', 'e', 'n', 'e', '!'}}, {81, 0xFFFE, Bytes{'c', 'u', 'r', 'r', 'e', 'n', 't'}}}},
        {"kx3b-setup.KX3", Kx3bContainerSettings(), "KX3B", {{80, 0, {0, 1, 2}}, {49, 5, Bytes(12, 9)}}},
        {"dv5-library.D5A", Dv5ContainerSettings(), "DV5", {{62, 7, Bytes(9, 0x42)}}},
        // Empty library entries are records of length 0, not dropped.
        {"tq-empty-records.TQF", TqContainerSettings(), "TQ", {{49, 1, {}}, {49, 2, {7}}, {49, 3, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes fixture = ReadFixture(c.file);
        EXPECT_EQ(Encode(c.settings, c.rootName, 0, c.records), fixture);
        Decoded d = Decode(c.settings, fixture);
        ASSERT_TRUE(d.opened) << d.errorText;
        EXPECT_EQ(d.records, c.records);
        EXPECT_EQ(d.last, SmtRecord::Status::End);
        EXPECT_EQ(d.error, SmtDecodeError::None) << d.errorText;
        EXPECT_EQ(std::string(d.name, c.rootName.size()), c.rootName);
    }
}

TEST(Container, EncoderChoosesChildFilesAndVersionsPerFamily)
{
    // Kinds 16, 49, 16 make three child files; an unlisted kind gets 0x100.
    Bytes tq = Encode(TqContainerSettings(), "TQ", 0, {{16, 0, {1, 2}}, {49, 0, {3, 4}}, {16, 1, {5, 6}}, {200, 0, {7, 8}}});
    EXPECT_EQ(LoadBE16(tq.data() + 12), 4) << "entries of the root";
    auto childVersion = [](const Bytes& file, size_t entry) {
        uint32_t at = LoadBE32(file.data() + 56 + 8 * entry + 4);
        return std::pair<uint16_t, uint8_t>(LoadBE16(file.data() + at + 8), file[at + 10]);
    };
    EXPECT_EQ(childVersion(tq, 0), (std::pair<uint16_t, uint8_t>(0x170, 16)));
    EXPECT_EQ(childVersion(tq, 1), (std::pair<uint16_t, uint8_t>(0x170, 49)));
    EXPECT_EQ(childVersion(tq, 2), (std::pair<uint16_t, uint8_t>(0x170, 16)));
    EXPECT_EQ(childVersion(tq, 3), (std::pair<uint16_t, uint8_t>(0x100, 200)));
    Bytes tqEffect = Encode(TqContainerSettings(), "TQ", 0, {{138, 0, {1, 2}}, {61, 0, {1, 2}}});
    EXPECT_EQ(childVersion(tqEffect, 0).first, 0x400);
    EXPECT_EQ(childVersion(tqEffect, 1).first, 0x500);

    Bytes jn8s = Encode(Jn8sContainerSettings(), "JN8S", 0, {{16, 0, {1, 2}}});
    EXPECT_EQ(LoadBE16(jn8s.data() + 8), 0x350);
    EXPECT_EQ(childVersion(jn8s, 0).first, 0x350);
    Bytes kx3b = Encode(Kx3bContainerSettings(), "KX3B", 0, {{16, 0, {1, 2}}});
    EXPECT_EQ(LoadBE16(kx3b.data() + 8), 0x200);
    EXPECT_EQ(childVersion(kx3b, 0).first, 0x100);
}

TEST(Container, EncoderRefusals)
{
    CSmtDataEncoder encoder(TqContainerSettings());
    uint8_t data[4] = {1, 2, 3, 4};
    uint32_t size = 99;
    EXPECT_FALSE(encoder.AddRecord(16, 0, data, 4)) << "no open file";
    EXPECT_EQ(encoder.Encode(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(encoder.Open("TQ", 2, 77)) << "kind not in the table";
    EXPECT_FALSE(encoder.AddRecord(16, 0, data, 4));

    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    for (uint8_t containerKind : {0, 2, 3, 4, 5})
        EXPECT_FALSE(encoder.AddRecord(containerKind, 0, data, 4)) << int(containerKind);
    EXPECT_FALSE(encoder.AddRecord(16, 0, nullptr, 4)) << "no data for a nonzero length";

    // A record-file root takes only records of its own kind.
    ASSERT_TRUE(encoder.Open("S", 1, 16));
    EXPECT_FALSE(encoder.AddRecord(49, 0, data, 4));
    EXPECT_TRUE(encoder.AddRecord(16, 9, data, 3));
    const uint8_t* out = encoder.Encode(&size);
    Bytes file(out, out + size);
    EXPECT_EQ(file[11], kSmtClassNamedRecordFile);
    Decoded d = Decode(TqContainerSettings(), file);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.records, (std::vector<Record>{{16, 9, {1, 2, 3}}}));
}

// The encoder keeps its own copies of the records it is given: records of
// odd lengths, empty ones, and more (and larger) than a few megabytes come
// back as they were added, though the caller's bytes changed meanwhile; an
// encoder opened again keeps nothing of the file before.
TEST(Container, RecordsComeBackAsAddedWhateverTheirSizes)
{
    std::vector<Record> records;
    const size_t lengths[] = {3, 0, (size_t(3) << 20) + 1, 1, (size_t(5) << 20) + 3, (size_t(2) << 20), 7};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        Bytes data(lengths[i]);
        for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>(b * 7 + i);
        records.push_back({16, static_cast<uint16_t>(i), data});
    }
    CSmtDataEncoder encoder(TqContainerSettings());
    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    uint8_t other[2] = {9, 9};
    ASSERT_TRUE(encoder.AddRecord(49, 1, other, 2));
    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    for (const Record& r : records) {
        Bytes scratch = r.data;
        ASSERT_TRUE(encoder.AddRecord(r.kind, r.id, scratch.data(), static_cast<uint32_t>(scratch.size())));
        std::fill(scratch.begin(), scratch.end(), 0xEE);
    }
    uint32_t size = 0;
    const uint8_t* out = encoder.Encode(&size);
    ASSERT_NE(out, nullptr);
    const Decoded d = Decode(TqContainerSettings(), Bytes(out, out + size));
    ASSERT_TRUE(d.opened);
    EXPECT_TRUE(d.records == records);
}

TEST(Container, EntryCountStopsAt65535)
{
    CSmtDataEncoder encoder(TqContainerSettings());
    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    uint8_t data[2] = {1, 2};
    for (uint32_t i = 0; i < 65535; ++i)
        ASSERT_TRUE(encoder.AddRecord(16, static_cast<uint16_t>(i), data, 2));
    EXPECT_FALSE(encoder.AddRecord(16, 0, data, 2));
    // Alternating kinds make one child file each; the root index is full as well.
    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    for (uint32_t i = 0; i < 65535; ++i)
        ASSERT_TRUE(encoder.AddRecord(i % 2 ? 16 : 49, 0, data, 2));
    EXPECT_FALSE(encoder.AddRecord(16, 0, data, 2));
    EXPECT_TRUE(encoder.AddRecord(49, 0, data, 2)) << "the last child file still takes its kind";
}

TEST(Container, VersionPolicyOfEachFamily)
{
    Bytes tq = ReadFixture("tq-three-runs.TQF");
    auto withRootVersion = [](Bytes file, uint16_t v) {
        StoreBE16(file.data() + 8, v);
        return file;
    };
    auto withChildVersion = [](Bytes file, uint16_t v) {
        uint32_t child = LoadBE32(file.data() + 56 + 4);
        StoreBE16(file.data() + child + 8, v);
        return file;
    };
    // The TQ copy reads every version.
    EXPECT_TRUE(Decode(TqContainerSettings(), withRootVersion(tq, 0xFFFF)).opened);

    Bytes jn8s = ReadFixture("jn8s-scene-and-current.JN8");
    Decoded ok = Decode(Jn8sContainerSettings(), withRootVersion(jn8s, 0x350));
    EXPECT_TRUE(ok.opened);
    EXPECT_FALSE(ok.unsupported);
    Decoded newer = Decode(Jn8sContainerSettings(), withRootVersion(jn8s, 0x351));
    EXPECT_FALSE(newer.opened);
    EXPECT_TRUE(newer.unsupported);
    EXPECT_EQ(newer.error, SmtDecodeError::UnsupportedVersion);
    // A newer child file is reported, not taken for the end of the records.
    Decoded newerChild = Decode(Jn8sContainerSettings(), withChildVersion(jn8s, 0x351));
    EXPECT_FALSE(newerChild.opened);
    EXPECT_FALSE(newerChild.unsupported);
    EXPECT_EQ(newerChild.error, SmtDecodeError::UnsupportedVersion);

    Bytes kx3b = ReadFixture("kx3b-setup.KX3");
    EXPECT_TRUE(Decode(Kx3bContainerSettings(), withRootVersion(kx3b, 0x200)).opened);
    EXPECT_EQ(Decode(Kx3bContainerSettings(), withRootVersion(kx3b, 0x201)).error, SmtDecodeError::UnsupportedVersion);
    EXPECT_EQ(Decode(Kx3bContainerSettings(), withChildVersion(kx3b, 0x201)).error, SmtDecodeError::UnsupportedVersion);
}

// Every cut of a sound file is reported as damage, never read past its end
// and never taken for a shorter sound file.
TEST(Container, EveryTruncationIsRefused)
{
    for (const char* name : {"tq-three-runs.TQF", "tq-empty.TQF", "jn8s-scene-and-current.JN8"}) {
        Bytes file = ReadFixture(name);
        for (size_t cut = 0; cut < file.size(); ++cut) {
            Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            part.shrink_to_fit();
            Decoded d = Decode(name[0] == 'j' ? Jn8sContainerSettings() : TqContainerSettings(), part);
            EXPECT_NE(d.error, SmtDecodeError::None) << name << " cut at " << cut;
            if (d.opened)
                EXPECT_EQ(d.last, SmtRecord::Status::Damaged) << name << " cut at " << cut;
            EXPECT_FALSE(d.errorText.empty());
        }
    }
}

TEST(Container, DamagedFilesAreRefusedWithTheReason)
{
    const Bytes good = ReadFixture("tq-three-runs.TQF");
    const uint32_t child0 = LoadBE32(good.data() + 60);               // first child file
    const uint32_t record0 = LoadBE32(good.data() + child0 + 24 + 4);  // its first record chunk
    struct Case {
        const char* what;
        void (*damage)(Bytes&, uint32_t child0, uint32_t record0);
        SmtDecodeError error;
    };
    const Case cases[] = {
        {"root is not a header chunk", [](Bytes& f, uint32_t, uint32_t) { f[0] = 3; }, SmtDecodeError::BadHeader},
        {"header length 12", [](Bytes& f, uint32_t, uint32_t) { f[7] = 12; }, SmtDecodeError::BadHeader},
        {"class of an unnamed file in a named header", [](Bytes& f, uint32_t, uint32_t) { f[11] = 0x80; },
         SmtDecodeError::BadHeader},
        {"no index chunk", [](Bytes& f, uint32_t, uint32_t) { f[48] = 3; }, SmtDecodeError::BadIndex},
        {"index length not whole entries", [](Bytes& f, uint32_t, uint32_t) { f[55] = 31; }, SmtDecodeError::BadIndex},
        {"index longer than the file", [](Bytes& f, uint32_t, uint32_t) { StoreBE32(f.data() + 52, 0x7FFFFFF8); },
         SmtDecodeError::Truncated},
        {"root of a record kind", [](Bytes& f, uint32_t, uint32_t) { f[10] = 16; }, SmtDecodeError::RefusedKind},
        {"child entry of a container kind", [](Bytes& f, uint32_t, uint32_t) { f[57] = 2; },
         SmtDecodeError::RefusedKind},
        {"child offset past the end", [](Bytes& f, uint32_t, uint32_t) { StoreBE32(f.data() + 60, 0xFFFFFFF0); },
         SmtDecodeError::Misplaced},
        {"child pointing back at the root", [](Bytes& f, uint32_t, uint32_t) { StoreBE32(f.data() + 60, 0); },
         SmtDecodeError::Misplaced},
        {"child file that is a container",
         [](Bytes& f, uint32_t c, uint32_t) {
             f[c + 10] = 2;
             f[c + 11] = 0x80;
         },
         SmtDecodeError::RefusedKind},
        {"record file of a container kind", [](Bytes& f, uint32_t c, uint32_t) { f[c + 10] = 3; },
         SmtDecodeError::RefusedKind},
        {"record chunk with the wrong tag", [](Bytes& f, uint32_t, uint32_t r) { f[r] = 2; }, SmtDecodeError::BadRecord},
        {"pad flag 2", [](Bytes& f, uint32_t, uint32_t r) { f[r + 1] = 2; }, SmtDecodeError::BadRecord},
        {"record longer than the file", [](Bytes& f, uint32_t, uint32_t r) { StoreBE32(f.data() + r + 4, 0xFFFFFFFF); },
         SmtDecodeError::Truncated},
        {"record offset past the end",
         [](Bytes& f, uint32_t c, uint32_t) { StoreBE32(f.data() + c + 24 + 4, static_cast<uint32_t>(f.size())); },
         SmtDecodeError::Misplaced},
        {"record chunk one byte longer, the file too",
         [](Bytes& f, uint32_t, uint32_t r) {
             StoreBE32(f.data() + r + 4, LoadBE32(f.data() + r + 4) + 1);
             f.push_back(0);
         },
         SmtDecodeError::Misplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file, child0, record0);
        Decoded d = Decode(TqContainerSettings(), file);
        EXPECT_EQ(d.error, c.error) << d.errorText;
        EXPECT_FALSE(d.errorText.empty());
        if (d.opened)
            EXPECT_EQ(d.last, SmtRecord::Status::Damaged);
    }
    Decoded none = Decode(TqContainerSettings(), Bytes{});
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(none.error, SmtDecodeError::Truncated);
}

TEST(Container, ZeroLengthRecordIsAnEmptyRecordChunk)
{
    CSmtDataEncoder encoder(TqContainerSettings());
    ASSERT_TRUE(encoder.Open("S", 1, 16));
    ASSERT_TRUE(encoder.AddRecord(16, 7, nullptr, 0));
    uint32_t size = 0;
    const uint8_t* out = encoder.Encode(&size);
    Bytes file(out, out + size);
    // Named record file: 48-byte header chunk, one index entry, then the chunk.
    ASSERT_EQ(file.size(), 48u + 16u + 8u);
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
    Decoded d = Decode(TqContainerSettings(), file);
    EXPECT_EQ(d.records, (std::vector<Record>{{16, 7, {}}}));
    EXPECT_EQ(d.last, SmtRecord::Status::End);
}

// Index entries that name one child file, or one record, over and over would
// make a few kilobytes yield millions of records; in a sound file every body
// begins where the one before it ended, so a shared body is refused at once.
TEST(Container, SharedChildFileIsRefused)
{
    Bytes file = ReadFixture("tq-shared-child.TQF");
    Decoded d = Decode(TqContainerSettings(), file);
    EXPECT_EQ(d.last, SmtRecord::Status::Damaged);
    EXPECT_EQ(d.error, SmtDecodeError::Misplaced) << d.errorText;
    EXPECT_LE(d.records.size(), 1u);

    // Child files alone: every root entry naming one empty child.
    Bytes emptyChild = ReadFixture("tq-empty-records.TQF");
    const uint32_t child = LoadBE32(emptyChild.data() + 60);
    StoreBE16(emptyChild.data() + child + 12, 0);          // the child names no record
    StoreBE32(emptyChild.data() + child + 20, 0);
    Bytes root(emptyChild.begin(), emptyChild.begin() + 56);
    const uint16_t entries = 4000;
    StoreBE16(root.data() + 12, entries);
    StoreBE32(root.data() + 52, 8u * entries);
    const uint32_t childAt = 56 + 8u * entries;
    for (uint16_t i = 0; i < entries; ++i) {
        const uint8_t entry[8] = {0, 49, 0, 0, uint8_t(childAt >> 24), uint8_t(childAt >> 16), uint8_t(childAt >> 8),
                                  uint8_t(childAt)};
        root.insert(root.end(), entry, entry + 8);
    }
    root.insert(root.end(), emptyChild.begin() + child, emptyChild.begin() + child + 24);
    Decoded children = Decode(TqContainerSettings(), root);
    EXPECT_EQ(children.error, SmtDecodeError::Misplaced) << children.errorText;
    EXPECT_TRUE(children.records.empty());
}

// Damage that leaves every chunk readable but changes what the file holds:
// a record cut to length 0 (an empty entry), an index one entry short, or
// entries pointed at a shared empty chunk. Each must be refused, not read as
// a shorter sound file; done on every record of files of every family.
TEST(Container, CountAndLengthDamageIsRefusedInEveryFamily)
{
    struct Family {
        const char* file;
        const SmtContainerSettings& settings;
    };
    const Family families[] = {{"tq-three-runs.TQF", TqContainerSettings()},
                               {"tq-empty-records.TQF", TqContainerSettings()},
                               {"jn8s-scene-and-current.JN8", Jn8sContainerSettings()},
                               {"kx3b-setup.KX3", Kx3bContainerSettings()},
                               {"dv5-library.D5A", Dv5ContainerSettings()}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.file);
        const Bytes good = ReadFixture(f.file);
        ASSERT_EQ(Decode(f.settings, good).error, SmtDecodeError::None);
        // Every file of the container: the root and its children, by header offset.
        std::vector<uint32_t> files = {0};
        const uint16_t rootEntries = LoadBE16(good.data() + 12);
        for (uint16_t i = 0; i < rootEntries; ++i) files.push_back(LoadBE32(good.data() + 56 + 8 * i + 4));
        size_t damaged = 0;
        for (size_t n = 1; n < files.size(); ++n) {
            const uint32_t at = files[n];
            const uint32_t indexChunk = at + 16;  // unnamed child header: 8 + 8 bytes
            const uint16_t count = LoadBE16(good.data() + at + 12);
            for (uint16_t r = 0; r < count; ++r) {
                const uint32_t entry = indexChunk + 8 + 8 * r;
                const uint32_t record = LoadBE32(good.data() + entry + 4);
                if (LoadBE32(good.data() + record + 4) != 0) {
                    Bytes zero = good;
                    zero[record + 1] = 0;
                    StoreBE32(zero.data() + record + 4, 0);
                    Decoded d = Decode(f.settings, zero);
                    EXPECT_NE(d.error, SmtDecodeError::None) << "record " << r << " of file " << n << " cut to 0";
                    EXPECT_FALSE(d.errorText.empty());
                    ++damaged;
                }
                if (r > 0) {
                    // Entry r points at the chunk of entry 0.
                    Bytes shared = good;
                    StoreBE32(shared.data() + entry + 4, LoadBE32(good.data() + indexChunk + 8 + 4));
                    EXPECT_EQ(Decode(f.settings, shared).error, SmtDecodeError::Misplaced) << "entry " << r;
                    ++damaged;
                }
            }
            // The index one entry shorter, the header count left as it was,
            // and both shortened.
            Bytes shorter = good;
            StoreBE32(shorter.data() + indexChunk + 4, 8u * (count - 1u));
            EXPECT_EQ(Decode(f.settings, shorter).error, SmtDecodeError::BadIndex) << "file " << n;
            StoreBE16(shorter.data() + at + 12, uint16_t(count - 1u));
            EXPECT_NE(Decode(f.settings, shorter).error, SmtDecodeError::None) << "file " << n;
            damaged += 2;
        }
        // The root's own index one entry shorter, with and without its count.
        Bytes shorterRoot = good;
        StoreBE32(shorterRoot.data() + 52, 8u * (rootEntries - 1u));
        EXPECT_EQ(Decode(f.settings, shorterRoot).error, SmtDecodeError::BadIndex);
        StoreBE16(shorterRoot.data() + 12, uint16_t(rootEntries - 1u));
        EXPECT_NE(Decode(f.settings, shorterRoot).error, SmtDecodeError::None);
        // Bytes after the last record.
        Bytes longer = good;
        longer.push_back(0);
        longer.push_back(0);
        EXPECT_EQ(Decode(f.settings, longer).error, SmtDecodeError::TrailingData);
        EXPECT_GT(damaged, 0u);
    }
}

TEST(Container, OpenAtAnOffsetAndReuse)
{
    Bytes file = ReadFixture("kx3b-setup.KX3");
    Bytes shifted(5, 0xEE);
    shifted.insert(shifted.end(), file.begin(), file.end());
    // Offsets in the file are absolute, so a file moved inside a buffer is
    // read at its offset only when its offsets are moved too; the root opens
    // but its first child is then misplaced and refused.
    CSmtDataDecoder decoder(Kx3bContainerSettings());
    EXPECT_FALSE(decoder.Open(nullptr, shifted.data(), shifted.size(), 5, nullptr));
    EXPECT_NE(decoder.Error(), SmtDecodeError::None);
    // The same decoder opens a sound buffer afterwards with a clean state.
    ASSERT_TRUE(decoder.Open(nullptr, file.data(), file.size(), 0, nullptr));
    EXPECT_EQ(decoder.Error(), SmtDecodeError::None);
    int count = 0;
    while (decoder.Next().IsRecord())
        ++count;
    EXPECT_EQ(count, 2);
}

// What EncodeInPieces handed over: the pieces as they came.
struct Pieces {
    CSmtDataEncoder::PieceResult result;
    std::vector<Bytes> pieces;
    Bytes Joined() const
    {
        Bytes joined;
        for (const Bytes& p : pieces)
            joined.insert(joined.end(), p.begin(), p.end());
        return joined;
    }
};

// refuseAt: the number of the piece the writer refuses (0: none).
Pieces EncodeInPieces(CSmtDataEncoder& encoder, size_t pieceSize, size_t refuseAt = 0)
{
    Pieces out;
    out.result = encoder.EncodeInPieces(pieceSize, [&](const uint8_t* data, size_t size) {
        out.pieces.emplace_back(data, data + size);
        return out.pieces.size() != refuseAt;
    });
    return out;
}

// The file handed over a piece at a time is Encode's file byte for byte
// wherever the pieces end: inside headers, index entries and records, for a
// container root and a record-file root, and for a file smaller than one
// piece. Every piece but the last is full.
TEST(Container, PiecesJoinedAreTheEncodedFile)
{
    struct Root {
        const char* name;
        uint8_t kind;
        std::vector<uint8_t> recordKinds;
    };
    const Root roots[] = {
        // Kinds that come back open new child files; 200 is not in the table.
        {"container", 0, {16, 16, 49, 61, 16, 138, 200, 49}},
        {"record file", 16, {16}},
    };
    for (const Root& root : roots) {
        CSmtDataEncoder encoder(TqContainerSettings());
        ASSERT_TRUE(encoder.Open(root.name, std::strlen(root.name), root.kind));
        // Odd and even lengths, empty entries and a record longer than
        // most pieces.
        for (uint16_t i = 0; i < 600; ++i) {
            const size_t length = i == 17 ? 70001 : (i % 5 == 0 ? 0 : (i * 37) % 301);
            Bytes data(length);
            for (size_t b = 0; b < length; ++b) data[b] = static_cast<uint8_t>(b * 13 + i);
            const uint8_t kind = root.recordKinds[(i / 7) % root.recordKinds.size()];
            ASSERT_TRUE(encoder.AddRecord(kind, i, data.data(), static_cast<uint32_t>(length)));
        }
        uint32_t size = 0;
        const uint8_t* out = encoder.Encode(&size);
        ASSERT_NE(out, nullptr);
        const Bytes whole(out, out + size);
        ASSERT_GT(whole.size(), 100000u);
        for (size_t pieceSize : {size_t(1), size_t(5), size_t(8), size_t(4093), size_t(65536), whole.size(),
                                 whole.size() + 1, size_t(1) << 20}) {
            SCOPED_TRACE(std::string(root.name) + ", pieces of " + std::to_string(pieceSize));
            const Pieces p = EncodeInPieces(encoder, pieceSize);
            EXPECT_EQ(p.result, CSmtDataEncoder::PieceResult::kWritten);
            EXPECT_TRUE(p.Joined() == whole);
            ASSERT_FALSE(p.pieces.empty());
            EXPECT_EQ(p.pieces.size(), (whole.size() + pieceSize - 1) / pieceSize);
            for (size_t i = 0; i + 1 < p.pieces.size(); ++i)
                ASSERT_EQ(p.pieces[i].size(), pieceSize) << "piece " << i;
        }
        // Encode after the pieces still gives the same file.
        out = encoder.Encode(&size);
        EXPECT_TRUE(Bytes(out, out + size) == whole);
    }

    // A small file is one piece.
    CSmtDataEncoder small(TqContainerSettings());
    ASSERT_TRUE(small.Open("TQ", 2, 0));
    const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(small.AddRecord(16, 5, data, 3));
    uint32_t size = 0;
    const uint8_t* out = small.Encode(&size);
    const Pieces p = EncodeInPieces(small, 256 * 1024);
    ASSERT_EQ(p.pieces.size(), 1u);
    EXPECT_TRUE(p.pieces[0] == Bytes(out, out + size));
}

// A writer that refuses a piece is handed nothing after it; an encoder
// without an open file hands nothing at all.
TEST(Container, PiecesStopAtTheRefusedOne)
{
    CSmtDataEncoder encoder(TqContainerSettings());
    EXPECT_EQ(EncodeInPieces(encoder, 64).result, CSmtDataEncoder::PieceResult::kNotEncoded);
    EXPECT_TRUE(EncodeInPieces(encoder, 64).pieces.empty());

    ASSERT_TRUE(encoder.Open("TQ", 2, 0));
    Bytes data(1000, 0x5A);
    for (uint16_t i = 0; i < 40; ++i)
        ASSERT_TRUE(encoder.AddRecord(i % 2 ? 16 : 49, i, data.data(), 999));
    const Bytes whole = EncodeInPieces(encoder, 4096).Joined();
    // Refused in a header, an index, a record's header or its data, or the
    // last piece.
    for (size_t pieceSize : {size_t(100), size_t(4096)}) {
        const size_t count = (whole.size() + pieceSize - 1) / pieceSize;
        ASSERT_GT(count, 3u);
        for (size_t refuseAt = 1; refuseAt <= count; ++refuseAt) {
            SCOPED_TRACE("pieces of " + std::to_string(pieceSize) + ", refused at " + std::to_string(refuseAt));
            const Pieces p = EncodeInPieces(encoder, pieceSize, refuseAt);
            EXPECT_EQ(p.result, CSmtDataEncoder::PieceResult::kWriteFailed);
            ASSERT_EQ(p.pieces.size(), refuseAt);
            const Bytes joined = p.Joined();
            EXPECT_TRUE(std::equal(joined.begin(), joined.end(), whole.begin()));
        }
    }
}

} // namespace
} // namespace vega
