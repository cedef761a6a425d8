#include "MidiExec.h"

#include "comm.h"

namespace MIDI {

namespace {

constexpr uint32_t kFailed = 0x80000000;
constexpr uint32_t kSerialSlot = 0;

} // namespace

Exec& Exec::instance()
{
    static Exec exec;
    return exec;
}

Exec::Exec() : writer_(&comm_write) {}

void Exec::setEnabled(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = on;
}

void Exec::setAllChannels(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    allChannels_ = on;
}

void Exec::setFixedRow(uint16_t on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fixedRow_ = on;
}

void Exec::setChannel(uint16_t channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    channel_ = channel;
}

void Exec::setProgram(uint32_t row, uint32_t program, uint8_t eventType, uint32_t key)
{
    if (row >= kChannels || program >= kPrograms)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    table_[row][program] = {eventType, key};
}

void Exec::setWriter(Writer writer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writer_ = writer ? writer : &comm_write;
}

uint32_t Exec::sceneNumber(const char* text, uint8_t length)
{
    if (text == nullptr || length == 0)
        return kFailed;
    uint32_t number = 0;
    for (uint8_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.')
            continue;
        if (c < '0' || c > '9')
            break;
        number = number * 10 + uint32_t(c - '0');
        // Past the largest scene already: stop before the number wraps.
        if (number > 99999)
            return kFailed;
    }
    return number >= 100 ? number : kFailed;
}

uint32_t Exec::onSceneRecalled(uint32_t flag, const char* text, uint8_t length)
{
    if (flag != 1)
        return kFailed;
    const uint32_t number = sceneNumber(text, length);
    if (number == kFailed)
        return kFailed;
    return sendProgramChangeFor(kEventScene, number);
}

uint8_t Exec::programOf(uint32_t row, uint8_t eventType, uint32_t key) const
{
    for (uint32_t k = 0; k < kPrograms; ++k)
        if (table_[row][k].eventType == eventType && table_[row][k].key == key)
            return uint8_t(k);
    return kNone;
}

bool Exec::send(uint32_t channel, uint8_t eventType, uint8_t program, uint8_t bank)
{
    if (eventType == 0 || program == kNone)
        return false;
    auto write = [&](uint8_t a, uint8_t b, uint8_t c) {
        const uint8_t bytes[3] = {a, b, c};
        uint32_t count = 0;
        return writer_(kSerialSlot, bytes, 3, &count) == 0 && count == 3;
    };
    auto write2 = [&](uint8_t a, uint8_t b) {
        const uint8_t bytes[2] = {a, b};
        uint32_t count = 0;
        return writer_(kSerialSlot, bytes, 2, &count) == 0 && count == 2;
    };
    const uint8_t ch = uint8_t(channel & 0x0F);
    if (fixedRow_ == 0 && bank != kNone) {
        if (!write(uint8_t(0xB0 + ch), 0x00, 0x00) || !write(uint8_t(0xB0 + ch), 0x20, bank))
            return false;
    }
    if (!write2(uint8_t(0xC0 + ch), program))
        return false;
    activity_.exchange(1);
    return true;
}

uint32_t Exec::sendProgramChangeFor(uint8_t eventType, uint32_t key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_)
        return 0;
    if (allChannels_) {
        for (uint32_t ch = 0; ch < kChannels; ++ch)
            send(ch, eventType, programOf(ch, eventType, key), kNone);
        return 0;
    }
    // A stored channel outside 0..15 has no row and no MIDI channel.
    if (channel_ >= kChannels)
        return kFailed;
    if (fixedRow_ != 0) {
        send(channel_, eventType, programOf(channel_, eventType, key), kNone);
        return 0;
    }
    for (uint32_t bank = 0; bank < kChannels; ++bank) {
        const uint8_t program = programOf(bank, eventType, key);
        if (program != kNone && send(channel_, eventType, program, uint8_t(bank)))
            break;
    }
    return 0;
}

} // namespace MIDI
