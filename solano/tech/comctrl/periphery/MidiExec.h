// The MIDI program change assigned to a recalled scene, sent on the console's
// first serial port. The device control calls onSceneRecalled after every
// recall that succeeded and ignores the result. Nothing in this program
// enables the executor or fills its program table, so a recall sends nothing;
// the setters exist for a console that would.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace MIDI {

constexpr uint32_t kChannels = 16;
constexpr uint32_t kPrograms = 128;
constexpr uint8_t kNone = 255;
constexpr uint8_t kEventScene = 1;

struct ProgramEntry {
    uint8_t eventType = 0;
    uint32_t key = 0;
};

// Writes MIDI bytes to a serial port slot: 0 and the count written, or a
// failure.
using Writer = uint32_t (*)(uint32_t slot, const void* data, uint32_t length, uint32_t* count);

class Exec {
public:
    static Exec& instance();
    Exec();
    virtual ~Exec() = default;

    // flag 1 and a scene number text "x.yy": the program change of scene x*100+yy.
    uint32_t onSceneRecalled(uint32_t flag, const char* text, uint8_t length);
    uint32_t sendProgramChangeFor(uint8_t eventType, uint32_t key);

    void setEnabled(bool on);
    void setAllChannels(bool on);
    // Non-zero: the row of the MIDI channel, sent without a bank select.
    void setFixedRow(uint16_t on);
    void setChannel(uint16_t channel);
    void setProgram(uint32_t row, uint32_t program, uint8_t eventType, uint32_t key);
    void setWriter(Writer writer);
    // Whether something was sent since the last call.
    bool takeOutputActivity() { return activity_.exchange(0) != 0; }

    // The scene number of a text, or 0x80000000 when it is none the table can hold.
    static uint32_t sceneNumber(const char* text, uint8_t length);

private:
    uint8_t programOf(uint32_t row, uint8_t eventType, uint32_t key) const;
    // True when the whole message went out.
    bool send(uint32_t channel, uint8_t eventType, uint8_t program, uint8_t bank);

    std::mutex mutex_;
    bool enabled_ = false;
    bool allChannels_ = false;
    uint16_t fixedRow_ = 0;
    uint16_t channel_ = 0;
    ProgramEntry table_[kChannels][kPrograms];
    Writer writer_;
    std::atomic<uint32_t> activity_{0};
};

} // namespace MIDI
