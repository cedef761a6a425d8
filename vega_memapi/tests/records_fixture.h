// A small synthetic model with two collections: a plain record (header,
// values of every stored type, a channel-argument item, a share item and a
// setup item, two layout versions) and a record whose body is an image of
// current memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CollectionBase.h"
#include "ModelTableBuilder.h"
#include "RecordChecksum.h"
#include "fixture_common.h"

namespace vega::test {

enum : uint32_t {
    kLevels = 0,   // current: 8 channels, u16, s16, bit
    kFlags = 1,    // current: 16 channels, bit
    kShares = 2,   // current: 64 channels, u8
    kTitle = 3,    // header: title words
    kVersion = 4,  // header: layout version
    kAttr = 5,     // header: attribute
    kTypeWords = 6,  // header: record type, two words
    kChecksum = 7,
    kSetup = 8,    // setup: 2 channels, s32, u8 0..3
    kMode = 9,     // access mode
    kStatus = 10,  // library status
};

// Offsets in the plain record (version 1, 96 bytes).
enum : uint32_t {
    kOffLevels = 28, kOffTrims = 44, kOffOn = 60, kOffFlags = 61, kOffShares = 62, kOffSetupWords = 80,
    kOffSetupBytes = 88, kOffChecksum = 92, kPlainSize = 96, kPlainV0Size = 64, kImageSize = 132,
};

constexpr uint16_t Mode(uint32_t mode) { return static_cast<uint16_t>(mode << 11); }

// What the tests observe of the procs and filters.
struct ProcLog {
    std::vector<std::string> calls;
    uint32_t exceptionCalls = 0;
    bool refuseLevelChannel3 = false;
    uint32_t upgradeStatus = 0;
    // How deep the memory's lock is held while the store and recall procs run.
    const int* lockDepth = nullptr;
    int lockDepthAtPreStore = -1;
    int lockDepthAtPreRecall = -1;
};
inline ProcLog g_procs;

inline uint32_t PreStore(CElement* const*, RecordProcInfo& i, uint32_t)
{
    g_procs.calls.push_back("prestore " + std::to_string(i.recordType));
    if (g_procs.lockDepth) g_procs.lockDepthAtPreStore = *g_procs.lockDepth;
    return 0;
}
inline uint32_t PostStore(CElement* const*, RecordProcInfo& i, uint32_t) { g_procs.calls.push_back("poststore " + std::to_string(i.recordType)); return 0; }
inline uint32_t PreRecall(CElement* const*, RecordProcInfo& i, uint32_t, uint32_t, uint32_t arg)
{
    g_procs.calls.push_back("prerecall " + std::to_string(i.entry) + " " + std::to_string(arg));
    if (g_procs.lockDepth) g_procs.lockDepthAtPreRecall = *g_procs.lockDepth;
    return 0;
}
inline uint32_t PostRecall(CElement* const*, RecordProcInfo&, uint32_t, uint32_t, uint32_t) { g_procs.calls.push_back("postrecall"); return 0; }
inline MemStatus CountingException(CElement* const*, ChangeRecord&, uint32_t) { ++g_procs.exceptionCalls; return 0; }
inline bool Filter(CElement* const*, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return !(g_procs.refuseLevelChannel3 && id == kLevels && prm == 0 && ch == 3);
}

// Version 0 of the plain record lacks the on bits and everything after the
// trims; the upgrade keeps header and levels and trims, fills the rest with
// the values a new record would carry.
inline uint32_t UpgradeV0(const uint8_t* source, uint32_t sourceBytes, uint8_t* target, uint32_t targetBytes)
{
    g_procs.calls.push_back("upgrade");
    if (g_procs.upgradeStatus != 0)
        return g_procs.upgradeStatus;
    if (sourceBytes < kPlainV0Size || targetBytes < kPlainSize)
        return kMemUnknownLayout;
    std::memcpy(target, source, kOffOn);
    target[kOffOn] = 0xFF;
    std::memset(target + kOffShares, 7, 16);
    SetRecordLayoutVersion(target, 1);
    WriteRecordChecksum(target, kPlainSize);
    return 0;
}

struct RecordsModel {
    MemModelTableBuilder builder;
    std::vector<RecordLayoutItem> header = {
        {1, kTitle, 3, 0, kItemFromMemory | Mode(3), 0},
        {1, kVersion, 0, 0, kItemFromMemory | Mode(3), 0},
        {1, kAttr, 0, 0, kItemFromMemory | Mode(3), 0},
        {1, kTypeWords, 2, 0, kItemFromMemory | Mode(3), 0},
    };
    std::vector<RecordLayoutItem> plainV0, plainV1, image;
    RecordLayout plainV0Layout{}, plainV1Layout{}, imageLayout{};
    RecordVersion plainVersions[2]{};
    RecordVersion imageVersions[1]{};
    const RecordVersion* versionTable[2]{};
    std::vector<uint8_t> initialImage;
    const uint8_t* initialTable[2]{};
    RecallFilter filters[2] = {nullptr, Filter};
    StoreProc storeProcs[3] = {nullptr, PreStore, PostStore};
    RecallProc preRecallProcs[2] = {nullptr, PreRecall};
    RecallProc postRecallProcs[2] = {nullptr, PostRecall};
    ExceptionProc exceptionProcs[2] = {nullptr, CountingException};
    RecordTypeDesc plainRow{}, imageRow{};

