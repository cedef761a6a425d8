// Stereo pairs after a recall: the relation byte of each channel of a kind
// ("InputChannel", "Mix", "Matrix"; 128 the left channel of a pair, 1 the
// right one, which must follow it; 0 alone) is checked, broken markers are
// cleared, and a correction strategy looks at the channels: a channel left
// alone with the pan type "BALANCE" becomes "PAN" with the pan centred.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace MMS {
class IField;
}

namespace MMSFUNC {

class ICorrectStrategy {
public:
    virtual ~ICorrectStrategy() = default;
    // 1 when channel i was changed, 0 when not, a failure code otherwise.
    virtual uint32_t correct(uint32_t i, const std::vector<uint8_t>& relation) = 0;
    // True when every channel is to be looked at, not only those from the
    // first broken marker on.
    virtual bool correctsAll() const = 0;
    virtual uint32_t apply() = 0;
};

class PanTypeStrategy : public ICorrectStrategy {
public:
    PanTypeStrategy(MMS::IField* field, const char* kind);
    uint32_t correct(uint32_t i, const std::vector<uint8_t>& relation) override;
    bool correctsAll() const override { return false; }
    uint32_t apply() override;

private:
    MMS::IField* field_;
    std::string kind_;
    // Empty when the kind has no such parameter (a matrix has no pan type).
    std::vector<std::string> panTypes_;
    std::vector<int32_t> pans_;
    std::vector<uint32_t> changed_;
};

// 0x80000001 without field or kind, 0x80000003 when the kind has no
// relation bytes, 0x80000000 when they cannot be read or written.
uint32_t correctSignalRelation(MMS::IField* field, const char* kind, ICorrectStrategy* strategy);
// The pan-type correction of the three kinds; the last kind's answer.
uint32_t applyPanTypeCorrection(MMS::IField* mixing);

} // namespace MMSFUNC
