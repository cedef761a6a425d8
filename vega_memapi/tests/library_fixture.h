// A small synthetic model with three libraries (a scene list with undo and
// an order table; a channel library with two record types and recall and
// clear undo; a library with two presets starting at entry 1) and a fake rack
// store on a small tree of the parameter memory.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoralRackLibWrapper.h"
#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "LibraryFactory.h"
#include "ModelTableBuilder.h"
#include "RecordChecksum.h"
#include "fixture_common.h"
#include "olib_OVariant.h"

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
//
// The rack is a small tree in the parameter memory: eight slots of a 16-byte
// plug-in name and two sides of eight one-byte values. Rack entries and rack
// data are the tree's export images (a header that describes the tree, then
// the values in tree order), so every store, recall and paste goes through
// the parameter memory's export and import, and an image the memory does not
// accept is refused. The whole rack is rack library 0; libraries 1-12 hold
// one side's values.

constexpr uint32_t kSideBytes = 8;
constexpr uint32_t kSlotBytes = kRackNameBytes + 2 * kSideBytes;
constexpr uint32_t kSceneRackBytes = kRackSlotCount * kSlotBytes;

inline constexpr char kFakeRackTree[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<function name="FakeRack" collections="3" parameters="2" datasize="256" stringsize="0">
 <collections>
  <collection name="Slot" datasize="32" arraysize="8">
   <parameter name="PluginName" type="string" arraysize="1"><minimum>0</minimum><maximum>16</maximum></parameter>
   <collection name="Side" datasize="8" arraysize="2">
    <parameter name="Value" type="uint8_t" arraysize="8"><minimum>0</minimum><maximum>255</maximum><default>0</default></parameter>
   </collection>
  </collection>
 </collections>
</function>
)";

struct PluginClass {
    uint32_t span;
    bool dualMono;
};

class FakeRack : public CoralRackMmsStore {
public:
    static constexpr const char* kSidePath = "Slot/Side";

    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> entries;  // export images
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

