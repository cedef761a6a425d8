// A fixed table of command slots between clients, which post commands and
// collect their outcome, and one executor, which takes them in posting order.
#pragma once

#include <cstdint>

#include "OrderedNotify.h"

struct TCM_COMMAND {
    uint32_t clientId;
    uint32_t requestWord;
    uint32_t parameters[6];
    uint32_t kind;       // 0 none, 1..4 ordinary, 5 cancel order
    uint32_t replyFlag;
    uint32_t target;
    char name[24];
    char text[256];
    uint32_t state;      // 0 free, 1 reserved, 2 queued, 3 taken, 4 completed, 5 ended
    uint32_t result;
    uint32_t progress;
    uint32_t total;
};

namespace TCM {

class ITrigger {
public:
    virtual ~ITrigger() = default;
    virtual void posted(uint32_t clientId) = 0;
    virtual void finished(uint32_t clientId) = 0;
};

class IMutex {
public:
    virtual ~IMutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

class ISearchCondition {
public:
    virtual ~ISearchCondition() = default;
    virtual bool test(const TCM_COMMAND& slot) const = 0;
};

class EmptyCondition : public ISearchCondition {
public:
    bool test(const TCM_COMMAND& slot) const override { return slot.kind == 0 && slot.state == 0; }
};

class ICommunicator {
public:
    virtual ~ICommunicator() = default;
    virtual uint32_t parameters(uint32_t** out, uint32_t index) = 0;
    virtual uint32_t reserve(uint32_t* index, uint32_t** area, uint32_t clientId) = 0;
    virtual uint32_t orderReserved(uint32_t kind, uint32_t index, uint32_t clientId, uint32_t replyFlag) = 0;
    virtual uint32_t releaseReserved(uint32_t index, uint32_t clientId) = 0;
    // Posts of kinds 1 to 4, with a record of six parameters or a request word.
    virtual uint32_t post(uint32_t kind, uint32_t target, const char* name, const char* text, uint32_t clientId,
                          const uint32_t* parameters, uint32_t requestWord, uint32_t* index) = 0;
    virtual uint32_t cancel(uint32_t index, uint32_t clientId) = 0;
    virtual uint32_t _search(uint32_t* index, uint32_t clientId) = 0;
    virtual uint32_t state(uint32_t** out, uint32_t index) = 0;
    virtual uint32_t release(uint32_t index, uint32_t clientId) = 0;
};

class IRepository {
public:
    virtual ~IRepository() = default;
    virtual uint32_t parameters(uint32_t** out, uint32_t index) = 0;
    virtual uint32_t takeNext(uint32_t* index) = 0;
    virtual uint32_t setTotal(uint32_t index, uint32_t total) = 0;
    virtual uint32_t addProgress(uint32_t index, uint32_t amount, uint32_t, uint32_t, bool completeWhenDone) = 0;
    virtual uint32_t end(uint32_t index, uint32_t code) = 0;
    virtual uint32_t discard(uint32_t index) = 0;
};

class CommandRepository : public ICommunicator, public IRepository {
public:
    CommandRepository() = default;
    ~CommandRepository() override;
    CommandRepository(const CommandRepository&) = delete;
    CommandRepository& operator=(const CommandRepository&) = delete;

    uint32_t initialize(uint32_t slotCount, ITrigger* trigger, IMutex* lock);

    uint32_t parameters(uint32_t** out, uint32_t index) override;
    uint32_t reserve(uint32_t* index, uint32_t** area, uint32_t clientId) override;
    uint32_t orderReserved(uint32_t kind, uint32_t index, uint32_t clientId, uint32_t replyFlag) override;
    uint32_t releaseReserved(uint32_t index, uint32_t clientId) override;
    uint32_t post(uint32_t kind, uint32_t target, const char* name, const char* text, uint32_t clientId,
                  const uint32_t* parameters, uint32_t requestWord, uint32_t* index) override;
    uint32_t cancel(uint32_t index, uint32_t clientId) override;
    uint32_t _search(uint32_t* index, uint32_t clientId) override;
    uint32_t state(uint32_t** out, uint32_t index) override;
    uint32_t release(uint32_t index, uint32_t clientId) override;

    uint32_t takeNext(uint32_t* index) override;
    uint32_t setTotal(uint32_t index, uint32_t total) override;
    uint32_t addProgress(uint32_t index, uint32_t amount, uint32_t, uint32_t, bool completeWhenDone) override;
    uint32_t end(uint32_t index, uint32_t code) override;
    uint32_t discard(uint32_t index) override;

private:
    class Guard;
    uint32_t find(const ISearchCondition& condition, uint32_t* index) const;
    void queue(uint32_t index, uint32_t clientId);

    bool initialised_ = false;
    ITrigger* trigger_ = nullptr;
    IMutex* lock_ = nullptr;
    uint32_t count_ = 0;
    TCM_COMMAND* slots_ = nullptr;
    OrderedNotify::OrderedNotifyCore* core_ = nullptr;
    OrderedNotify::ISetOrderedNotify* notifier_ = nullptr;
};

} // namespace TCM
