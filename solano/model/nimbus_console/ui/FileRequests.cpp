#include "FileRequests.h"

#include <cstring>
#include <map>
#include <mutex>

#include "UIResults.h"
#include "config/LoadItemSelectorForNimbus.h"

namespace UI {

namespace {

std::mutex g_selectorMutex;
std::map<uint32_t, std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus>> g_selectors;
uint32_t g_nextHandle = 1;

uint32_t parse(const uint8_t* bytes, size_t size, uint8_t code, FileRequest* out)
{
    if (!bytes || !out || size != kMessageSize)
        return kMalformed;
    TaskMessage m;
    std::memcpy(m.data(), bytes, kMessageSize);
    if (m.get16(0) != kMessageSize || (m.get16(4) & 0x7F) != code)
        return kMalformed;
    const uint32_t nameOffset = m.get32(kNameOffsetAt);
    if (nameOffset < 1 || nameOffset > kPathAreaEnd - kPathAt || m.get8(kPathAreaEnd) != 0)
        return kMalformed;
    // Byte 490 is 0, so both texts end inside the path area.
    const char* area = reinterpret_cast<const char*>(m.data() + kPathAt);
    FileRequest r;
    r.load = m.get8(kOperationAt) != 0;
    r.selection = m.get8(kSelectionAt);
    r.selectorHandle = m.get16(kSelectorFlagAt) ? m.get32(kSelectorAt) : 0;
    r.result = m.get32(kResultAt);
    r.path.assign(area, strnlen(area, kPathAreaSize));
    // The name follows the path's terminator; one inside the path is no name.
    if (nameOffset <= r.path.size())
        return kMalformed;
    r.name.assign(area + nameOffset, strnlen(area + nameOffset, kPathAreaSize - nameOffset));
    const char* text = reinterpret_cast<const char*>(m.data() + kTextAt);
    r.text.assign(text, strnlen(text, kMaxTextLength));
    r.requester = m.get8(kRequesterAt);
    *out = std::move(r);
    return 0;
}

} // namespace

TaskMessage TaskMessage::make(uint16_t commandWord)
{
    TaskMessage m;
    m.put16(0, uint16_t(kMessageSize));
    m.put16(4, commandWord);
    return m;
}

void TaskMessage::toCommand(KRNL_COMMAND* command) const
{
    std::memset(command, 0, sizeof *command);
    command->size = get16(0);
    command->sender = get16(2);
    command->commandWord = get16(4);
    command->spare = get16(6);
    std::memcpy(command->payload, bytes_.data() + kPayloadAt, kMessageSize - kPayloadAt);
}

TaskMessage TaskMessage::fromCommand(const KRNL_COMMAND& command)
{
    TaskMessage m;
    m.put16(0, command.size);
    m.put16(2, command.sender);
    m.put16(4, command.commandWord);
    m.put16(6, command.spare);
    // Bytes 8..11 held the progress record's address; this system never
    // carries an address in a message, so they stay 0.
    std::memcpy(m.bytes_.data() + kPayloadAt, command.payload, kMessageSize - kPayloadAt);
    return m;
}

uint32_t buildFileRequestMessage(TaskMessage* out, bool load, const char* folder, const char* name,
                                 const char* text, uint8_t selection, uint32_t selectorHandle)
{
    if (!out || !folder || !name)
        return kBadRequest;
    TaskMessage m = TaskMessage::make(kFileRequestWord);
    m.put8(kOperationAt, load ? 1 : 0);
    m.put8(kRequesterAt, kGuiTask);
    m.put8(kSelectionAt, selection);
    if (selectorHandle) {
        m.put16(kSelectorFlagAt, 1);
        m.put32(kSelectorAt, selectorHandle);
    }
    const size_t pathLength = std::strlen(folder);
    const size_t nameLength = std::strlen(name);
    if (pathLength >= kPathAreaSize || nameLength + pathLength >= kPathAreaSize - 1)
        return kBadRequest;
    std::memcpy(m.data() + kPathAt, folder, pathLength + 1);
    std::memcpy(m.data() + kPathAt + pathLength + 1, name, nameLength + 1);
    m.put32(kNameOffsetAt, uint32_t(pathLength + 1));
    // A comment that does not fit is refused: carrying on without it would
    // lose it without a word.
    if (text) {
        const size_t textLength = std::strlen(text);
        if (textLength > kMaxTextLength)
            return kBadRequest;
        std::memcpy(m.data() + kTextAt, text, textLength);
        m.put8(kTextAt + textLength, 0);
    }
    m.put8(kPathAreaEnd, 0);
    *out = m;
    return 0;
}

uint32_t parseFileRequest(const uint8_t* bytes, size_t size, FileRequest* out)
{
    return parse(bytes, size, 5, out);
}

uint32_t parseFileReply(const uint8_t* bytes, size_t size, FileRequest* out)
{
    return parse(bytes, size, 1, out);
}

TaskMessage buildFileReplyMessage(const TaskMessage& request, uint32_t result)
{
    TaskMessage reply = request;
    reply.put16(0, uint16_t(kMessageSize));
    reply.put16(2, 0);
    reply.put16(4, kFileReplyWord);
    reply.put16(6, 0);
    reply.put32(8, 0);
    reply.put32(kResultAt, result);
    return reply;
}

uint32_t putFileRequestSelector(std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus> selector)
{
    if (!selector)
        return 0;
    std::lock_guard<std::mutex> lock(g_selectorMutex);
    while (g_nextHandle == 0 || g_selectors.count(g_nextHandle))
        ++g_nextHandle;
    const uint32_t handle = g_nextHandle++;
    g_selectors[handle] = std::move(selector);
    return handle;
}

std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus> takeFileRequestSelector(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(g_selectorMutex);
    auto it = g_selectors.find(handle);
    if (it == g_selectors.end())
        return nullptr;
    std::unique_ptr<MMSFUNC::LoadItemSelectorForNimbus> selector = std::move(it->second);
    g_selectors.erase(it);
    return selector;
}

size_t fileRequestSelectorCount()
{
    std::lock_guard<std::mutex> lock(g_selectorMutex);
    return g_selectors.size();
}

} // namespace UI
