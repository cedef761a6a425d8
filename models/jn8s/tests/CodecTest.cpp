// The JN8S file codec: records round-trip through the encoder and decoder,
// categories follow the owning model, and newer, damaged or cut files are
// refused as a whole.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FakeModel.h"
#include "JN8SCodec.h"
#include "utilities/Exceptions.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    std::uint16_t category;
    std::int16_t index;
    Bytes bytes;
};

class JN8SCodecTest : public ::testing::Test {
protected:
    FakeModel owner{"JN8S"};
    void SetUp() override { owner.categories = {{0, 16}, {7, 62}, {9, 52}}; }

    Bytes Encode(const std::function<void(IDataEncoder&)>& add) {
        jn8s::DataEncoder encoder(jn8s::JN8SFileFormat(), &owner);
        encoder.Start();
        add(encoder);
        int size = 0;
        auto* data = static_cast<const uint8_t*>(encoder.Finish(&size));
        return Bytes(data, data + size);
    }

    static std::vector<Decoded> Decode(const Bytes& file) {
        jn8s::DataDecoder decoder(jn8s::JN8SFileFormat());
        decoder.Start(file.data(), static_cast<int>(file.size()));
        std::vector<Decoded> out;
        std::uint16_t category = 0;
        std::int16_t index = 0;
        int size = 0;
        while (const void* record = decoder.Next(&category, &index, &size)) {
            auto* p = static_cast<const uint8_t*>(record);
            out.push_back({category, index, Bytes(p, p + size)});
        }
        return out;
    }

    Bytes Sample() {
        return Encode([](IDataEncoder& e) {
            const Bytes scene(301, 0x5A), effect = {1, 2, 3, 4}, current = {9, 8, 7};
            e.AddLibraryData(0, 5, scene.data(), static_cast<int>(scene.size()));
            e.AddLibraryData(7, 12, effect.data(), 4);
            e.AddLibraryData(9, 0xFFFE, effect.data(), 4);
            e.AddCollectionData(22, 0, current.data(), 3);
            e.AddCollectionData(3, 1, current.data(), 3);
            e.AddLibraryData(0, 6, nullptr, 0);
        });
    }
};

template <class Exception>
std::string ThrownBy(const std::function<void()>& run) {
    try {
        run();
    } catch (Exception* raw) {
        std::unique_ptr<Exception> e(raw);
        return e->what();
    }
    return "";
}

TEST_F(JN8SCodecTest, RecordsRoundTripUnderTheirCategories) {
    const Bytes file = Sample();
    EXPECT_EQ(file[8], 0x03);
    EXPECT_EQ(file[9], 0x50) << "the file header carries version 0x0350";
    const std::vector<Decoded> records = Decode(file);
    ASSERT_EQ(records.size(), 6u);
    std::map<std::pair<int, int>, Bytes> byKey;
    for (const Decoded& d : records)
        byKey[{d.category, d.index}] = d.bytes;
    EXPECT_EQ(byKey.at({16, 5}), Bytes(301, 0x5A)) << "an odd record keeps its length";
    EXPECT_EQ(byKey.at({62, 12}), (Bytes{1, 2, 3, 4})) << "library index 7 is the dynamics category";
    EXPECT_EQ(byKey.at({52, -2}), (Bytes{1, 2, 3, 4})) << "a current copy keeps index -2";
    EXPECT_EQ(byKey.at({81, 0}), (Bytes{9, 8, 7})) << "every collection is category 81";
    EXPECT_EQ(byKey.at({81, 1}), (Bytes{9, 8, 7}));
    EXPECT_TRUE(byKey.at({16, 6}).empty()) << "an empty entry stays an empty record";
    // Writing what was read gives the same bytes.
    const Bytes again = Encode([&](IDataEncoder& e) {
        for (const Decoded& d : records) {
            if (d.category == 81)
                e.AddCollectionData(22, d.index, d.bytes.data(), static_cast<int>(d.bytes.size()));
            else
                e.AddLibraryData(d.category == 16 ? 0 : d.category == 62 ? 7 : 9, static_cast<uint16_t>(d.index),
                                 d.bytes.data(), static_cast<int>(d.bytes.size()));
        }
    });
    EXPECT_EQ(again, file);
}

