// Tells the engines of a scene recall and a recall undo made on this console.
// The device control holds the decorator in its scene operations; its
// console variant plugs the console eventer into it. The eventer queues the
// event for every engine that is fully synchronised, through that engine's
// "Event" command repository.
#pragma once

#include <cstdint>

namespace ComControl {

class ISnapshotEventCommunicator {
public:
    virtual ~ISnapshotEventCommunicator() = default;
    virtual uint32_t notifyRecall(const char* list, const uint8_t* hash, uint32_t hashLength, const char* transition,
                                  bool eventFlag, uint16_t sender, uint32_t suppress) = 0;
    virtual uint32_t notifyRecallUndo(uint16_t sender, uint32_t suppress) = 0;
    virtual bool isReady() = 0;
};

class NbsSnapshotEventer : public ISnapshotEventCommunicator {
public:
    uint32_t notifyRecall(const char* list, const uint8_t* hash, uint32_t hashLength, const char* transition,
                          bool eventFlag, uint16_t sender, uint32_t suppress) override;
    uint32_t notifyRecallUndo(uint16_t sender, uint32_t suppress) override;
    bool isReady() override;
    virtual uint32_t sendEvent(const char* name, const char* text, uint16_t sender, uint32_t suppress) = 0;
};

class NbsSnapshotEventerForConsole : public NbsSnapshotEventer {
public:
    uint32_t sendEvent(const char* name, const char* text, uint16_t sender, uint32_t suppress) override;
};

class NbsSnapshotEventerDecorator : public ISnapshotEventCommunicator {
public:
    ~NbsSnapshotEventerDecorator() override { inner_ = nullptr; }
    // The inner eventer belongs to the device control; a second one is refused.
    uint32_t setEventer(NbsSnapshotEventer* eventer);
    uint32_t notifyRecall(const char* list, const uint8_t* hash, uint32_t hashLength, const char* transition,
                          bool eventFlag, uint16_t sender, uint32_t suppress) override;
    uint32_t notifyRecallUndo(uint16_t sender, uint32_t suppress) override;
    bool isReady() override;
    uint32_t sendEvent(const char*, const char*, uint16_t, uint32_t) { return 0x80000000; }

private:
    NbsSnapshotEventer* inner_ = nullptr;
};

} // namespace ComControl
