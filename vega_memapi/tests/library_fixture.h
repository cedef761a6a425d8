// A small synthetic model with three libraries (a scene list with undo and
// an order table; a channel library with two record types and recall and
// clear undo; a library with two presets starting at entry 1) and a fake rack
// store whose data images are plain bytes: per slot a 16-byte plug-in name
// and two sides of eight value bytes.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoralRackLibWrapper.h"
#include "LibraryFactory.h"
#include "ModelTableBuilder.h"
#include "RecordChecksum.h"
#include "fixture_common.h"

namespace vega::test {

enum : uint32_t {
    eLevels = 0,   // current: 8 channels, u16 level, s16 trim
    eComment = 1,  // current: 1 channel, 8 x u32
    eStamp = 2,    // current: 6 channels, u8
    eRecallRack = 3,  // current: 16 channels, u8 (the scene recalls this rack side)
    eRecallAll = 4,   // current: 1 channel, u8 (0: every rack side)
    eSafeRack = 5,    // current: 16 channels, u8 (kept at a scene recall)
    ePasteRack = 6,   // current: 16 channels, u8
    eTitle = 7,       // system: 4 channels, 4 x u32
    eVersion = 8,
    eAttr = 9,
    eTypeWords = 10,
    eChecksum = 11,
    eStatus = 12,  // status: 4 channels, 13 x u16
    eMode = 13,
    eUndoIntoRecord = 14,
    eCoral = 15,   // rack values of entries (never stored in records)
};

constexpr uint16_t ModeBits(uint32_t mode) { return static_cast<uint16_t>(mode << 11); }

// ---------------------------------------------------------------- fake rack

constexpr uint32_t kSideBytes = 8;
constexpr uint32_t kSlotBytes = kRackNameBytes + 2 * kSideBytes;
constexpr uint32_t kSceneRackBytes = kRackSlotCount * kSlotBytes;

struct PluginClass {
    uint32_t span;
    bool dualMono;
};

class FakeRack : public CoralRackMmsStore {
public:
    std::array<std::vector<uint8_t>, 2> present{std::vector<uint8_t>(kSceneRackBytes),
                                                std::vector<uint8_t>(kSceneRackBytes)};
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> entries;
    std::map<std::string, PluginClass> classes{{"Delay", {1, false}}, {"Chorus", {1, true}}, {"BigVerb", {2, false}}};
    uint32_t mountLock = 0;
    uint32_t maxLockSeen = 0;
    bool failReads = false;
    bool failWrites = false;
    bool failRecall = false;
    std::vector<uint8_t> lastMask;
    uint32_t lastMode = 99;
    std::vector<uint8_t> storeUndo;
    std::array<std::vector<uint8_t>, 2> recallUndo;
    uint8_t recallLive = 0;
    std::vector<uint8_t> clearUndo;
    std::array<std::array<int32_t, 2>, kRackSlotCount> parameter2{};

    static uint32_t Size(uint32_t k) { return k == 0 ? kSceneRackBytes : kSideBytes + 2; }  // odd on purpose
    static uint32_t Rounded(uint32_t k) { return (Size(k) + 3) & ~3u; }
    // Present data of a library's slot: all slots for the scene rack, one side otherwise.
    uint8_t* Present(uint32_t k, uint32_t channel)
    {
        if (k == 0) return present[0].data();
        return present[0].data() + (channel / 2) * kSlotBytes + kRackNameBytes + (channel & 1) * kSideBytes;
    }
    uint32_t PresentBytes(uint32_t k) const { return k == 0 ? kSceneRackBytes : kSideBytes; }
    void SetSlotName(std::vector<uint8_t>& data, uint32_t slot, const char* name)
    {
        std::memset(data.data() + slot * kSlotBytes, 0, kRackNameBytes);
        std::strncpy(reinterpret_cast<char*>(data.data() + slot * kSlotBytes), name, kRackNameBytes);
    }
    static uint8_t* Side(std::vector<uint8_t>& data, uint32_t slot, uint32_t side)
    {
        return data.data() + slot * kSlotBytes + kRackNameBytes + side * kSideBytes;
    }

