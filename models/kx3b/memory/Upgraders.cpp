// Upgraders of stored records of older layout versions. Each carries every
// value that the old and the current layout both hold from its old to its
// new position, gives values new to the current layout their stated value,
// and applies the member's own changes. The importer has already checked
// that the source is exactly as long as its version's layout.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "CollectionBase.h"
#include "Element.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

namespace {

struct Run {
    uint32_t offset;
    uint32_t values;
    uint8_t type;
};
using RunMap = std::map<std::pair<uint32_t, uint32_t>, Run>;

bool IsHeaderElement(uint32_t id) { return id == 291 || id == 292 || id == 293 || id == 294 || id == 301; }

RunMap Runs(const CMixerMemory& memory, uint32_t type, uint32_t version, uint32_t entries)
{
    RunMap runs;
    const data::LayoutVersions& lv = memory.Table().layouts[type];
    const vega::RecordLayout* layout = lv.layouts[version];
    vega::WalkRecordLayout(*layout, RecordShapes(memory, type, version), entries, [&](const vega::LayoutRun& r) {
        if (!IsHeaderElement(r.item->element))
            runs[{r.item->element, r.parameter}] = Run{r.offset, r.values, r.valueType};
        return true;
    });
    return runs;
}

// The value a word new to the current layout starts with.
int32_t NewValue(const CMixerMemory& memory, uint32_t element, uint32_t word, uint32_t index)
{
    switch (element) {
    case 199:
    case 200:
        return 0;
    case 272:
        return int32_t(index);
    case 135:
        return index < 22 ? int32_t(index + 1) : index == 22 ? 33 : 34;
    default:
        return memory.Element(element)->GetStaticDefault(word);
    }
}

class Upgrade {
public:
    Upgrade(const CCollectionBase& c, const uint8_t* src, uint8_t* dst, uint32_t dstLength, uint16_t versionWritten)
        : m_memory(*c.Memory()), m_c(c), m_src(src), m_dst(dst), m_length(dstLength)
    {
        const uint32_t type = c.GetRecordType();
        const uint32_t entries = c.Descriptor().entryCount;
        m_old = Runs(m_memory, type, vega::GetRecordLayoutVersion(src), entries);
        m_new = Runs(m_memory, type, c.GetCurrentVersion(), entries);
        std::memcpy(dst, src, 16);
        vega::SetRecordLayoutVersion(dst, versionWritten);
        dst[18] = src[18];
        dst[19] = src[19];
        for (const auto& [key, run] : m_new) {
            const auto old = m_old.find(key);
            if (old == m_old.end()) {
                for (uint32_t i = 0; i < run.values; ++i) {
                    const int32_t v = NewValue(m_memory, key.first, key.second, i);
                    vega::WriteStoredValue(dst + run.offset, run.type, i, run.type == 0 ? v != 0 : v);
                }
                continue;
            }
            const Run& o = old->second;
            if (run.type == 0 && o.type == 0) {
                // Bit sets are carried a whole byte at a time.
                std::memcpy(dst + run.offset, src + o.offset, std::min((o.values + 7) / 8, (run.values + 7) / 8));
                continue;
            }
            for (uint32_t i = 0; i < run.values && i < o.values; ++i)
                vega::WriteStoredValue(dst + run.offset, run.type, i, vega::ReadStoredValue(src + o.offset, o.type, i));
        }
    }

    ~Upgrade() { vega::WriteRecordChecksum(m_dst, m_length); }

    void Set(uint32_t element, uint32_t word, uint32_t index, int32_t v)
    {
        const Run& r = m_new.at({element, word});
        vega::WriteStoredValue(m_dst + r.offset, r.type, index, v);
    }
    int32_t Get(uint32_t element, uint32_t word, uint32_t index) const
    {
        const Run& r = m_new.at({element, word});
        return vega::ReadStoredValue(m_dst + r.offset, r.type, index);
    }
    void Reset(uint32_t element, uint32_t word)
    {
        const Run& r = m_new.at({element, word});
        for (uint32_t i = 0; i < r.values; ++i)
            vega::WriteStoredValue(m_dst + r.offset, r.type, i, 0);
    }
    const Run& NewRun(uint32_t element, uint32_t word) const { return m_new.at({element, word}); }

private:
    const CMixerMemory& m_memory;
    const CCollectionBase& m_c;
    const uint8_t* m_src;
    uint8_t* m_dst;
    uint32_t m_length;
    RunMap m_old;
    RunMap m_new;
};

// The odd channel of every pair takes its even partner's value.
void EqualisePairs(Upgrade& u)
{
    for (uint32_t element : {61u, 80u, 94u}) {
        const uint32_t channels = u.NewRun(element, 0).values;
        for (uint32_t c = 0; c + 1 < channels; c += 2)
            u.Set(element, 0, c + 1, u.Get(element, 0, c));
    }
}

Status UpgradeSceneV0(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    Upgrade u(c, src, dst, length, 1);
    u.Set(0, 6, 0, 20);
    u.Set(26, 2, 0, 768 + (u.Get(26, 2, 0) & 0xFF));
    EqualisePairs(u);
    u.Reset(91, 1);
    u.Reset(112, 0);
    return kOk;
}

Status UpgradeSceneV1(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    std::memcpy(dst, src, length);
    Upgrade u(c, src, dst, length, 1);
    std::memcpy(dst, src, length);  // the record is copied as it is, version 1 kept
    EqualisePairs(u);
    return kOk;
}

Status UpgradePlain(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    Upgrade u(c, src, dst, length, uint16_t(c.GetCurrentVersion()));
    return kOk;
}

Status UpgradeCollection0V0(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    Upgrade u(c, src, dst, length, 2);
    for (uint32_t word : {1u, 2u, 8u, 9u, 11u})
        u.Reset(354, word);
    return kOk;
}

Status UpgradeCollection1V0(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    Upgrade u(c, src, dst, length, 1);
    // Word 2 of version 0 directly follows word 1, unaligned.
    const uint32_t count = u.NewRun(166, 2).values;
    const uint32_t from = 20 + 2 * count;
    for (uint32_t i = 0; i < count; ++i)
        u.Set(166, 2, i, int32_t(vega::LoadBE32(src + from + 4 * i)));
    return kOk;
}

Status UpgradeCollection3V0(const CCollectionBase& c, const uint8_t* src, uint32_t, uint8_t* dst, uint32_t length)
{
    Upgrade u(c, src, dst, length, 1);
    for (uint32_t word : {8u, 9u, 10u})
        u.Reset(157, word);
    return kOk;
}

} // namespace

Upgrader FindUpgrader(uint32_t recordType, uint32_t version)
{
    struct Row {
        uint32_t type, version;
        Upgrader upgrader;
    };
    static const Row rows[] = {
        {0, 0, UpgradeSceneV0},        {0, 1, UpgradeSceneV1},        {1, 0, UpgradePlain},
        {2, 0, UpgradePlain},          {20, 0, UpgradeCollection0V0}, {20, 1, UpgradePlain},
        {21, 0, UpgradeCollection1V0}, {23, 0, UpgradeCollection3V0},
    };
    for (const Row& r : rows)
        if (r.type == recordType && r.version == version)
            return r.upgrader;
    return nullptr;
}

} // namespace kx3b
