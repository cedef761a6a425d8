#include "CommandRepository.h"

#include <cstring>
#include <new>

namespace TCM {

namespace {

constexpr uint32_t kBad = 0x80000002;
constexpr uint32_t kNotInitialised = 0x80000004;
constexpr uint32_t kWrongState = 0x80000005;
constexpr uint32_t kNotFound = 0x80000007;

class CompleteCondition : public ISearchCondition {
public:
    explicit CompleteCondition(uint32_t clientId) : clientId_(clientId) {}
    bool test(const TCM_COMMAND& slot) const override
    {
        return slot.clientId == clientId_ && (slot.state == 4 || slot.state == 5);
    }

private:
    uint32_t clientId_;
};

// Copies at most maximum characters; true when the text was cut.
bool copyCut(char* destination, const char* source, size_t maximum)
{
    const size_t length = strnlen(source, maximum + 1);
    const size_t n = length > maximum ? maximum : length;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return length > maximum;
}

} // namespace

class CommandRepository::Guard {
public:
    explicit Guard(IMutex* lock) : lock_(lock)
    {
        if (lock_)
            lock_->lock();
    }
    ~Guard()
    {
        if (lock_)
            lock_->unlock();
    }

private:
    IMutex* lock_;
};

CommandRepository::~CommandRepository()
{
    delete[] slots_;
    if (notifier_)
        notifier_->release();
    delete core_;
}

uint32_t CommandRepository::initialize(uint32_t slotCount, ITrigger* trigger, IMutex* lock)
{
    if (initialised_)
        return kNotInitialised;
    if (slotCount == 0)
        return 0x80000003;
    slots_ = new (std::nothrow) TCM_COMMAND[slotCount]();
    core_ = slots_ ? new (std::nothrow) OrderedNotify::OrderedNotifyCore(0, nullptr) : nullptr;
    if (core_ && core_->addGroup("TCM", slotCount) == 0)
        notifier_ = core_->createNotifier("TCM");
    if (notifier_ == nullptr) {
        delete core_;
        core_ = nullptr;
        delete[] slots_;
        slots_ = nullptr;
        return 0x80000003;
    }
    count_ = slotCount;
    trigger_ = trigger;
    lock_ = lock;
    initialised_ = true;
    return 0;
}

uint32_t CommandRepository::find(const ISearchCondition& condition, uint32_t* index) const
{
    for (uint32_t i = 0; i < count_; ++i) {
        if (condition.test(slots_[i])) {
            *index = i;
            return 0;
        }
    }
    return kNotFound;
}

void CommandRepository::queue(uint32_t index, uint32_t clientId)
{
    notifier_->notify(index);
    if (trigger_)
        trigger_->posted(clientId);
}

#define TCM_ENTER()                  \
    if (!initialised_)               \
        return kNotInitialised;      \
    Guard guard(lock_)

uint32_t CommandRepository::parameters(uint32_t** out, uint32_t index)
{
    TCM_ENTER();
    if (out == nullptr || index >= count_)
        return kBad;
    *out = &slots_[index].requestWord;
    return 0;
}

uint32_t CommandRepository::reserve(uint32_t* index, uint32_t** area, uint32_t clientId)
{
    TCM_ENTER();
    if (index == nullptr || area == nullptr || clientId == 0)
        return kBad;
    uint32_t i = 0;
    if (find(EmptyCondition(), &i) != 0)
        return kNotFound;
    slots_[i].clientId = clientId;
    slots_[i].state = 1;
    *index = i;
    *area = &slots_[i].target;
    return 0;
}

uint32_t CommandRepository::orderReserved(uint32_t kind, uint32_t index, uint32_t clientId, uint32_t replyFlag)
{
    TCM_ENTER();
    if (index >= count_ || clientId == 0 || kind < 1 || kind > 5)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.clientId != clientId || s.state != 1)
        return kWrongState;
    s.kind = kind;
    s.replyFlag = replyFlag;
    s.progress = s.total = s.result = 0;
    s.state = 2;
    queue(index, clientId);
    return 0;
}

uint32_t CommandRepository::releaseReserved(uint32_t index, uint32_t clientId)
{
    TCM_ENTER();
    if (index >= count_ || clientId == 0)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.clientId != clientId || s.state != 1)
        return kWrongState;
    s = TCM_COMMAND{};
    return 0;
}

