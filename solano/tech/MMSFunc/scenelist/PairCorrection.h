// Stereo pairs after a recall: the relation byte of each channel of a kind
// ("InputChannel", "Mix", "Matrix"; 128 the left channel of a pair, 1 the
// right one, which must follow it; 0 alone) is checked, broken markers are
// cleared, and a correction strategy looks at the channels: a channel left
// alone with the pan type "BALANCE" becomes "PAN" with the pan centred, and
// copy strategies make one channel of a pair follow the other for a fixed
// list of parameters.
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
    // Reads the pan types the first time a channel asks: a recall that
    // breaks no pair asks for none.
    void readPanTypes();
    bool read_ = false;
    // Empty when the kind has no such parameter (a matrix has no pan type).
    std::vector<std::string> panTypes_;
    std::vector<uint32_t> changed_;
};

// The parameters (relative to the channel) one channel of a pair takes from
// the other.
class ICopyFilter {
public:
    virtual ~ICopyFilter() = default;
    virtual std::vector<std::string> paths() const = 0;
};

// The safe and theatre settings of a pair, in the setup.
class SetupCopyFilter : public ICopyFilter {
public:
    std::vector<std::string> paths() const override;
};

// The routing, naming and panning values of a pair, in the mixing.
class MixingCopyFilter : public ICopyFilter {
public:
    std::vector<std::string> paths() const override;
};

// Copies the filter's parameters from the left channel of every pair to the
// right one (chooseSource may turn the direction round). Parameters the
// field lacks are passed over.
class PrmCopyStrategy : public ICorrectStrategy {
public:
    PrmCopyStrategy(MMS::IField* field, const char* kind, const ICopyFilter& filter);
    uint32_t correct(uint32_t i, const std::vector<uint8_t>& relation) override;
    bool correctsAll() const override { return true; }
    uint32_t apply() override { return 0; }
    virtual uint32_t chooseSource(uint32_t* source, uint32_t* target);

protected:
    MMS::IField* field_;
    std::string kind_;
    std::vector<std::string> paths_;
};

// The setup values of input-channel pairs after a recall.
class TheatreCopyStrategy : public PrmCopyStrategy {
public:
    TheatreCopyStrategy(MMS::IField* setup, const char* kind);
};

// The mixing values of pairs after a global paste: from the channel whose
// "GlobalPaste/On" is set in the console setup, else from the left one.
class GlobalPasteCopyStrategy : public PrmCopyStrategy {
public:
    GlobalPasteCopyStrategy(MMS::IField* field, const char* kind, MMS::IField* consoleSetup);
    uint32_t chooseSource(uint32_t* source, uint32_t* target) override;

private:
    std::vector<uint8_t> paste_;
    bool readable_ = false;
};

// Runs a first strategy and then a second one; the second runs for a
// channel whenever it asks for every channel or the first changed it.
class MultiStrategy : public ICorrectStrategy {
public:
    MultiStrategy(ICorrectStrategy* first, ICorrectStrategy* second) : first_(first), second_(second) {}
    uint32_t correct(uint32_t i, const std::vector<uint8_t>& relation) override;
    bool correctsAll() const override { return first_->correctsAll() || second_->correctsAll(); }
    uint32_t apply() override;

private:
    ICorrectStrategy* first_;
    ICorrectStrategy* second_;
};

// 0x80000001 without field or kind, 0x80000003 when the kind has no
// relation bytes, 0x80000000 when they cannot be read or written.
uint32_t correctSignalRelation(MMS::IField* field, const char* kind, ICorrectStrategy* strategy);
// The pan-type correction of the three kinds; the last kind's answer.
uint32_t applyPanTypeCorrection(MMS::IField* mixing);
// After a scene recall: the pan-type correction of the three kinds and, for
// input-channel pairs, their setup values from the left channel.
uint32_t applyRecallCorrection(MMS::IField* mixing, MMS::IField* setup);
// After a global paste into a scene's mixing: lone "BALANCE" channels of
// every kind panned, and the mixing values of every pair copied as the
// console setup's "GlobalPaste/On" chooses.
uint32_t applyGlobalPasteCorrection(MMS::IField* mixing, MMS::IField* consoleSetup);

} // namespace MMSFUNC
