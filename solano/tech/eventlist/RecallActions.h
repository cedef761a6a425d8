// The actions an event can carry besides the null action: recall a scene by
// number, recall the next or previous scene, or recall one library item into
// a destination. They reach the console's scene list and library recall
// operations through RecallPort, which the console registers; without one
// an action does not complete (0x80000005).
#pragma once

#include <cstdint>
#include <string>

#include "EventListInterfaces.h"
#include "LibraryRecallDestination.h"

namespace EventList {

constexpr uint32_t kActionNotCompleted = 0x80000005;
constexpr uint32_t kEventListTaskId = 23;

// The console operations the actions use. Reads answer a console code.
class RecallPort {
public:
    virtual ~RecallPort() = default;
    virtual uint32_t callingTaskId() = 0;
    // The scene as "%d.%02d"; low 16 bits 3 answer an unknown scene.
    virtual uint32_t recallScene(const std::string& text) = 0;
    // The stored scene after or before the current one, wrapping around.
    virtual uint32_t nextScene(uint32_t* scene) = 0;
    virtual uint32_t previousScene(uint32_t* scene) = 0;
    // Single parameter reads of the engine's "Mixing" or "Setup" memory.
    virtual uint32_t readInt(const char* root, const char* path, const uint32_t* indices, uint32_t levels, int32_t* value) = 0;
    virtual uint32_t readText(const char* root, const char* path, const uint32_t* indices, uint32_t levels, std::string* text) = 0;
    // The UI library recall operations; bank 0 user, 1 preset.
    virtual uint32_t recallChannel(uint32_t which, uint32_t bank, uint32_t number, const char* name, uint32_t index, int32_t relation) = 0;
    virtual uint32_t recallEq(uint32_t which, uint32_t bank, uint32_t number, const char* name, uint32_t index, int32_t select, const std::string& type) = 0;
    virtual uint32_t recallMonitorEq(uint32_t bank, uint32_t number, const char* name, uint32_t index, const std::string& type) = 0;
    virtual uint32_t recallPeqOnGeq(uint32_t bank, uint32_t number, uint32_t rack, uint32_t side, const std::string& type) = 0;
    virtual uint32_t recallDynamics(uint32_t bank, uint32_t number, const char* name, uint32_t index, uint32_t position, int32_t select, const std::string& type) = 0;
    virtual uint32_t recallGeq(uint32_t bank, uint32_t number, uint32_t rack, uint32_t side, const std::string& type) = 0;
    virtual uint32_t recallUserDefine(uint32_t bank, uint32_t number) = 0;
    virtual uint32_t recallEffect(int32_t libraryKind, uint32_t bank, uint32_t number, uint32_t rack, uint32_t slot, uint32_t subSlot) = 0;
    // Whether an output channel index lies within the model's count of its kind.
    virtual bool isValidOutputChannel(uint32_t type, uint32_t index) = 0;
};

// The port the actions use; null removes it.
void setRecallPort(RecallPort* port);

class KX40SceneRecallAction : public IAction {
public:
    explicit KX40SceneRecallAction(uint32_t scene) : scene_(scene) {}
    uint32_t execute(void* option) override;
    uint32_t getParam(OVariant& value, uint32_t id) override;
    IAction* clone() override;

private:
    uint32_t scene_;
};

class KX40SceneIncDecRecallAction : public IAction {
public:
    explicit KX40SceneIncDecRecallAction(uint32_t direction) : direction_(direction) {}
    uint32_t execute(void* option) override;
    uint32_t getParam(OVariant& value, uint32_t id) override;
    IAction* clone() override;

private:
    uint32_t direction_;  // 0 next, 1 previous
};

class KX40LibraryRecallAction : public IAction {
public:
    KX40LibraryRecallAction(uint32_t kind, uint32_t bank, uint32_t number, const AbstractLibraryRecallDestination* destination);
    uint32_t execute(void* option) override;
    uint32_t getParam(OVariant& value, uint32_t id) override;
    IAction* clone() override;

private:
    uint32_t kindPath(RecallPort& port);
    uint32_t outputEq(RecallPort& port, uint32_t type, uint32_t index, const char* name);

    uint32_t kind_;
    uint32_t bank_;
    uint32_t number_;
    KX40LibraryRecallDestination destination_;
};

// Makes every trigger and action combination and releases what the list
// and the storage drop. A creation answers null when it cannot make the
// event, after releasing the action it made for it.
class KX40EventFactory : public IEventDestructor {
public:
    uint32_t destroyEvent(AbstractEvent* event) override;
    uint32_t destroyAction(IAction* action) override;

    AbstractEvent* createManualEvent();
    AbstractEvent* createManualSceneRecallEvent(uint32_t scene);
    AbstractEvent* createManualSceneIncrementEvent();
    AbstractEvent* createManualSceneDecrementEvent();
    AbstractEvent* createManualLibraryRecallEvent(uint32_t kind, uint32_t bank, uint32_t number,
                                                  const AbstractLibraryRecallDestination* destination);
    AbstractEvent* createTimeCodeEvent(const TimeCode& time);
    AbstractEvent* createTimeCodeSceneRecallEvent(const TimeCode& time, uint32_t scene);
    AbstractEvent* createTimeCodeSceneIncrementEvent(const TimeCode& time);
    AbstractEvent* createTimeCodeSceneDecrementEvent(const TimeCode& time);
    AbstractEvent* createTimeCodeLibraryRecallEvent(const TimeCode& time, uint32_t kind, uint32_t bank, uint32_t number,
                                                    const AbstractLibraryRecallDestination* destination);
    AbstractEvent* createIntervalEvent(uint32_t intervalMs);
    AbstractEvent* createIntervalSceneRecallEvent(uint32_t intervalMs, uint32_t scene);
    AbstractEvent* createIntervalSceneIncrementEvent(uint32_t intervalMs);
    AbstractEvent* createIntervalSceneDecrementEvent(uint32_t intervalMs);
    AbstractEvent* createIntervalLibraryRecallEvent(uint32_t intervalMs, uint32_t kind, uint32_t bank, uint32_t number,
                                                    const AbstractLibraryRecallDestination* destination);

protected:
    // Where the events are allocated; a test makes it fail.
    virtual AbstractEvent* makeEvent(uint32_t trigger, const TimeCode& time, uint32_t intervalMs, IAction* action);
};

} // namespace EventList
