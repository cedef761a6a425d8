// The show-file load and save request (command word 0x605, to DEVCTRL) and its
// reply (0x0C01, to GUIB), as offsets into the 520-byte payload of a task
// message, little-endian:
//   0        u8   1 load, 0 save
//   2..3     u16  1 when the selector belongs to the request (deleted with it)
//   4..7     u32  handle of a load selector (0: the whole file), never a pointer
//   8..11    u32  (reply) the result
//   12..478       folder path, NUL, file name, NUL
//   480..483 u32  offset of the file name from byte 12
//   484..516      comment text, NUL-terminated
//   517      u8   the requester's task id
// A request is well formed when the folder and the name are not empty, the
// name's offset lies between 1 and 466 and byte 478 is zero. The file name
// must be a plain name: one with a path separator is refused.
#pragma once

#include <cstdint>
#include <string>

namespace MMSFUNC {
class LoadItemSelectorForNimbus;
}

namespace DeviceControl {

inline constexpr uint16_t kCommandFileRequest = 0x0605;
inline constexpr uint16_t kCommandFileReply = 0x0C01;
inline constexpr uint16_t kCommandFileReplyExlog = 0x1B02;
// To GUIB: the channel a recalled library entry selected.
inline constexpr uint16_t kCommandChannelSelected = 0x0C02;
inline constexpr uint32_t kFilePathEnd = 478;
inline constexpr uint32_t kFileCommentSize = 33;

struct FileRequestFields {
    bool load = false;
    bool ownsSelector = false;
    uint32_t selector = 0;
    std::string folder, name, comment;
    uint8_t requester = 12;
};

// Fills a payload; 0x80000002 when the path does not fit or the comment is
// longer than 32 characters.
uint32_t buildFileRequest(uint8_t* payload, const FileRequestFields& fields);
// False for a malformed payload; the fields are those read so far.
bool parseFileRequest(const uint8_t* payload, FileRequestFields* fields);
uint32_t fileReplyResult(const uint8_t* payload);

// Load selectors travel as 32-bit handles of this process-wide table.
uint32_t registerSelector(MMSFUNC::LoadItemSelectorForNimbus* selector);
MMSFUNC::LoadItemSelectorForNimbus* selectorOf(uint32_t handle);
// Forgets the handle and hands the selector back (null when unknown).
MMSFUNC::LoadItemSelectorForNimbus* releaseSelector(uint32_t handle);

} // namespace DeviceControl
