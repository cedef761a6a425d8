// Channel copy and move of the KX3B memory: a snapshot of one channel (and
// its pair partner) of the input, mix, matrix or stereo kind, pasted into
// another channel; and moving input channels, carrying the references other
// settings hold to them.
#pragma once

#include <cstdint>
#include <vector>

#include "Kx3bTypes.h"
#include "MemoryProcs.h"

namespace kx3b {

class CChCopy {
public:
    struct CopyInfo {
        uint16_t kind;
        uint16_t firstChannel;
        uint16_t secondChannel;
        uint16_t mode;
        uint8_t paired;
    };

    void Init(CMixerMemory* memory, bool primary);
    Status Copy(uint32_t kind, uint32_t channel, bool forcePair);
    Status Paste(uint32_t kind, uint32_t channel, uint32_t planes, bool applyExclusions, bool forcePair);
    bool GetCopyInfo(CopyInfo* out) const;
    uint32_t CheckMove(uint32_t from, uint32_t to) const;
    Status Move(uint32_t from, uint32_t to, uint32_t planes);
    void SetMoving(bool on) { m_moving = on; }
    bool IsMoving() const { return m_moving; }
    void GetNames(char* first5, char* second5) const;
    void SetPartner(CChCopy* other) { m_other = other; }
    // Takes another copy's snapshot description: what was copied from where,
    // the link snapshot, ports, names and mode (not its records, send tables
    // or move snapshot).
    void CopyFrom(const CChCopy& other);

private:
    struct Row {
        uint32_t channels, library, block, pairElement, nameElement;
        bool extra;
        bool input;
    };
    struct Send {
        uint8_t on, second;
        int16_t level;
    };
    struct Side {
        std::vector<uint8_t> record;
        int32_t port = 0;
        // The head-amp settings of the unit input that fed the channel.
        PortUnit headAmp = {};
        bool headAmpFound = false;
        uint32_t name = 0x20202020;
        Send sends[64] = {};
        int16_t pans[64] = {};
        int32_t snapshot[12] = {};
        uint32_t refs127 = 0, refs130 = 0;
        uint16_t refs128a[4] = {}, refs128b[4] = {}, refs129 = 0;
        uint8_t refs131a = 0, refs131b = 0;
    };

    static const Row* RowOf(uint32_t kind);
    int32_t G(uint32_t element, uint32_t channel, uint32_t word) const;
    void Raw(uint32_t element, uint32_t channel, uint32_t word, int32_t value, uint32_t planes);
    bool Allowed(const Row& row, bool applyExclusions, uint32_t element, uint32_t word, uint32_t channel) const;
    void TakeSide(Side& side, uint32_t kind, uint32_t channel, uint32_t mix);
    void TakeReferences(Side& side, uint32_t channel);
    void RestoreSide(const Side& side, const Row& row, uint32_t channel, uint32_t planes, bool applyExclusions);
    void RestoreHeadAmp(const Side& side, uint32_t channel, uint32_t planes);

    CMixerMemory* m_memory = nullptr;
    CChCopy* m_other = nullptr;
    bool m_primary = false;
    bool m_copied = false;
    uint32_t m_kind = 0;
    uint32_t m_channels[2] = {};
    uint32_t m_source = 0;
    uint8_t m_linkByte1 = 0, m_linkFlags = 0, m_linkByte3 = 0, m_linkByte4 = 0;
    Side m_sides[2];
    uint32_t m_mode = 0;
    bool m_moving = false;
    bool m_guard = false;
};

// The selection rules of a selection element (150/151 for channel paste,
// 152/153 for global paste): whether (element, word) is selected.
bool memSelectionRules(ElementTable, uint32_t selection, uint32_t element, uint32_t word, uint32_t channel);
// The selection filters of channel paste: input (element 150) and output (151).
bool memInputSelectionFilter(ElementTable, uint32_t element, uint32_t word, uint32_t channel, uint32_t);
bool memOutputSelectionFilter(ElementTable, uint32_t element, uint32_t word, uint32_t channel, uint32_t);

} // namespace kx3b