    explicit RecordsModel(bool loadInitialOnClear = false)
    {
        ParamInfo level = Info(kTypeU16, 0, 1000, 100);
        level.exceptionProc = 1;
        uint16_t u16Level = builder.AddParamInfo(level);
        uint16_t s16Trim = builder.AddParamInfo(Info(kTypeS16, -500, 500, -10));
        uint16_t bitOn = builder.AddParamInfo(Info(kTypeBit, 0, 1, 1));
        uint16_t bitFlag = builder.AddParamInfo(Info(kTypeBit, 0, 1, 0));
        uint16_t u8Share = builder.AddParamInfo(Info(kTypeU8, 0, 200, 7));
        uint16_t u32Any = builder.AddParamInfo(Info(kTypeU32, 0, -1, 0));
        uint16_t u16Any = builder.AddParamInfo(Info(kTypeU16, 0, 0xFFFF, 0));
        uint16_t u8Any = builder.AddParamInfo(Info(kTypeU8, 0, 255, 0));
        uint16_t s32Setup = builder.AddParamInfo(Info(kTypeS32, -100000, 100000, 0));
        uint16_t u8Mode = builder.AddParamInfo(Info(kTypeU8, 0, 3, 0));

        builder.AddElement(kAreaCurrent, 0x1FFF, 8, {{u16Level, 0}, {s16Trim, 1}, {bitOn, 2}}, 3);
        builder.AddElement(kAreaCurrent, 0x3, 16, {{bitFlag, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x3, 64, {{u8Share, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u32Any, 0}, {u32Any, 0}, {u32Any, 0}, {u32Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u16Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u8Any, 0}, {u32Any, 0}, {u32Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u32Any, 0}}, 1);
        builder.AddElement(kAreaSetup, 0x3, 2, {{s32Setup, 0}, {u8Mode, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 1, {{u8Mode, 0}}, 1);
        builder.AddElement(kAreaStatus, 0x1FFF, 11, {{u8Any, 0}, {u8Any, 0}, {u8Any, 0}, {u8Any, 0}, {u8Any, 0}}, 1);

        const RecordLayoutItem checksum{1, kChecksum, 0, 0, kItemFromMemory | Mode(3), 0};
        plainV0 = header;
        plainV0.push_back({8, kLevels, 1, 0, kItemRecalled | Mode(0), 0});
        plainV0.push_back(checksum);
        plainV1 = header;
        plainV1.push_back({8, kLevels, 2, 0, kItemRecalled | Mode(0), 0});
        plainV1.push_back({4, kFlags, 0, 0, kItemRecalled | Mode(2), 0});
        plainV1.push_back({0, kShares, 0, 0, kItemRecalled | Mode(4), 0});
        plainV1.push_back({2, kSetup, 1, 0, kItemRecalled | Mode(0), 0});
        plainV1.push_back(checksum);
        image = header;
        image.push_back({8, kLevels, 2, 0, kItemRecalled | Mode(0), 0});
        image.push_back({16, kFlags, 0, 0, kItemRecalled | Mode(0), 0});
        image.push_back({64, kShares, 0, 0, kItemRecalled | Mode(0), 0});
        image.push_back(checksum);
        plainV0Layout = {uint32_t(plainV0.size()), plainV0.data()};
        plainV1Layout = {uint32_t(plainV1.size()), plainV1.data()};
        imageLayout = {uint32_t(image.size()), image.data()};
        plainVersions[0] = {&plainV0Layout, UpgradeV0};
        plainVersions[1] = {&plainV1Layout, nullptr};
        imageVersions[0] = {&imageLayout, nullptr};
        versionTable[0] = plainVersions;
        versionTable[1] = imageVersions;

        plainRow.lastVersion = 1;
        plainRow.recordType = 0;
        plainRow.currentVersion = 1;
        plainRow.recallFilter = 1;
        plainRow.initialData = 1;
        plainRow.postStore = 2;
        plainRow.preStore = 1;
        plainRow.postRecall = 1;
        plainRow.preRecall = 1;
        plainRow.statusChannel = 2;
        plainRow.channelDivisor = 4;
        plainRow.extraBufferSize = 16;
        plainRow.loadInitialOnClear = loadInitialOnClear ? 1 : 0;
        builder.AddCollection(plainRow);

        imageRow.recordType = 1;
        imageRow.statusChannel = 3;
        imageRow.channelDivisor = 1;
        imageRow.flags = kRecordFlagSceneStore;
        builder.AddCollection(imageRow);

        // Initial record: levels 200 + channel, trims -channel, on bits
        // alternating, flags 0, shares 9, setup words 11 and 12, modes 1 and 2.
        initialImage.assign(kPlainSize, 0);
        SetRecordLayoutVersion(initialImage.data(), 1);
        for (uint32_t ch = 0; ch < 8; ++ch) {
            StoreBE16(initialImage.data() + kOffLevels + 2 * ch, uint16_t(200 + ch));
            StoreBE16(initialImage.data() + kOffTrims + 2 * ch, uint16_t(-int32_t(ch)));
        }
        initialImage[kOffOn] = 0x55;
        std::memset(initialImage.data() + kOffShares, 9, 16);
        StoreBE32(initialImage.data() + kOffSetupWords, 11);
        StoreBE32(initialImage.data() + kOffSetupWords + 4, 12);
        initialImage[kOffSetupBytes] = 1;
        initialImage[kOffSetupBytes + 1] = 2;
        WriteRecordChecksum(initialImage.data(), kPlainSize);
        initialTable[1] = initialImage.data();
    }

    MemModelTable Build()
    {
        MemModelTable t = builder.Build();
        t.recordVersionTable = versionTable;
        t.recordVersionCount = 2;
        t.initialDataTable = initialTable;
        t.initialDataCount = 2;
        t.recallFilters = {filters, 2};
        t.preStoreProcs = {storeProcs, 2};
        t.postStoreProcs = {storeProcs, 3};
        t.preRecallProcs = {preRecallProcs, 2};
        t.postRecallProcs = {postRecallProcs, 2};
        t.exceptionProcs = {exceptionProcs, 2};
        return t;
    }
};

inline MemRevisionSettings RecordsRevision()
{
    MemRevisionSettings s;
    s.statusElement = kStatus;
    s.permissionModeElement = kMode;
    s.headerElements[0] = kVersion;
    s.headerElements[1] = kTypeWords;
    s.headerElements[2] = kAttr;
    s.headerElements[3] = kTitle;
    s.faderElements[0] = s.faderElements[1] = s.faderElements[2] = 0xFFFF;
    s.isEditExempt = nullptr;
    return s;
}

struct RecordsFixture {
    RecordsModel model;
    MemModelTable table;
    MemRevisionSettings revision = RecordsRevision();
    RecordRevisionSettings recordRevision;
    MemAreaStorage areas;
    CCollectionFactory factory{recordRevision};
    std::unique_ptr<CMixerMemory> memory;

    explicit RecordsFixture(uint32_t pointerBytes = 8192, bool loadInitialOnClear = false)
        : model(loadInitialOnClear), areas(GenerousSizes(pointerBytes))
    {
        g_procs = ProcLog{};
        table = model.Build();
        memory = std::make_unique<CMixerMemory>(0, revision);
    }
    int32_t Init() { return memory->Init(table, areas.set, 1, nullptr, &factory); }
    CElement* E(uint32_t id) const { return memory->GetElement(id); }
    CCollectionBase* Plain() const { return static_cast<CCollectionBase*>(memory->GetCollection(0)); }
    CCollectionBase* Image() const { return static_cast<CCollectionBase*>(memory->GetCollection(1)); }
    // Writes the header of collection c's records into the header elements.
    void SetHeader(uint32_t statusChannel, uint16_t version, uint8_t recordType)
    {
        E(kVersion)->WriteRawValue(statusChannel, 0, version, 0);
        E(kTypeWords)->WriteRawValue(statusChannel, 0, recordType, 0);
        E(kTitle)->WriteRawValue(statusChannel, 0, FourCC("Rec "), 0);
    }
};

}  // namespace vega::test
