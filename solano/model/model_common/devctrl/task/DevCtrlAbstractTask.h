// The base of the device-control task DEVCTRL: it builds one parameter memory
// per memory definition for the console and for every unit the concrete
// task declares, gives each its lock and change trigger, registers them with
// the link frameworks, publishes them in the item registry, writes the unit's
// identity into "Property", serves its mailbox, and rebuilds the roots of
// audio-card slots when a card is exchanged. What the console is made of is
// asked of the concrete task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "ConsoleLinks.h"
#include "ConsoleTables.h"
#include "LinkFrameworks.h"
#include "krnl.h"
#include "sysinfo.h"

namespace MMS {
class Field;
class IField;
}

namespace DeviceControl {

class PrmNotifier;
class PrmSemaphore;

// A unit-specific delegate could build the memories instead of the task; none
// is set in this system, so the task's own forms serve.
class IUnitBridge {
public:
    virtual ~IUnitBridge() = default;
    virtual uint32_t initializeBridge() = 0;
    virtual void* getFieldAllocator(int32_t key, int32_t size) = 0;
    virtual uint32_t releaseFieldAllocator(void* allocator) = 0;
    virtual uint32_t releaseFieldRoots(uint32_t resultA, uint32_t resultB) = 0;
    virtual uint32_t onRootRebuilt(MMS::IField* field, void* allocator, const char* rootName, uint32_t length,
                                   bool removed) = 0;
};

// Lets a task add its own link plug-ins to a memory.
class ILinkPluginAppender {
public:
    virtual ~ILinkPluginAppender() = default;
    virtual uint32_t appendLinkPlugins(MMS::IField* field, const char* unitName, int32_t argument) = 0;
    virtual uint32_t callLinkNode(MMS::IField* field, uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual uint32_t refreshLinkPlugins(MMS::IField* field) = 0;
};

struct FieldTableEntry {
    char name[48] = {};  // "ConsoleSetup", or "Engine00/Mixing" for a unit's memory
    const MemoryDefinition* definition = nullptr;
    uint32_t unitKind = 0;  // 0 for the console's own memories
    uint32_t unitIndex = 0;
    PrmNotifier* trigger = nullptr;
    PrmSemaphore* lock = nullptr;
    void* allocator = nullptr;
    MMS::Field* field = nullptr;
    uint32_t resultA = 0, resultB = 0;
    bool linked = false;  // registered with a link framework
};

// A row of system information copied into "Property".
struct PropertyRow {
    const char* collection;
    uint32_t collectionIndex;
    const char* parameter;
    const char* target;
};

// The registry item of the console's parameter links (a ParameterLink::ConsoleLinks).
inline constexpr const char* kParameterLinksItem = "ParameterLinks";

class DevCtrlAbstractTask : public IUnitBridge, public ILinkPluginAppender {
public:
    DevCtrlAbstractTask();
    ~DevCtrlAbstractTask() override;
    DevCtrlAbstractTask(const DevCtrlAbstractTask&) = delete;
    DevCtrlAbstractTask& operator=(const DevCtrlAbstractTask&) = delete;

    // The task body: runs until the kernel ends the task.
    int run(const char* supervisorName, const char* ownName, bool build);

    // --- the unit bridge (no delegate: the defaults) -------------------------------
    uint32_t initializeBridge() override { return 0; }
    void* getFieldAllocator(int32_t, int32_t) override { return nullptr; }
    uint32_t releaseFieldAllocator(void*) override { return 0; }
    uint32_t releaseFieldRoots(uint32_t, uint32_t) override { return 0; }
    uint32_t onRootRebuilt(MMS::IField*, void*, const char*, uint32_t, bool) override { return 0; }