uint32_t CommandRepository::post(uint32_t kind, uint32_t target, const char* name, const char* text,
                                 uint32_t clientId, const uint32_t* parameters, uint32_t requestWord,
                                 uint32_t* index)
{
    if (text == nullptr)
        return kBad;
    if (!initialised_ || notifier_ == nullptr)
        return kNotInitialised;
    Guard guard(lock_);
    if (kind < 1 || kind > 5 || clientId == 0)
        return kBad;
    uint32_t i = 0;
    if (find(EmptyCondition(), &i) != 0)
        return kNotFound;
    TCM_COMMAND& s = slots_[i];
    bool cut = false;
    if (name)
        cut = copyCut(s.name, name, sizeof s.name - 1);
    cut = copyCut(s.text, text, sizeof s.text - 1) || cut;
    s.clientId = clientId;
    s.requestWord = parameters ? 0 : requestWord;
    for (int p = 0; p < 6; ++p)
        s.parameters[p] = parameters ? parameters[p] : 0;
    s.kind = kind;
    s.replyFlag = index ? 1 : 0;
    s.target = target;
    s.state = 2;
    s.result = s.progress = s.total = 0;
    queue(i, clientId);
    if (index)
        *index = i;
    return cut ? 5 : 0;
}

uint32_t CommandRepository::cancel(uint32_t index, uint32_t clientId)
{
    TCM_ENTER();
    if (index >= count_ || clientId == 0)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.clientId != clientId || s.kind < 1 || s.kind > 4 || (s.state != 2 && s.state != 3))
        return kWrongState;
    s.kind = 5;
    s.state = 2;
    s.result = 0;
    queue(index, clientId);
    return 0;
}

uint32_t CommandRepository::_search(uint32_t* index, uint32_t clientId)
{
    TCM_ENTER();
    if (index == nullptr || clientId == 0)
        return kBad;
    return find(CompleteCondition(clientId), index);
}

uint32_t CommandRepository::state(uint32_t** out, uint32_t index)
{
    TCM_ENTER();
    if (out == nullptr || index >= count_)
        return kBad;
    *out = &slots_[index].state;
    return 0;
}

uint32_t CommandRepository::release(uint32_t index, uint32_t clientId)
{
    TCM_ENTER();
    if (index >= count_ || clientId == 0)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.clientId == clientId && (s.state == 4 || s.state == 5))
        s = TCM_COMMAND{};
    return 0;
}

uint32_t CommandRepository::takeNext(uint32_t* index)
{
    TCM_ENTER();
    if (index == nullptr)
        return kBad;
    char group[24] = "";
    uint32_t item = 0;
    if (core_->getNext(group, &item) != 0)
        return kNotFound;
    if (std::strncmp(group, "TCM", 24) != 0 || item >= count_ || slots_[item].state != 2)
        return kWrongState;
    slots_[item].state = 3;
    *index = item;
    return 0;
}

uint32_t CommandRepository::setTotal(uint32_t index, uint32_t total)
{
    TCM_ENTER();
    if (index >= count_)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.state != 3 || s.total != 0)
        return kWrongState;
    s.total = total;
    return 0;
}

uint32_t CommandRepository::addProgress(uint32_t index, uint32_t amount, uint32_t, uint32_t, bool completeWhenDone)
{
    TCM_ENTER();
    if (index >= count_)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.state != 3)
        return kWrongState;
    s.progress += amount;
    if (completeWhenDone && s.progress >= s.total) {
        s.state = 4;
        s.result = 0;
        if (trigger_)
            trigger_->finished(s.clientId);
        return 1;
    }
    return 0;
}

uint32_t CommandRepository::end(uint32_t index, uint32_t code)
{
    TCM_ENTER();
    if (index >= count_)
        return kBad;
    TCM_COMMAND& s = slots_[index];
    if (s.state != 1 && s.state != 2 && s.state != 3 && s.state != 5)
        return kWrongState;
    s.state = 5;
    s.result = code > 22 ? 3 : code;
    if (trigger_)
        trigger_->finished(s.clientId);
    return 0;
}

uint32_t CommandRepository::discard(uint32_t index)
{
    TCM_ENTER();
    if (index >= count_)
        return kBad;
    if (slots_[index].state != 3)
        return kWrongState;
    slots_[index] = TCM_COMMAND{};
    return 0;
}

} // namespace TCM
