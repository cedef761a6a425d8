// The 532-byte task messages of the UI sides, byte for byte, and the show-
// file request (command word 0x0605, to the device-control task) with its
// reply (0x0C01, to the GUI task).
//
// A message is written and read by byte offsets in little-endian order,
// never by laying a structure over it. Bytes 0..11 are the kernel's header
// (size, sender, command word, progress record); the kernel record carries
// bytes 12..531 as its payload. A pointer the console kept in a 32-bit field
// (the request's item selector) travels as a 32-bit handle into a process-
// wide table instead.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "krnl.h"

namespace MMSFUNC {
class LoadItemSelectorForNimbus;
}

namespace UI {

inline constexpr size_t kMessageSize = 532;
inline constexpr size_t kPayloadAt = 12;

class TaskMessage {
public:
    TaskMessage() { bytes_.fill(0); }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t get8(size_t at) const { return bytes_[at]; }
    uint16_t get16(size_t at) const { return uint16_t(bytes_[at] | bytes_[at + 1] << 8); }
    uint32_t get32(size_t at) const
    {
        return uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 |
               uint32_t(bytes_[at + 3]) << 24;
    }
    void put8(size_t at, uint8_t v) { bytes_[at] = v; }
    void put16(size_t at, uint16_t v)
    {
        bytes_[at] = uint8_t(v);
        bytes_[at + 1] = uint8_t(v >> 8);
    }
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = uint8_t(v >> (8 * i));
    }
    // A message with size 532 and the command word.
    static TaskMessage make(uint16_t commandWord);
    // The kernel record of the message (the header fields and the payload).
    void toCommand(KRNL_COMMAND* command) const;
    static TaskMessage fromCommand(const KRNL_COMMAND& command);

private:
    std::array<uint8_t, kMessageSize> bytes_;
};

// --- the file request ----------------------------------------------------------
inline constexpr uint16_t kFileRequestWord = 0x0605;
inline constexpr uint16_t kFileReplyWord = 0x0C01;
inline constexpr size_t kOperationAt = 12, kSelectionAt = 13, kSelectorFlagAt = 14, kSelectorAt = 16,
                        kResultAt = 20, kPathAt = 24, kPathAreaEnd = 490, kNameOffsetAt = 492, kTextAt = 496,
                        kTextEnd = 528, kRequesterAt = 529;
inline constexpr size_t kMaxTextLength = 32;
inline constexpr uint8_t kGuiTask = 12;
// Bytes of the path area for the path, the name and both terminators.
inline constexpr size_t kPathAreaSize = kPathAreaEnd - kPathAt + 1;

struct FileRequest {
    bool load = false;
    uint8_t selection = 0;
    uint32_t selectorHandle = 0;  // 0: none
    uint32_t result = 0;
    std::string path, name, text;
    uint8_t requester = 0;
};

// 0x80000003 for a missing path or name, a path and name that do not fit
// the path area, or a text longer than 32 characters.
uint32_t buildFileRequestMessage(TaskMessage* out, bool load, const char* folder, const char* name,
                                 const char* text, uint8_t selection, uint32_t selectorHandle);
// Read a request (command code 5) or a reply (command code 1) from the
// message bytes; 0x80000002 for a message of another kind or size, a name
// offset outside 1..466, or a path area whose last byte is not 0.
uint32_t parseFileRequest(const uint8_t* bytes, size_t size, FileRequest* out);
uint32_t parseFileReply(const uint8_t* bytes, size_t size, FileRequest* out);
// The device-control task's answer: the request's bytes 12..531 with the result.
TaskMessage buildFileReplyMessage(const TaskMessage& request, uint32_t result);

// The process-wide table of item selectors handed over with file requests.
uint32_t putFileRequestSelector(std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus> selector);
std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus> takeFileRequestSelector(uint32_t handle);
size_t fileRequestSelectorCount();

} // namespace UI