    uint32_t getMountLock(uint32_t k) override { return k < kRackLibraryCount ? mountLock : 0; }
    uint32_t setMountLock(uint32_t value, uint32_t) override
    {
        mountLock = value;
        maxLockSeen = std::max(maxLockSeen, value);
        return 0;
    }
    uint32_t getEntrySize(uint32_t* size, uint32_t k) override
    {
        if (k >= kRackLibraryCount || !size) return kRackFailed;
        *size = Rounded(k);
        return 0;
    }
    uint32_t readEntry(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) override
    {
        if (!buffer || k >= kRackLibraryCount || length < Rounded(k) || failReads) return kRackFailed;
        std::memset(buffer, 0, Rounded(k));
        auto it = entries.find({k, n});
        if (it != entries.end()) std::memcpy(buffer, it->second.data(), Size(k));
        return 0;
    }
    uint32_t writeEntry(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) override
    {
        if (!buffer || k >= kRackLibraryCount || length < Size(k) || failWrites) return kRackFailed;
        entries[{k, n}].assign(buffer, buffer + Size(k));
        return 0;
    }
    uint32_t removeEntry(uint32_t k, uint32_t n) override
    {
        if (k >= kRackLibraryCount || failWrites) return kRackFailed;
        clearUndo = entries[{k, n}];
        entries.erase({k, n});
        return 0;
    }
    uint32_t storeEntry(uint32_t k, uint32_t n, uint32_t channel) override
    {
        if (k >= kRackLibraryCount || failWrites) return kRackFailed;
        if (entries.count({k, n})) storeUndo = entries[{k, n}];
        const uint8_t* p = Present(k, channel);
        std::vector<uint8_t> e(Size(k), 0);
        std::memcpy(e.data(), p, PresentBytes(k));
        entries[{k, n}] = e;
        return 0;
    }
    uint32_t recallEntry(uint32_t k, uint32_t n, uint32_t channel, const uint8_t* mask, uint32_t mode) override
    {
        if (k >= kRackLibraryCount || failRecall) return kRackFailed;
        lastMode = mode;
        lastMask.assign(mask ? mask : nullptr, mask ? mask + Rounded(k) : nullptr);
        uint8_t* p = Present(k, channel);
        recallUndo[recallLive].assign(p, p + PresentBytes(k));
        recallLive ^= 1;
        std::vector<uint8_t> e(Rounded(k), 0);
        readEntry(e.data(), Rounded(k), k, n);
        for (uint32_t i = 0; i < PresentBytes(k); ++i)
            if (!mask || !mask[i]) p[i] = e[i];
        return 0;
    }
    uint32_t undoStore(uint32_t k, uint32_t n) override
    {
        std::swap(entries[{k, n}], storeUndo);
        return 0;
    }
    uint32_t undoRecall(uint32_t k, uint32_t channel) override
    {
        uint8_t* p = Present(k, channel);
        std::vector<uint8_t>& u = recallUndo[recallLive ^ 1];
        if (u.size() != PresentBytes(k)) return kRackFailed;
        std::vector<uint8_t> now(p, p + PresentBytes(k));
        std::memcpy(p, u.data(), PresentBytes(k));
        u = now;
        return 0;
    }
    uint32_t undoClear(uint32_t k, uint32_t n) override
    {
        entries[{k, n}] = clearUndo;
        return 0;
    }
    uint32_t getData(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel) override
    {
        if (!buffer || k >= kRackLibraryCount || length < Rounded(k) || failReads) return kRackFailed;
        std::memset(buffer, 0, Rounded(k));
        std::memcpy(buffer, Present(k, channel), PresentBytes(k));
        return 0;
    }
    uint32_t recallFromData(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel, uint32_t mode) override
    {
        if (!buffer || k >= kRackLibraryCount || length < PresentBytes(k) || failRecall) return kRackFailed;
        lastMode = mode;
        std::memcpy(Present(k, channel), buffer, PresentBytes(k));
        return 0;
    }
    uint32_t hasLibrary(const uint8_t* buffer, uint32_t k) override
    {
        return buffer && k < kRackLibraryCount ? 0 : kRackFailed;
    }
    uint32_t clearMask(uint8_t* mask, uint32_t length) override
    {
        std::memset(mask, 0, length);
        return 0;
    }
    static void Range(RackSubtree part, uint32_t slot, uint32_t side, uint32_t* at, uint32_t* n)
    {
        *at = slot * kSlotBytes;
        *n = kSlotBytes;
        if (part == RackSubtree::PluginName) *n = kRackNameBytes;
        if (part == RackSubtree::Side) {
            *at += kRackNameBytes + side * kSideBytes;
            *n = kSideBytes;
        }
    }
    uint32_t markSubtree(uint8_t* mask, uint32_t length, RackSubtree part, uint32_t slot, uint32_t side) override
    {
        uint32_t at, n;
        Range(part, slot, side, &at, &n);
        if (slot >= kRackSlotCount || at + n > length) return kRackFailed;
        std::memset(mask + at, 1, n);
        return 0;
    }
    uint32_t copySubtree(uint8_t* target, const uint8_t* source, uint32_t length, RackSubtree part, uint32_t slot,
                         uint32_t side) override
    {
        uint32_t at, n;
        Range(part, slot, side, &at, &n);
        if (slot >= kRackSlotCount || at + n > length) return kRackFailed;
        std::memcpy(target + at, source + at, n);
        return 0;
    }
    uint32_t readSlotName(const uint8_t* data, uint32_t length, uint32_t slot, char* name17) override
    {
        std::memset(name17, 0, kRackNameBytes + 1);
        if (slot >= kRackSlotCount || (slot + 1) * kSlotBytes > length) return kRackFailed;
        std::memcpy(name17, data + slot * kSlotBytes, kRackNameBytes);
        return 0;
    }
    // Parameter 0: the name's first four characters; 6+: left side bytes; channel: slot.
    uint32_t readEffectValue(const uint8_t* data, uint32_t length, uint32_t parameter, uint32_t channel,
                             int32_t* value, char* text17) override
    {
        if (length == kSceneRackBytes + 0 && channel >= kRackSlotCount) return kRackFailed;
        const uint32_t base = length >= kSceneRackBytes ? channel * kSlotBytes : 0;
        if (parameter < 4) {
            if (base + kRackNameBytes > length) return kRackFailed;
            *value = int32_t(LoadBE32(data + base + 4 * parameter));
            if (text17) {
                std::memcpy(text17, data + base, kRackNameBytes);
                text17[kRackNameBytes] = 0;
            }
            return 0;
        }
        const uint32_t at = base + (length >= kSceneRackBytes ? kRackNameBytes : 0) + (parameter - 6);
        if (parameter < 6 || at >= length) return kRackFailed;
        *value = data[at];
        return 0;
    }
    uint32_t isDualMonoPluginName(uint8_t* dualMono, uint32_t* span, const char* name, bool) override
    {
        auto it = classes.find(name);
        *span = it == classes.end() ? 0 : it->second.span;
        *dualMono = it != classes.end() && it->second.dualMono;
        return it == classes.end() ? kRackFailed : 0;
    }
    uint32_t getRackSlotName(char* buffer, uint32_t size, uint32_t slot, bool) override
    {
        if (!buffer || size == 0 || slot >= kRackSlotCount) return kRackFailed;
        return readSlotName(present[0].data(), kSceneRackBytes, slot, buffer);
    }
    uint32_t getRackSlotDefaultName(char* buffer, uint32_t size, uint32_t, uint32_t) override
    {
        std::strncpy(buffer, "Default", size);
        return 0;
    }
    uint32_t setRackLibraryName(const char*, uint32_t, uint32_t, uint32_t, bool) override { return 0; }
    uint32_t getRackParameter(int32_t* value, uint32_t slot, uint32_t side, uint32_t, bool) override
    {
        *value = parameter2[slot][side];
        return 0;
    }
    uint32_t setRackParameter(int32_t value, uint32_t slot, uint32_t side, uint32_t, bool) override
    {
        parameter2[slot][side] = value;
        return 0;
    }
    uint32_t getRackMasterSlot(uint32_t slot, uint8_t* out) override
    {
        if (slot >= kRackSlotCount || !out) return kRackFailed;
        *out = uint8_t(slot);
        return 0;
    }
    uint32_t clearRackSlot(uint32_t slot, bool) override
    {
        SetSlotName(present[0], slot, "");
        return 0;
    }
};

// ---------------------------------------------------------------- model

constexpr uint32_t kLibScenes = 0, kLibChannel = 1, kLibPresets = 2;
constexpr uint32_t kSceneLast = 300, kChannelLast = 5, kPresetsLast = 6;

struct LibraryModel {
    MemModelTableBuilder builder;
    std::vector<RecordLayoutItem> header = {
        {1, eTitle, 3, 0, uint16_t(kItemFromMemory | ModeBits(3)), 0},
        {1, eVersion, 0, 0, uint16_t(kItemFromMemory | ModeBits(3)), 0},
        {1, eAttr, 0, 0, uint16_t(kItemFromMemory | ModeBits(3)), 0},
        {1, eTypeWords, 2, 0, uint16_t(kItemFromMemory | ModeBits(3)), 0},
    };
    std::vector<RecordLayoutItem> scene, channel0, channel1;
    RecordLayout sceneLayout{}, channel0Layout{}, channel1Layout{};
    RecordVersion sceneVersions[1]{}, channel0Versions[1]{}, channel1Versions[1]{};
    const RecordVersion* versionTable[3]{};
    std::vector<uint8_t> scenePreset, channelPreset, presetImage;
    const uint8_t* initialTable[4]{};