    // --- link plug-ins (the advanced task overrides) ----------------------------------
    uint32_t appendLinkPlugins(MMS::IField*, const char*, int32_t) override { return 0; }
    uint32_t callLinkNode(MMS::IField*, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    uint32_t refreshLinkPlugins(MMS::IField*) override { return 0; }

    // --- what the console task answers ----------------------------------------------
    virtual const char* getProductName() { return nullptr; }
    virtual const char* getProductSubName() { return nullptr; }
    virtual uint32_t onWakeup(uint32_t taskFlags, uint32_t events);
    virtual uint32_t changedSystemInfo(SysInfo* info);
    virtual uint32_t reportStartUpCondition() = 0;
    virtual uint32_t setLocalProductName() { return 0; }
    virtual uint32_t setUnitProductName() { return 0; }
    // Answers the number of conversions made.
    virtual uint32_t convertForCompatibility(bool load, const char* productName, const char* productSubName,
                                             std::vector<std::vector<uint8_t>>* exports) = 0;
    // Restores one memory from the working folder's backups after its roots were built.
    virtual uint32_t restoreRootFromBackups(MMS::IField* field, std::vector<uint8_t>* exportSlot,
                                            const char* unitPrefix, const char* memoryName, bool load);
    virtual uint32_t checkRestoreFailure(int32_t* out, bool mark);
    virtual uint32_t getPropertyTable(const PropertyRow** table, uint32_t* rows);
    virtual bool hasLinkFramework(uint32_t unitKind, uint32_t unitIndex);
    virtual uint32_t release();
    virtual std::vector<const MemoryDefinition*> getConsoleRootList() = 0;
    virtual std::vector<const MemoryDefinition*> getUnitRootList(uint32_t unitKind) = 0;
    virtual uint32_t getUnitCount(uint32_t unitKind) = 0;
    virtual uint32_t formatUnitName(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex) = 0;
    virtual uint32_t formatUnitPrefix(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex);
    virtual bool isEngineUnit(uint32_t) { return false; }
    virtual bool sharesLinksOfKind(uint32_t, uint32_t) { return false; }
    virtual uint32_t afterCardSwap(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t)
    {
        return 0;
    }
    virtual uint32_t afterCardSwapCommand(const KRNL_COMMAND*) { return 0; }
    // The kind of link framework a unit gets (no unit name: the console's
    // own); false for none.
    virtual bool linkUnitType(const char*, ParameterLink::UnitType*) { return false; }
    // Whether the frameworks make the preview copies of their links.
    virtual bool hasPreviewLinks() { return false; }
    virtual uint32_t createSnapshotModules(bool) { return 0; }
    virtual uint32_t destroySnapshotModules() { return 0; }
    virtual uint32_t onTick(uint32_t) { return 0; }
    virtual uint32_t handleMessage(KRNL_COMMAND*) { return 0; }

    // --- the memories ----------------------------------------------------------------
    // A leading "SELF/" is ignored.
    MMS::IField* findField(const char* name) const;
    // The console's parameter links; null until the memories are built. They
    // are published as kParameterLinksItem: the writes of a conversion into
    // the console go inside a ParameterLink::ConversionWrites scope over them.
    ParameterLink::ConsoleLinks* consoleLinks() const { return links_.get(); }
    MMS::IField* findUnitField(uint32_t unitKind, uint32_t unitIndex, const char* name);
    static uint32_t joinUnitPath(char* buffer, uint32_t size, const char* unitName, const char* name);
    const std::vector<FieldTableEntry>& getFieldTable() const { return table_; }
    size_t indexOfField(const MMS::IField* field) const;
    const FieldTableEntry* entryOf(const MMS::IField* field) const;
    uint32_t resetFieldToDefaults(MMS::IField* field);
    uint32_t resetAllFieldsToDefaults();
    uint32_t notifyRootRebuilt(MMS::IField* field, const char* rootName, uint32_t length, bool removed);
    uint32_t readUnitType(uint8_t* type);

    // --- audio cards -------------------------------------------------------------------
    uint32_t swapAudioCardInstance(uint32_t unitKind, uint32_t unitIndex, uint32_t mode, uint32_t slotType,
                                   uint32_t slotNumber, const char* cardName, uint32_t extra);
    uint32_t buildCardRoot(MMS::IField* field, const char* fieldName, const char* cardName, const char* rootName);
    uint32_t writeCardToProperty(uint32_t slotType, uint32_t slotNumber, const char* cardName, uint16_t cardType);

    // --- the task ------------------------------------------------------------------------
    int32_t taskId() const { return taskId_; }
    int32_t replyMailbox() const { return replyMailbox_; }
    int32_t supervisorMailbox() const { return supervisorMailbox_; }
    SysInfo* sysInfo() { return &sysInfo_; }
    uint32_t sendSupervisorRequest(uint32_t command, const KRNL_REQUEST_PARAMS& params);
    uint32_t reportState(uint16_t state);

    // Build, publish and tell: the start-up steps, callable on their own.
    uint32_t buildAllFields();
    uint32_t publishFields();
    uint32_t writeUnitIdentity();

protected:
    // The memories built at start-up are published once their link nodes
    // are bound: another task writing while the nodes are bound would race
    // the links' tables. Whoever binds the nodes calls this; the start calls
    // it again after the snapshot modules, in case they stopped early.
    uint32_t publishBuiltFields();
    // The base's root building for one memory (descriptor, link plug-ins, defaults, restore).
    uint32_t buildFieldRoots(FieldTableEntry& entry, const char* unitName, const char* unitPrefix);
    uint32_t copyPropertyTable(bool forced);

    int32_t supervisorTask_ = 0;
    int32_t supervisorMailbox_ = 0;
    int32_t taskId_ = 0;
    int32_t mailbox_ = 0;
    int32_t replyMailbox_ = 0;
    int32_t eventFlag_ = 0;
    SysInfo sysInfo_;
    std::vector<FieldTableEntry> table_;
    // The table's positions sorted by name (then position), remade whenever
    // the table grows or is cleared; a lookup uses it only while it covers
    // the whole table and scans the table otherwise.
    std::vector<std::pair<std::string, uint32_t>> byName_;
    void indexFieldNames();
    bool built_ = false;
    bool publishPending_ = false;

private:
    uint32_t buildFields(const std::vector<const MemoryDefinition*>& definitions, uint32_t unitKind,
                         uint32_t unitIndex, const char* unitName, const char* unitPrefix,
                         ParameterProc::LinkFramework* shared, ParameterProc::LinkFramework* own);
    void takeMessages(bool* end);

    ParameterProc::LinkFramework* createLinkFramework(const char* unitName);
    uint32_t registerLinkedField(ParameterProc::LinkFramework* framework, const char* frameworkUnit,
                                 const char* fieldUnit, const char* memoryName, MMS::IField* field);

    struct UnitFramework {
        uint32_t unitKind;
        std::string unitName;
        ParameterProc::LinkFramework* framework;
    };
    // The links go before the memories they are attached to (release()).
    std::unique_ptr<ParameterLink::ConsoleLinks> links_;
    std::vector<std::unique_ptr<UnitLinks>> unitLinks_;
    std::vector<UnitFramework> frameworks_;
    ParameterProc::LinkFramework* consoleFramework_ = nullptr;
    KRNL_CYCLIC_EVENT tick_{};
    uint16_t state_ = 0;
};

} // namespace DeviceControl
