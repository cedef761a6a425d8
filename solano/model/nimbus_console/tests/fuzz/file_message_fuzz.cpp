// Any bytes as a file request or reply: the readers either refuse them or
// hand back a path and a name that end, one after the other, inside the
// path area, and a text within its 32 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FileRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UI::FileRequest out;
    // Short inputs fill a message from the front, so the fields are reached.
    uint8_t message[UI::kMessageSize] = {};
    std::memcpy(message, data, size < sizeof message ? size : sizeof message);
    for (const uint8_t* bytes : {data, static_cast<const uint8_t*>(message)}) {
        const size_t n = bytes == data ? size : sizeof message;
        if (UI::parseFileRequest(bytes, n, &out) == 0 || UI::parseFileReply(bytes, n, &out) == 0) {
            if (out.path.size() + out.name.size() + 2 > UI::kPathAreaSize || out.text.size() > UI::kMaxTextLength)
                __builtin_trap();
        }
    }
    return 0;
}