    LibraryModel()
    {
        const uint16_t level = builder.AddParamInfo(Info(kTypeU16, 0, 1000, 100));
        const uint16_t trim = builder.AddParamInfo(Info(kTypeS16, -500, 500, -10));
        const uint16_t u32Any = builder.AddParamInfo(Info(kTypeU32, 0, -1, 0));
        const uint16_t u16Any = builder.AddParamInfo(Info(kTypeU16, 0, 0xFFFF, 0));
        const uint16_t u8Any = builder.AddParamInfo(Info(kTypeU8, 0, 255, 0));
        const uint16_t u8Mode = builder.AddParamInfo(Info(kTypeU8, 0, 3, 0));
        builder.AddElement(kAreaCurrent, 0x1FFF, 8, {{level, 0}, {trim, 1}}, 2);
        std::vector<MemModelTableBuilder::Param> eight(8, {u32Any, 0});
        builder.AddElement(kAreaCurrent, 0x1FFF, 1, eight, 1);
        builder.AddElement(kAreaCurrent, 0x1FFF, 6, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x1FFF, 16, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x1FFF, 1, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x1FFF, 16, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x1FFF, 16, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u32Any, 0}, {u32Any, 0}, {u32Any, 0}, {u32Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u16Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u8Any, 0}, {u32Any, 0}, {u32Any, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 4, {{u32Any, 0}}, 1);
        std::vector<MemModelTableBuilder::Param> thirteen(13, {u16Any, 0});
        builder.AddElement(kAreaStatus, 0x1FFF, 4, thirteen, 1);
        builder.AddElement(kAreaSystem, 0x2, 1, {{u8Mode, 0}}, 1);
        builder.AddElement(kAreaSetup, 0x3, 1, {{u8Any, 0}}, 1);
        builder.AddElement(kAreaNone, 0x1, 8, {{u32Any, 0}}, 1);

        const RecordLayoutItem checksum{1, eChecksum, 0, 0, uint16_t(kItemFromMemory | ModeBits(3)), 0};
        scene = header;
        scene.push_back({8, eLevels, 1, 0, kItemRecalled, 0});
        scene.push_back({1, eComment, 7, 0, kItemRecalled, 0});
        scene.push_back({6, eStamp, 0, 0, kItemRecalled, 0});
        scene.push_back({16, eRecallRack, 0, 0, kItemRecalled, 0});
        scene.push_back({1, eRecallAll, 0, 0, kItemRecalled, 0});
        scene.push_back(checksum);
        // Channel records: one channel (the argument) of levels and trims, or of levels alone.
        channel0 = header;
        channel0.push_back({1, eLevels, 1, 0, uint16_t(kItemRecalled | ModeBits(2)), 0});
        channel0.push_back({6, eStamp, 0, 0, kItemRecalled, 0});
        channel0.push_back(checksum);
        channel1 = header;
        channel1.push_back({1, eLevels, 0, 0, uint16_t(kItemRecalled | ModeBits(2)), 0});
        channel1.push_back(checksum);
        sceneLayout = {uint32_t(scene.size()), scene.data()};
        channel0Layout = {uint32_t(channel0.size()), channel0.data()};
        channel1Layout = {uint32_t(channel1.size()), channel1.data()};
        sceneVersions[0] = {&sceneLayout, nullptr};
        channel0Versions[0] = {&channel0Layout, nullptr};
        channel1Versions[0] = {&channel1Layout, nullptr};
        versionTable[0] = sceneVersions;
        versionTable[1] = channel0Versions;
        versionTable[2] = channel1Versions;

        RecordTypeDesc sceneRow{};
        sceneRow.recordType = 0;
        sceneRow.initialData = 1;
        sceneRow.statusChannel = 0;
        sceneRow.channelDivisor = 1;
        sceneRow.flags = kRecordFlagSceneStore | kRecordFlagStoreUndo | kRecordFlagRecallUndo | kRecordFlagEditState;
        builder.AddLibrary({uint16_t(kSceneLast), 0, 1, 0}, {sceneRow});

        RecordTypeDesc ch0{}, ch1{};
        ch0.recordType = 1;
        ch0.initialData = 2;
        ch0.statusChannel = 1;
        ch0.channelDivisor = 1;
        ch0.flags = kRecordFlagRecallUndo | kRecordFlagClearUndo;
        ch1 = ch0;
        ch1.recordType = 2;
        builder.AddLibrary({uint16_t(kChannelLast), 0, 2, 0}, {ch0, ch1});

        RecordTypeDesc pr0 = ch0, pr1 = ch1;
        pr0.initialData = pr1.initialData = 3;
        pr0.statusChannel = pr1.statusChannel = 2;
        pr0.flags = pr1.flags = 0;
        builder.AddLibrary({uint16_t(kPresetsLast), 1, 2, 2}, {pr0, pr1});
    }

