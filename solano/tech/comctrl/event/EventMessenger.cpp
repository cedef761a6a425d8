#include "EventMessenger.h"

#include "comctrl_Result.h"
#include <cstring>

#include "comctrl_Factor.h"

namespace ComControl {

namespace {

constexpr uint32_t kNameLimit = 23;
constexpr uint32_t kTextLimit = 1023;


// Hands a received event to the executor under the origin the connection
// allows the peer to claim.
class OriginExecutor : public IEventExecutor {
public:
    OriginExecutor(IEventExecutor* inner, const UnitComponent& component) : inner_(inner), component_(component) {}
    uint32_t execute(int32_t unitOrder, uint32_t factor, const char* name, const char* text) override
    {
        return inner_ ? inner_->execute(unitOrder, component_.receivedOrigin(factor), name, text) : 0;
    }

private:
    IEventExecutor* inner_;
    const UnitComponent& component_;
};

} // namespace

EventMessenger::~EventMessenger()
{
    clearPending();
}

uint32_t EventMessenger::open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId)
{
    setServerSide(serverSide);
    unit_ = unit;
    unitId_ = unitId;
    return 0;
}

uint32_t EventMessenger::setup(const char* name, IEventExecutor* handler, uint32_t factor)
{
    if (name && std::strlen(name) > 24)
        return 0x80000001;
    const uint32_t r = setFrameSize(cnpMaxEventMessageSize());
    if (failed(r))
        return r;
    std::memset(name_, 0, sizeof name_);
    if (name)
        std::strncpy(name_, name, sizeof name_ - 1);
    setFactor(factor);
    handler_ = handler;
    return 0;
}

void EventMessenger::clearPending()
{
    pending_ = false;
    pendingFactor_ = 0;
    pendingName_.clear();
    pendingText_.clear();
}

uint32_t EventMessenger::sendEvent(uint32_t senderFactor, const char* name, const char* text)
{
    if (name == nullptr || text == nullptr)
        return 0x80000001;
    if (!isAttached())
        return 0x80000005;
    if (pending_)
        return 0x80000005;
    uint32_t wireFactor = 0;
    eventFactorSend(&wireFactor, factor(), senderFactor);
    pendingFactor_ = wireFactor;
    pendingName_.assign(name, strnlen(name, kNameLimit));
    pendingText_.assign(text, strnlen(text, kTextLimit));
    pending_ = true;
    return requestWrite();
}

uint32_t EventMessenger::onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    if (more)
        *more = 0;
    if (length)
        *length = 0;
    if (!pending_ || buffer == nullptr || length == nullptr)
        return 0;
    uint32_t size = 0;
    const uint32_t r = cnpMakeEventCmd(buffer, &size, pendingName_.c_str(), pendingText_.c_str(), pendingFactor_);
    if (r == 0) {
        *length = size;
        clearPending();
        return 0;
    }
    if ((r & 0xFFFF) == 3)
        return 0x80000003;
    // A message that can never be built is not kept.
    clearPending();
    return 0;
}

uint32_t EventMessenger::check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    if (!pending_)
        return 0;
    const uint32_t r = onWritable(buffer, length, more);
    // No room yet: wait for the next send completion without failing it.
    return (r & 0xFFFF) == 3 ? 0 : r;
}

uint32_t EventMessenger::periodicHandle(uint32_t)
{
    if (pending_)
        requestWrite();
    return 0;
}

uint32_t EventMessenger::reset()
{
    clearPending();
    return 0;
}

uint32_t EventMessenger::onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data,
                                  uint32_t dataLength, uint32_t* flags)
{
    if (flags)
        *flags = 0;
    if (length)
        *length = 0;
    uint32_t storage = 0;
    if (cnpEventStorageSize(&storage, CNP_VERSION, data, dataLength) != 0)
        return 0;
    if (buffer == nullptr || buffer->getFreeSize() < storage)
        return 0x80000003;
    uint32_t command = 0;
    if (cnpGetCommand(data, dataLength, CNP_VERSION, &command, nullptr) != 0)
        return 0;
    uint32_t r = 0;
    if (command == STDEVENT_EVENT_CMD) {
        r = onEventCommand(data, dataLength);
    } else if (command == STDEVENT_EVENT_REPLY) {
        uint32_t status = 0, factor = 0;
        const char *name = nullptr, *text = nullptr;
        r = cnpParseEventReply(data, dataLength, &status, &name, &text, &factor);
    } else {
        return 0;
    }
    if (!failed(r))
        return r;
    if ((r & 0xFFFF) == 2)
        return 0x80000002;
    if ((r & 0xFFFF) == 3)
        return 0x80000003;
    return 0;
}

uint32_t EventMessenger::onEventCommand(const uint8_t* data, uint32_t size)
{
    if (unitId_ < 0)
        return 0x80000000;
    uint32_t factor = 0;
    const char *name = nullptr, *text = nullptr;
    OriginExecutor executor(handler_, *this);
    const uint32_t parsed = cnpParseEventCmd(data, size, &executor, this->factor(), unitId_, &factor, &name, &text);
    if (failed(parsed)) {
        // A refused event gets no reply.
        return parsed == CNP_E_COMMAND ? 0x80000005 : parsed;
    }
    EspWriteBuffer reply;
    uint32_t replySize = 0;
    if (prepareWriteBuffer(&reply) != 0 ||
        cnpMakeEventReply(&reply, &replySize, factor, name, text, cnpConvertResult(parsed)) != 0 ||
        sendFrame(&reply, replySize) != 0) {
        // The event ran already: a reply that does not fit is dropped, never
        // a reason to hand the event over again.
        return 0;
    }
    return 0;
}

} // namespace ComControl