TEST_F(JN8SCodecTest, NewerFilesAreRefusedAtTheRootAndInsideIt) {
    Bytes file = Sample();
    file[9] = 0x51;  // 0x0351
    EXPECT_EQ(ThrownBy<VersionException>([&] { Decode(file); }), "File format is an unsupported version");
    // A newer child file, the first (opened with the root) or one met while
    // walking, refuses the file instead of silently ending the records there.
    for (size_t child = 0; child < 2; ++child) {
        Bytes nested = Sample();
        const size_t entry = 8 + 40 + 8 + 8 * child;
        const uint32_t at = (uint32_t(nested[entry + 4]) << 24) | (nested[entry + 5] << 16) |
                            (nested[entry + 6] << 8) | nested[entry + 7];
        ASSERT_EQ(nested[at + 8], 0x03);
        nested[at + 9] = 0x51;
        EXPECT_EQ(ThrownBy<VersionException>([&] { Decode(nested); }), "File format is an unsupported version")
            << "child " << child;
    }
}

TEST_F(JN8SCodecTest, DamagedCutAndForeignFilesAreRefused) {
    const Bytes file = Sample();
    for (size_t cut : {size_t(0), size_t(7), size_t(30), file.size() / 2, file.size() - 1}) {
        Bytes shorter(file.begin(), file.begin() + static_cast<long>(cut));
        EXPECT_FALSE(ThrownBy<DecodeException>([&] { Decode(shorter); }).empty()) << "cut at " << cut;
    }
    Bytes foreign = file;
    foreign[8 + 2] = 0x10;  // a root of a record kind the table makes no container
    // The refusal names the container's reason after the model's own words.
    EXPECT_EQ(ThrownBy<DecodeException>([&] { Decode(foreign); }),
              "Start returned false: Container file at offset 0: kind 16 is not a container kind");
    EXPECT_EQ(ThrownBy<DecodeException>([&] { Decode({}); }), "Start returned false: the file holds no data");
    // The decoder does not check the root's name.
    Bytes renamed = file;
    std::memcpy(renamed.data() + 16, "XXXX", 4);
    EXPECT_EQ(Decode(renamed).size(), 6u);
}

// A damaged file names the container's reason after the codec's own words:
// at the start for the root's header and index, when read for a record.
TEST_F(JN8SCodecTest, DamagedFilesNameTheContainersReason) {
    const Bytes sound = Sample();
    struct Damage {
        size_t at;
        uint8_t value;
        const char* message;
    };
    // The root: header chunk (8 bytes), named header (40), index chunk header
    // (8, its length at 52), then 8-byte entries.
    const Damage damages[] = {
        {0, 9, "Start returned false: Container file at offset 0: chunk tag 9 where a header chunk was expected"},
        {11, 0x00, "Start returned false: Container file at offset 0: class 0x00 does not match a header of 40 bytes"},
        {48, 9, "Start returned false: Container file at offset 0: chunk tag 9 where the index chunk was expected"},
        {55, 0xFF, "Start returned false: Container index at offset 48: length "},
        {13, 0xFF, "Start returned false: Container file at offset 0: the header names "},
        {71, 0xFF, "The file is damaged: Container index entry at offset 64: its child file is at offset "},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.at);
        Bytes file = sound;
        file[d.at] = d.value;
        const std::string message = ThrownBy<DecodeException>([&] { Decode(file); });
        EXPECT_EQ(message.rfind(d.message, 0), 0u) << message;
    }
}

TEST_F(JN8SCodecTest, StartingAgainBeginsAFreshFileAndUnwritableRecordsRefuseTheFile) {
    jn8s::DataEncoder encoder(jn8s::JN8SFileFormat(), &owner);
    const Bytes record = {1, 2};
    encoder.Start();
    encoder.AddLibraryData(7, 1, record.data(), 2);
    encoder.Start();
    int size = 0;
    auto* data = static_cast<const uint8_t*>(encoder.Finish(&size));
    EXPECT_TRUE(Decode(Bytes(data, data + size)).empty());
    EXPECT_FALSE(ThrownBy<EncodeException>([&] { encoder.AddLibraryData(42, 1, record.data(), 2); }).empty())
        << "a library without a category";
}

}  // namespace