    MemModelTable Build()
    {
        MemModelTable t = builder.Build();
        t.recordVersionTable = versionTable;
        t.recordVersionCount = 3;
        t.initialDataTable = initialTable;
        t.initialDataCount = 4;
        return t;
    }
};

inline MemRevisionSettings LibraryMemRevision()
{
    MemRevisionSettings s;
    s.statusElement = eStatus;
    s.permissionModeElement = eMode;
    s.headerElements[0] = eVersion;
    s.headerElements[1] = eTypeWords;
    s.headerElements[2] = eAttr;
    s.headerElements[3] = eTitle;
    s.faderElements[0] = s.faderElements[1] = s.faderElements[2] = 0xFFFF;
    s.isEditExempt = nullptr;
    return s;
}

inline LibraryRevisionSettings TestLibrarySettings()
{
    LibraryRevisionSettings s;
    s.commentElement = eComment;
    s.dateTimeElement = eStamp;
    s.titleElement = eTitle;
    s.protectAlwaysElement = 0xFFFF;
    s.effectEntryElement = 0xFFFF;
    s.lcrSummaryElement = 0xFFFF;
    s.coralEffectElement = eCoral;
    s.sceneSafeRackElement = eSafeRack;
    s.sceneRecallRackElement = eRecallRack;
    s.sceneRecallAllElement = eRecallAll;
    s.pasteRackElement = ePasteRack;
    s.undoIntoRecordElement = eUndoIntoRecord;
    s.undoIntoRecordParam = 0;
    s.sceneLibrary = kLibScenes;
    s.outputChannelLibrary = kNoLibrary;
    s.outputEqLibrary = kNoLibrary;
    s.graphicEqLibrary = kNoLibrary;
    s.effectLibrary = kNoLibrary;
    s.navigableExtraLibrary = kNoLibrary;
    s.highEntryLibraries[0] = kLibChannel;
    s.highEntryLibraries[1] = s.highEntryLibraries[2] = kNoLibrary;
    for (uint16_t& n : s.rackLibraries) n = kNoLibrary;
    s.rackLibraries[0] = kLibScenes;
    s.dualMonoLimitLibrary = kNoLibrary;
    return s;
}

struct LibraryFixture {
    LibraryModel model;
    MemModelTable table;
    MemRevisionSettings revision = LibraryMemRevision();
    LibraryRevisionSettings settings = TestLibrarySettings();
    RecordRevisionSettings recordRevision;
    MemAreaStorage areas;
    FakeRack rack;
    CLibraryFactory factory;
    std::unique_ptr<CMixerMemory> memory;