    FakeRack()
    {
        live_ = MakeTree();
        check_ = MakeTree();
        for (uint32_t k = 0; k < 2; ++k) {
            uint32_t size = 0;
            const MMS::Result r = k == 0 ? live_->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)
                                         : live_->getExportDataSize(&size, nullptr, kSidePath, PathLength(), false);
            if (r & 0x80000000u) throw std::runtime_error("fake rack: no export size");
            size_[k] = size;
        }
    }

    uint32_t Size(uint32_t k) const { return size_[k == 0 ? 0 : 1]; }
    uint32_t Rounded(uint32_t k) const { return (Size(k) + 3) & ~3u; }
    static uint32_t PlainBytes(uint32_t k) { return k == 0 ? kSceneRackBytes : kSideBytes; }
    // The values of an image: its last bytes, in tree order.
    uint32_t Head(uint32_t k) const { return Size(k) - PlainBytes(k); }

    // The live rack's image (rack library 0).
    std::vector<uint8_t> Live()
    {
        std::vector<uint8_t> out(Rounded(0));
        Export(live_.get(), out.data(), 0, 0);
        out.resize(Size(0));
        return out;
    }
    uint8_t LiveValue(uint32_t slot, uint32_t side)
    {
        std::vector<uint8_t> image = Live();
        return Side(image, slot, side)[0];
    }
    void SetSlotName(uint32_t slot, const char* name)
    {
        const uint32_t indices[2] = {slot, 0};
        const char* path = "Slot/PluginName";
        live_->setPrm(OVariant(name, kRackNameBytes), nullptr, path, uint32_t(std::strlen(path)), indices, 2, false, 0,
                      0, 0, nullptr);
    }
    void FillSide(uint32_t slot, uint32_t side, uint8_t v)
    {
        std::vector<uint8_t> image = Live();
        std::memset(Side(image, slot, side), v, kSideBytes);
        Import(live_.get(), image.data(), Size(0), nullptr, 0, 0);
    }
    // Plain views into a rack image (library 0).
    void SetSlotName(std::vector<uint8_t>& image, uint32_t slot, const char* name)
    {
        uint8_t* at = image.data() + Head(0) + slot * kSlotBytes;
        std::memset(at, 0, kRackNameBytes);
        std::strncpy(reinterpret_cast<char*>(at), name, kRackNameBytes);
    }
    uint8_t* Side(std::vector<uint8_t>& image, uint32_t slot, uint32_t side)
    {
        return image.data() + Head(0) + slot * kSlotBytes + kRackNameBytes + side * kSideBytes;
    }
    // A rack image of the parameter memory whose values are all zero.
    std::vector<uint8_t> EmptyImage()
    {
        std::unique_ptr<MMS::Field> empty = MakeTree();
        std::vector<uint8_t> out(Rounded(0));
        Export(empty.get(), out.data(), 0, 0);
        return out;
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
    // An entry from outside is kept only when the parameter memory imports it.
    uint32_t writeEntry(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) override
    {
        if (!buffer || k >= kRackLibraryCount || length < Size(k) || failWrites) return kRackFailed;
        if (Import(check_.get(), buffer, Size(k), nullptr, k, 0) != 0) return kRackFailed;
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
        std::vector<uint8_t> e(Rounded(k), 0);
        if (Export(live_.get(), e.data(), k, channel) != 0) return kRackFailed;
        if (entries.count({k, n})) storeUndo = entries[{k, n}];
        e.resize(Size(k));
        entries[{k, n}] = e;
        return 0;
    }
    uint32_t recallEntry(uint32_t k, uint32_t n, uint32_t channel, const uint8_t* mask, uint32_t mode) override
    {
        if (k >= kRackLibraryCount || failRecall) return kRackFailed;
        lastMode = mode;
        lastMask.assign(mask ? mask : nullptr, mask ? mask + Rounded(k) : nullptr);
        std::vector<uint8_t> now(Rounded(k), 0);
        if (Export(live_.get(), now.data(), k, channel) != 0) return kRackFailed;
        auto it = entries.find({k, n});
        // An empty entry recalls the tree's zero values.
        std::vector<uint8_t> e = it != entries.end() ? it->second : EmptyOf(k);
        if (Import(live_.get(), e.data(), Size(k), mask, k, channel) != 0) return kRackFailed;
        recallUndo[recallLive] = now;
        recallLive ^= 1;
        return 0;
    }
    uint32_t undoStore(uint32_t k, uint32_t n) override
    {
        std::swap(entries[{k, n}], storeUndo);
        return 0;
    }
    uint32_t undoRecall(uint32_t k, uint32_t channel) override
    {
        std::vector<uint8_t>& u = recallUndo[recallLive ^ 1];
        if (u.size() != Rounded(k)) return kRackFailed;
        std::vector<uint8_t> now(Rounded(k), 0);
        if (Export(live_.get(), now.data(), k, channel) != 0) return kRackFailed;
        if (Import(live_.get(), u.data(), Size(k), nullptr, k, channel) != 0) return kRackFailed;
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
        return Export(live_.get(), buffer, k, channel);
    }
    uint32_t recallFromData(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel, uint32_t mode) override
    {
        if (!buffer || k >= kRackLibraryCount || length < Size(k) || failRecall) return kRackFailed;
        lastMode = mode;
        return Import(live_.get(), buffer, Size(k), nullptr, k, channel);
    }
    uint32_t hasLibrary(const uint8_t* buffer, uint32_t k) override
    {
        return buffer && k < kRackLibraryCount ? 0 : kRackFailed;
    }
    bool hidesUndo = false;  // a store that cannot hand its undo copies out
    std::vector<uint8_t>* UndoCopy(uint32_t kind)
    {
        switch (kind) {
        case 1: return &storeUndo;
        case 2: return &recallUndo[recallLive ^ 1];
        case 4: return &clearUndo;
        default: return nullptr;
        }
    }
    uint32_t readUndo(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind) override
    {
        std::vector<uint8_t>* copy = UndoCopy(kind);
        if (hidesUndo || !buffer || !copy || k >= kRackLibraryCount || length < Rounded(k)) return kRackFailed;
        std::memset(buffer, 0, Rounded(k));
        std::memcpy(buffer, copy->data(), std::min<size_t>(copy->size(), Rounded(k)));
        return 0;
    }
    uint32_t writeUndo(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind) override
    {
        std::vector<uint8_t>* copy = UndoCopy(kind);
        if (hidesUndo || !buffer || !copy || k >= kRackLibraryCount || length < Rounded(k)) return kRackFailed;
        copy->assign(buffer, buffer + Rounded(k));
        return 0;
    }
    // A mask is a rack image whose value bytes say what to keep.
    uint32_t clearMask(uint8_t* mask, uint32_t length) override
    {
        if (!mask || length < Rounded(0) || Export(live_.get(), mask, 0, 0) != 0) return kRackFailed;
        std::memset(mask + Head(0), 0, kSceneRackBytes);
        return 0;
    }
    // Value bytes of one subtree of a rack image.
    void Range(RackSubtree part, uint32_t slot, uint32_t side, uint32_t* at, uint32_t* n) const
    {
        *at = Head(0) + slot * kSlotBytes;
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
        if (slot >= kRackSlotCount || Head(0) + (slot + 1) * kSlotBytes > length) return kRackFailed;
        std::memcpy(name17, data + Head(0) + slot * kSlotBytes, kRackNameBytes);
        return 0;
    }
    // Parameter 0: the name's first four characters; 6+: left side bytes; channel: slot.
    uint32_t readEffectValue(const uint8_t* data, uint32_t length, uint32_t parameter, uint32_t channel,
                             int32_t* value, char* text17) override
    {
        const bool scene = length >= Size(0);
        if (scene && channel >= kRackSlotCount) return kRackFailed;
        if (!scene && length < Size(1)) return kRackFailed;
        const uint32_t base = scene ? Head(0) + channel * kSlotBytes : Head(1);
        if (parameter < 4) {
            if (!scene) return kRackFailed;
            *value = int32_t(LoadBE32(data + base + 4 * parameter));
            if (text17) {
                std::memcpy(text17, data + base, kRackNameBytes);
                text17[kRackNameBytes] = 0;
            }
            return 0;
        }
        const uint32_t at = base + (scene ? kRackNameBytes : 0) + (parameter - 6);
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
        const std::vector<uint8_t> image = Live();
        return readSlotName(image.data(), uint32_t(image.size()), slot, buffer);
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
        SetSlotName(slot, "");
        return 0;
    }

private:
    static uint32_t PathLength() { return uint32_t(std::strlen(kSidePath)); }
    static std::unique_ptr<MMS::Field> MakeTree()
    {
        auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
        MMS::DescriptorLoadReport report;
        const MMS::Result r = mms_loadDefinitionXmlText(field.get(), "FakeRack", 8, "Rack", 4, kFakeRackTree,
                                                        uint32_t(std::strlen(kFakeRackTree)), MMS::kFinishReady,
                                                        nullptr, 0, &report);
        if ((r & 0x80000000u) || report.skippedCollections || report.skippedParameters)
            throw std::runtime_error("fake rack: tree not loaded");
        return field;
    }
    std::vector<uint8_t> EmptyOf(uint32_t k)
    {
        std::unique_ptr<MMS::Field> empty = MakeTree();
        std::vector<uint8_t> out(Rounded(k));
        Export(empty.get(), out.data(), k, 0);
        return out;
    }
    // Library 0: the whole rack; otherwise the side of the channel (slot = channel / 2).
    uint32_t Export(MMS::Field* field, uint8_t* buffer, uint32_t k, uint32_t channel)
    {
        std::memset(buffer, 0, Rounded(k));
        uint32_t written = 0;
        MMS::Result r;
        if (k == 0) {
            r = field->exportDataFast(buffer, Size(0), &written, nullptr, nullptr, nullptr, 0, false, MMS::kOrderLittle,
                                      false, false, 0, nullptr, 0);
        } else {
            const uint32_t indices[2] = {channel / 2, channel & 1};
            r = field->exportData(buffer, Size(k), &written, nullptr, kSidePath, PathLength(), indices, 2, false,
                                  MMS::kOrderLittle, false, false, 0, nullptr, 0);
        }
        return (r & 0x80000000u) ? kRackFailed : 0;
    }
    uint32_t Import(MMS::Field* field, const uint8_t* data, uint32_t length, const uint8_t* mask, uint32_t k,
                    uint32_t channel)
    {
        const uint32_t maskLength = mask ? length : 0;
        MMS::Result r;
        if (k == 0) {
            r = field->importDataCopy(data, length, mask, maskLength, nullptr, "", 0, nullptr, 0, false, 0, 0, 0,
                                      nullptr);
        } else {
            const uint32_t indices[2] = {channel / 2, channel & 1};
            r = field->importDataCopy(data, length, mask, maskLength, nullptr, kSidePath, PathLength(), indices, 2,
                                      false, 0, 0, 0, nullptr);
        }
        return (r & 0x80000000u) ? kRackFailed : 0;
    }

    std::unique_ptr<MMS::Field> live_;   // the rack
    std::unique_ptr<MMS::Field> check_;  // imports entries from outside before they are kept
    std::array<uint32_t, 2> size_{};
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