    static MemAreaSizes Sizes()
    {
        MemAreaSizes s = GenerousSizes(8192);
        s[kAreaSceneStore] = 65536;
        s[kAreaWork] = 16384;
        return s;
    }
    explicit LibraryFixture(bool withRack = false)
        : areas(Sizes()), factory(settings, recordRevision, withRack ? &rack : nullptr)
    {
        recordRevision.dualChecksumTypeWord = -1;
        table = model.Build();
        memory = std::make_unique<CMixerMemory>(0, revision);
    }
    int32_t Init()
    {
        const int32_t rc = memory->Init(table, areas.set, 1, nullptr, &factory);
        if (rc != 0) return rc;
        SetHeaders();
        // Preset images: the packed defaults, titled "Preset n".
        auto image = [&](uint32_t library, uint32_t count, std::vector<uint8_t>& out, uint32_t index) {
            CLibraryBase* lib = Lib(library);
            const uint32_t size = lib->GetDataSizeOf(0);
            out.assign(size * count, 0);
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t* r = out.data() + i * size;
                lib->CCollectionBase::GetData(0, 0, r, size);
                char title[17];
                std::snprintf(title, sizeof title, "Preset %-9u", i);
                std::memcpy(r, title, 16);
                r[19] = 0;
                WriteRecordChecksum(r, size);
            }
            model.initialTable[index] = out.data();
        };
        image(kLibScenes, 1, model.scenePreset, 1);
        image(kLibChannel, 1, model.channelPreset, 2);
        image(kLibPresets, 2, model.presetImage, 3);
        return 0;
    }
    CElement* E(uint32_t id) const { return memory->GetElement(id); }
    CLibraryBase* Lib(uint32_t n) const { return static_cast<CLibraryBase*>(memory->GetLibrary(n)); }
    CCoralRackLibWrapper* Scenes() const { return dynamic_cast<CCoralRackLibWrapper*>(Lib(kLibScenes)); }
    // Record headers follow the record type stored at each status channel.
    void SetHeaders()
    {
        for (uint32_t ch = 0; ch < 3; ++ch) {
            E(eVersion)->WriteRawValue(ch, 0, 0, 0);
            E(eTypeWords)->WriteRawValue(ch, 0, 0, 0);
        }
    }
    void SetCurrentTitle(uint32_t library, const char* text)
    {
        char t[17];
        std::memset(t, ' ', 16);
        std::memcpy(t, text, std::min<size_t>(16, std::strlen(text)));
        Lib(library)->SetCurrentTitle(t, 8191, 0);
    }
    int32_t Status(uint32_t library, uint32_t p) const { return E(eStatus)->GetRawValue(library, p); }
    void SetLevel(uint32_t ch, int32_t v) { E(eLevels)->SetValue(ch, 0, v, 8191, 0); }
    int32_t Level(uint32_t ch) const { return E(eLevels)->GetRawValue(ch, 0); }
};

}  // namespace vega::test
