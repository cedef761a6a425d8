#include "DevCtrlAbstractTask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Broker.h"
#include "DevCtrlCommon.h"
#include "FieldImpl.h"
#include "ModelSetting.h"
#include "PrmSemaphore.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "platform_constants.h"
#include "plfu_nic.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"

namespace DeviceControl {

namespace {

constexpr uint32_t kTickPeriodMs = 1000;

bool sameName(const char* a, const char* b, size_t limit)
{
    return std::strncmp(a, b, limit) == 0;
}

// The card of a slot type: "ZX" (0), "PX" (1), "WX" (2).
const char* cardRootPrefix(uint32_t slotType)
{
    switch (slotType) {
    case 0: return "ZX";
    case 1: return "PX";
    case 2: return "WX";
    default: return nullptr;
    }
}

} // namespace

DevCtrlAbstractTask::DevCtrlAbstractTask() = default;

DevCtrlAbstractTask::~DevCtrlAbstractTask()
{
    if (built_)
        release();
}

int DevCtrlAbstractTask::run(const char* supervisorName, const char* ownName, bool build)
{
    krnl_resolveTask(supervisorName, &supervisorTask_, &supervisorMailbox_, nullptr, nullptr);
    if (krnl_resolveTask(ownName, &taskId_, &mailbox_, &replyMailbox_, &eventFlag_) != 0)
        return int(0x80000000);
    krnl_openSysInfo(&sysInfo_);
    initializeBridge();

    if (build) {
        buildAllFields();
        if (convertForCompatibility(false, getProductName(), getProductSubName(), nullptr) > 0)
            devctrl_log(3, 0, "Data conversion for compatibility executed");
        publishPending_ = true;
    }
    writeUnitIdentity();
    int32_t failed = 0;
    if (checkRestoreFailure(&failed, true) != 0 || failed != 0)
        resetAllFieldsToDefaults();
    setLocalProductName();
    setUnitProductName();
    reportStartUpCondition();
    if (MMS::IField* property = findUnitField(1, 0, "Property")) {
        const char* product = MODELSETTING::ModelSettingController::getInstance().getDeviceModelName();
        const uint32_t idx[3] = {0, 0, 0};
        if (product && *product) {
            OVariant value;
            value.setString(product, uint32_t(std::strlen(product)));
            writeValue(property, "Specification/Unit/ProductName", idx, 3, value, uint32_t(taskId_));
        }
    }
    copyPropertyTable(true);
    createSnapshotModules(true);
    publishBuiltFields();

    reportState(KRNL_STATE_RUNNING);
    state_ = KRNL_STATE_RUNNING;
    krnl_registerCyclicEvent(kEventTick, 0, kTickPeriodMs, &tick_);

    bool end = false;
    while (!end) {
        uint32_t flags = 0, events = 0;
        if (krnl_waitEvent(&flags, kDevctrlEventPattern, -1, eventFlag_, &events) == KRNL_E_TERMINATED)
            break;
        if (flags & KRNL_FLAG_SYSINFO) {
            krnl_openSysInfo(&sysInfo_);
            changedSystemInfo(&sysInfo_);
            copyPropertyTable(false);
        }
        if (flags & KRNL_FLAG_MESSAGE)
            takeMessages(&end);
        if (end)
            break;
        if ((flags & KRNL_FLAG_EVENT) && (events & kEventTick))
            onTick(kTickPeriodMs);
        onWakeup(flags, events);
    }

    krnl_unregisterCyclicEvent(&tick_);
    uint32_t left = release();
    if (krnl_isServing())
        reportState(KRNL_STATE_TERMINATED);
    state_ = KRNL_STATE_TERMINATED;
    // Tasks outside the shutdown order end after this one and may still hold
    // facades of our memories. The broker tells us when a withdrawn memory
    // loses its last user: take the memories then, within the wait limit.
    const uint32_t limit = krnl_getWaitLimitMs();
    uint32_t waited = 0, since = 0, now = 0;
    oswrap_getTimeMs(&since);
    while (left != 0 && waited < limit) {
        uint32_t flags = 0;
        if (krnl_waitEvent(&flags, 0, int32_t(limit - waited), eventFlag_, nullptr) == KRNL_E_TERMINATED) {
            left = release();
            break;
        }
        if (flags & KRNL_FLAG_REFRESH)
            left = release();
        oswrap_getTimeMs(&now);
        waited = now - since;
    }
    return 0;
}

// The flag is one bit: a wake-up may stand for several messages, so the
// mailbox is emptied before the task waits again.
void DevCtrlAbstractTask::takeMessages(bool* end)
{
    for (;;) {
        KRNL_COMMAND message{};
        message.size = KRNL_COMMAND_SIZE;
        uint16_t state = state_;
        uint32_t parameter = 0;
        const uint32_t r = krnl_receiveMessage(mailbox_, &message, &state, &parameter);
        if (r == KRNL_E_EMPTY)
            return;
        if (state == KRNL_STATE_TERMINATED) {
            *end = true;
            return;
        }
        if (state != state_) {
            state_ = state;
            reportState(state_);
            continue;
        }
        if ((r != KRNL_DELIVERED && r != KRNL_ACCEPTED_ASYNC) || message.commandWord == 0)
            continue;
        uint32_t result = 0;
        if ((message.commandWord & 0x7F) == 4) {
            const uint8_t* p = message.payload;
            const uint16_t mode = uint16_t(p[0] | p[1] << 8);
            char card[25] = {};
            std::memcpy(card, p + 8, 24);
            const uint16_t cardType = uint16_t(p[6] | p[7] << 8);
            result = swapAudioCardInstance(p[2], p[4], mode, p[3], p[5], card, cardType);
            if (result == 0) {
                afterCardSwapCommand(&message);
                writeCardToProperty(p[3], p[5], card, cardType);
            }
        }
        result = handleMessage(&message);
        if ((message.commandWord & 0x80) && message.progress) {
            message.progress->status.result.store(result, std::memory_order_relaxed);
            message.progress->status.state.store(KRNL_STATUS_FINISHED, std::memory_order_release);
        }
    }
}

uint32_t DevCtrlAbstractTask::onWakeup(uint32_t, uint32_t)
{
    return 0;
}

uint32_t DevCtrlAbstractTask::changedSystemInfo(SysInfo*)
{
    return 0;
}

uint32_t DevCtrlAbstractTask::restoreRootFromBackups(MMS::IField*, std::vector<uint8_t>*, const char*, const char*,
                                                     bool)
{
    return 0;
}

uint32_t DevCtrlAbstractTask::checkRestoreFailure(int32_t* out, bool)
{
    if (out)
        *out = 0;
    return 0;
}

uint32_t DevCtrlAbstractTask::getPropertyTable(const PropertyRow** table, uint32_t* rows)
{
    if (table == nullptr || rows == nullptr)
        return 0x80000000;
    *table = nullptr;
    *rows = 0;
    return 0;
}

bool DevCtrlAbstractTask::hasLinkFramework(uint32_t, uint32_t)
{
    return true;
}

uint32_t DevCtrlAbstractTask::formatUnitPrefix(char* buffer, uint32_t size, uint32_t, uint32_t)
{
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

uint32_t DevCtrlAbstractTask::reportState(uint16_t state)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    return krnl_sendRequest(supervisorMailbox_, replyMailbox_, KRNL_CMD_STATE, &p);
}

uint32_t DevCtrlAbstractTask::sendSupervisorRequest(uint32_t command, const KRNL_REQUEST_PARAMS& params)
{
    return krnl_sendNamedRequest(supervisorMailbox_, replyMailbox_, command, nullptr, &params);
}

// --- the memories --------------------------------------------------------------------

uint32_t DevCtrlAbstractTask::buildAllFields()
{
    if (built_)
        return 0x80000004;
    DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
    table_.clear();
    byName_.clear();
    table_.reserve(256);
    uint32_t result = 0;

    links_ = std::make_unique<ParameterLink::ConsoleLinks>();
    consoleFramework_ = createLinkFramework(nullptr);
    if (consoleFramework_)
        broker.setLinkFramework(unitLinks_.back().get(), nullptr);
    result |= buildFields(getConsoleRootList(), 0, 0, "", "", nullptr, consoleFramework_);

    for (uint32_t kind = 0; kind < 8; ++kind) {
        const std::vector<const MemoryDefinition*> rows = getUnitRootList(kind);
        if (rows.empty())
            continue;
        for (uint32_t index = 0; index < getUnitCount(kind); ++index) {
            char unit[24] = {}, prefix[24] = {};
            if (formatUnitName(unit, sizeof unit, kind, index) != 0 || unit[0] == '\0'
                || formatUnitPrefix(prefix, sizeof prefix, kind, index) != 0)
                continue;
            broker.addComposite(unit);
            ParameterProc::LinkFramework* own = nullptr;
            ParameterProc::LinkFramework* shared = nullptr;
            if (hasLinkFramework(kind, index)) {
                own = createLinkFramework(unit);
                if (own) {
                    broker.setLinkFramework(unitLinks_.back().get(), unit);
                    frameworks_.push_back({kind, unit, own});
                }
                shared = consoleFramework_;
            }
            result |= buildFields(rows, kind, index, unit, prefix, shared, own);
        }
    }

    // An engine's links also reach the memories of the units that share them.
    for (UnitFramework& f : frameworks_) {
        if (!isEngineUnit(f.unitKind))
            continue;
        for (const FieldTableEntry& e : table_) {
            if (e.field == nullptr || e.unitKind == 0 || !sharesLinksOfKind(e.unitKind, f.unitKind))
                continue;
            char unit[24] = {};
            formatUnitName(unit, sizeof unit, e.unitKind, e.unitIndex);
            if (f.unitName != unit)
                registerLinkedField(f.framework, f.unitName.c_str(), unit, e.definition->name, e.field);
        }
    }
    const uint32_t started = links_->startFrameworks();
    if (started & 0x80000000u) {
        devctrl_log(0, started, "The parameter links could not be started (0x%08x)", started);
        result |= 0x80000000;
    }
    built_ = true;
    return result;
}

uint32_t DevCtrlAbstractTask::buildFields(const std::vector<const MemoryDefinition*>& definitions, uint32_t unitKind,
                                          uint32_t unitIndex, const char* unitName, const char* unitPrefix,
                                          ParameterProc::LinkFramework* shared, ParameterProc::LinkFramework* own)
{
    uint32_t result = 0;
    for (const MemoryDefinition* d : definitions) {
        FieldTableEntry entry;
        entry.definition = d;
        entry.unitKind = unitKind;
        entry.unitIndex = unitIndex;
        joinUnitPath(entry.name, sizeof entry.name, unitName, d->name);
        uint32_t r = 0;
        if (d->changeBits != 0)
            entry.trigger = new (std::nothrow) PrmNotifier(d->changeBits);
        if (d->lockSlot != 0 || d->semaphoreId != 0)
            entry.lock = PrmSemaphoreCollection::getInstance().get(d->lockSlot, d->semaphoreId);
        entry.allocator = getFieldAllocator(0, 0);
        if ((d->changeBits != 0 && entry.trigger == nullptr) || ((d->lockSlot || d->semaphoreId) && entry.lock == nullptr))
            r = 0x80000003;
        if (r == 0) {
            try {
                entry.field = new MMS::Field(entry.trigger, entry.lock);
            } catch (const std::bad_alloc&) {
                r = 0x80000003;
            }
        }
        if (r == 0)
            r = buildFieldRoots(entry, unitName, unitPrefix);
        if (r & 0x80000000u) {
            // The start goes on without this memory; users of it answer their own failures.
            devctrl_log(0, r, "Memory [%s] could not be built (0x%08x)", entry.name, r);
            delete entry.field;
            delete entry.trigger;
            entry.field = nullptr;
            entry.trigger = nullptr;
            result = 0x80000000;
        } else if (own || (*unitName && shared)) {
            // The links know a memory by its name in its unit, not by its root.
            const bool ownOk = own && registerLinkedField(own, unitName, "", d->name, entry.field) == 0;
            const bool sharedOk =
                shared && *unitName && registerLinkedField(shared, "", unitName, d->name, entry.field) == 0;
            entry.linked = ownOk || sharedOk;
        }
        table_.push_back(std::move(entry));
    }
    indexFieldNames();
    return result;
}

void DevCtrlAbstractTask::indexFieldNames()
{
    byName_.clear();
    byName_.reserve(table_.size());
    for (size_t i = 0; i < table_.size(); ++i) {
        const char* name = table_[i].name;
        byName_.emplace_back(std::string(name, strnlen(name, sizeof table_[i].name)), uint32_t(i));
    }
    std::sort(byName_.begin(), byName_.end());
}

uint32_t DevCtrlAbstractTask::buildFieldRoots(FieldTableEntry& entry, const char* unitName, const char* unitPrefix)
{
    const MemoryDefinition* d = entry.definition;
    MMS::Field* field = entry.field;
    if (d->descriptor == nullptr) {
        // A card memory: one root per fitted card; none fitted yet.
        const uint32_t begun = field->beginDefinition();
        if (begun & 0x80000000u)
            return begun;
        return field->endDefinition(true);
    }
    const std::string folder = plfu_descriptorFolderOf(d->descriptor);
    if (folder.empty())
        return 0x80000006;
    const char* root = d->alternateName ? d->alternateName : d->name;
    MMS::DescriptorLoadReport report;
    uint32_t r = mms_loadDefinitionXml(field, nullptr, 0, root, uint32_t(std::strlen(root) + 1), folder.c_str(),
                                       uint32_t(folder.size() + 1), d->descriptor,
                                       uint32_t(std::strlen(d->descriptor) + 1), MMS::kFinishLayout, nullptr, 0, &report);
    if (r & 0x80000000u)
        return r;
    if (report.skippedCollections || report.skippedParameters || report.refusedValues)
        devctrl_log(2, 0, "Descriptor [%s] of [%s] loaded in part (%u collections, %u parameters left out)",
                    d->descriptor, entry.name, report.skippedCollections, report.skippedParameters);
    // The link plug-ins go in once the memory is laid out, before it is ready.
    if (links_) {
        ParameterLink::UnitType type = ParameterLink::UnitType::Console;
        if (entry.unitKind != 0 && !linkUnitType(unitName, &type))
            type = ParameterLink::UnitType::Other;
        const uint32_t appended = links_->appendRoot(field, type, d->name, d->descriptor);
        if (appended & 0x80000000u)
            devctrl_log(1, appended, "The links of [%s] could not be appended (0x%08x)", entry.name, appended);
    }
    appendLinkPlugins(field, unitName, d->argumentA);
    r = field->endDefinition(true);
    // Parameters the descriptor gives no default start at zero: the memory
    // is ready all the same.
    if (r == 0x80000005u)
        r = 0;
    if (r & 0x80000000u)
        return r;
    if (d->argumentA != 0 && (field->setDefaultPrms(nullptr, 0, false, uint32_t(taskId_)) & 0x80000000u) == 0)
        refreshLinkPlugins(field);
    restoreRootFromBackups(field, nullptr, unitPrefix, d->name, false);
    return 0;
}

uint32_t DevCtrlAbstractTask::publishBuiltFields()
{
    if (!publishPending_)
        return 0;
    publishPending_ = false;
    return publishFields();
}

uint32_t DevCtrlAbstractTask::publishFields()
{
    uint32_t result = 0;
    for (FieldTableEntry& e : table_) {
        if (e.field == nullptr)
            continue;
        const uint32_t r = DeviceControl::Broker::getInstance().addFieldItem(
            e.field, e.name, e.definition->accessMode, e.definition->writerTask);
        if (r != 0 && r != 0x80000008) {
            devctrl_log(0, r, "Memory [%s] could not be published (0x%08x)", e.name, r);
            result = 0x80000000;
        }
    }
    // Whoever writes another console's show into the memories (the
    // conversion) finds the links here, to hold them off meanwhile.
    if (links_) {
        const uint32_t r = DeviceControl::Broker::getInstance().addObjectItem(links_.get(), kParameterLinksItem);
        if (r != 0 && r != 0x80000008) {
            devctrl_log(0, r, "The parameter links could not be published (0x%08x)", r);
            result = 0x80000000;
        }
    }
    return result;
}

uint32_t DevCtrlAbstractTask::writeUnitIdentity()
{
    MMS::IField* property = findUnitField(1, 0, "Property");
    if (property == nullptr)
        return 0x80000001;
    const uint32_t idx[3] = {0, 0, 0};
    uint16_t version = 0;
    plfu_getProgramVersion(&version);
    char text[16] = {};
    plfu_formatShortVersion(text, version);
    OVariant value;
    value.setString(text, 7);
    uint32_t r = writeValue(property, "Specification/Unit/FirmwareVersion", idx, 3, value, uint32_t(taskId_));
    // With no adapter the address is all zeros.
    uint8_t mac[8] = {};
    if (plfu_getNicMacAddress(0, mac) != 0)
        std::memset(mac, 0, sizeof mac);
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    value.setString(text, 12);
    r |= writeValue(property, "Specification/Unit/MACAddress", idx, 3, value, uint32_t(taskId_));
    return (r & 0x80000000u) ? 0x80000001 : 0;
}

uint32_t DevCtrlAbstractTask::copyPropertyTable(bool forced)
{
    const PropertyRow* rows = nullptr;
    uint32_t count = 0;
    if (getPropertyTable(&rows, &count) != 0 || rows == nullptr)
        return 0;
    MMS::IField* property = findUnitField(1, 0, "Property");
    if (property == nullptr)
        return 0x80000000;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        sysInfo_.getParameterCount(rows[i].collection, rows[i].parameter, &n);
        for (uint32_t element = 0; element < n; ++element) {
            if (!forced && !sysInfo_.isChanged(rows[i].collection, rows[i].collectionIndex, rows[i].parameter, element))
                continue;
            uint32_t v = 0;
            if (sysInfo_.getInt(rows[i].collection, rows[i].collectionIndex, rows[i].parameter, element, &v) != 0)
                continue;
            const uint32_t idx[5] = {element, 0, 0, 0, 0};
            writeValue(property, rows[i].target, idx, 5, OVariant(v), uint32_t(taskId_));
        }
    }
    return 0;
}

MMS::IField* DevCtrlAbstractTask::findField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (std::strncmp(name, "SELF/", 5) == 0)
        name += 5;
    // A memory is looked up by name for every access through the collection
    // (a library recall takes every memory's lock, name by name): the sorted
    // index finds the same first entry as the scan below.
    if (byName_.size() == table_.size() && !table_.empty()) {
        const std::string key(name, strnlen(name, sizeof table_[0].name));
        const auto at = std::lower_bound(byName_.begin(), byName_.end(), key,
                                         [](const std::pair<std::string, uint32_t>& e, const std::string& k) {
                                             return e.first < k;
                                         });
        if (at == byName_.end() || at->first != key || at->second >= table_.size())
            return nullptr;
        return table_[at->second].field;
    }
    for (const FieldTableEntry& e : table_)
        if (sameName(e.name, name, sizeof e.name))
            return e.field;
    return nullptr;
}

MMS::IField* DevCtrlAbstractTask::findUnitField(uint32_t unitKind, uint32_t unitIndex, const char* name)
{
    if (name == nullptr || table_.empty())
        return nullptr;
    char unit[24] = {};
    if (formatUnitName(unit, sizeof unit, unitKind, unitIndex) != 0)
        unit[0] = '\0';
    char path[48] = {};
    joinUnitPath(path, sizeof path, unit, name);
    return findField(path);
}

uint32_t DevCtrlAbstractTask::joinUnitPath(char* buffer, uint32_t size, const char* unitName, const char* name)
{
    if (buffer == nullptr || size == 0 || name == nullptr)
        return 0x80000000;
    const int n = unitName && *unitName ? std::snprintf(buffer, size, "%s/%s", unitName, name)
                                        : std::snprintf(buffer, size, "%s", name);
    return n < 0 || uint32_t(n) >= size ? 0x80000003 : 0;
}

size_t DevCtrlAbstractTask::indexOfField(const MMS::IField* field) const
{
    for (size_t i = 0; i < table_.size(); ++i)
        if (table_[i].field == field && field != nullptr)
            return i;
    return table_.size();
}

const FieldTableEntry* DevCtrlAbstractTask::entryOf(const MMS::IField* field) const
{
    const size_t i = indexOfField(field);
    return i < table_.size() ? &table_[i] : nullptr;
}

uint32_t DevCtrlAbstractTask::resetFieldToDefaults(MMS::IField* field)
{
    const FieldTableEntry* e = entryOf(field);
    if (e == nullptr)
        return 0x80000006;
    if (e->definition->argumentA == 0)
        return 0;
    uint32_t roots = 0;
    field->getRootNum(&roots);
    uint32_t r = 0;
    for (uint32_t i = 0; i < roots; ++i) {
        char id[24] = {};
        field->getRootId(id, i);
        r |= field->setDefaultPrms(id, 0, false, uint32_t(taskId_));
    }
    refreshLinkPlugins(field);
    return (r & 0x80000000u) ? r : 0;
}

uint32_t DevCtrlAbstractTask::resetAllFieldsToDefaults()
{
    uint32_t r = 0;
    for (FieldTableEntry& e : table_)
        if (e.field)
            r |= resetFieldToDefaults(e.field);
    return r;
}

uint32_t DevCtrlAbstractTask::notifyRootRebuilt(MMS::IField* field, const char* rootName, uint32_t length,
                                                bool removed)
{
    const FieldTableEntry* e = entryOf(field);
    return onRootRebuilt(field, e ? e->allocator : nullptr, rootName, length, removed);
}

uint32_t DevCtrlAbstractTask::readUnitType(uint8_t* type)
{
    if (type == nullptr)
        return 0x80000000;
    uint32_t id = 0;
    const uint32_t r = sysInfo_.getInt("UnitInfo", 0, "ID", 0, &id);
    *type = uint8_t(id >> 8);
    return r;
}

uint32_t DevCtrlAbstractTask::release()
{
    DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
    uint32_t result = 0;
    if (links_) {
        void* back = nullptr;
        const uint32_t r = broker.removeObjectItem(&back, kParameterLinksItem);
        if (r != 0 && r != 0x80000006 && r != 0x80000009)
            result = r;  // still in use
    }
    for (size_t i = table_.size(); i > 0; --i) {
        FieldTableEntry& e = table_[i - 1];
        if (e.field == nullptr)
            continue;
        MMS::IField* back = nullptr;
        const uint32_t r = broker.removeFieldItem(&back, e.name);
        if (r != 0 && r != 0x80000006 && r != 0x80000009)
            result = r;  // still in use
    }
    // The links write through every memory: while one is still in use they
    // all stay, and a later release takes them.
    if (result != 0)
        return result;
    for (size_t i = frameworks_.size(); i > 0; --i) {
        UnitFramework& f = frameworks_[i - 1];
        DeviceControl::IUnitLinks* out = nullptr;
        broker.getLinkFramework(&out, f.unitName.c_str());
        broker.removeItem(f.unitName.c_str());
    }
    frameworks_.clear();
    if (consoleFramework_) {
        DeviceControl::IUnitLinks* out = nullptr;
        broker.getLinkFramework(&out, nullptr);
        consoleFramework_ = nullptr;
    }
    // The links go before the memories they are attached to.
    unitLinks_.clear();
    links_.reset();
    for (size_t i = table_.size(); i > 0; --i) {
        FieldTableEntry& e = table_[i - 1];
        if (e.field == nullptr)
            continue;
        delete e.field;
        e.field = nullptr;
        releaseFieldAllocator(e.allocator);
        releaseFieldRoots(e.resultA, e.resultB);
        delete e.trigger;
        e.trigger = nullptr;
    }
    table_.clear();
    byName_.clear();
    built_ = false;
    return result;
}

ParameterProc::LinkFramework* DevCtrlAbstractTask::createLinkFramework(const char* unitName)
{
    ParameterLink::UnitType type = ParameterLink::UnitType::Console;
    if (!links_ || !linkUnitType(unitName, &type))
        return nullptr;
    ParameterProc::LinkFramework* framework = links_->addUnit(unitName, type, hasPreviewLinks());
    if (framework)
        unitLinks_.push_back(std::make_unique<UnitLinks>(framework));
    return framework;
}

uint32_t DevCtrlAbstractTask::registerLinkedField(ParameterProc::LinkFramework* framework, const char* frameworkUnit,
                                                  const char* fieldUnit, const char* memoryName, MMS::IField* field)
{
    if (!links_ || !framework)
        return 0x80000000;
    return links_->registerField(frameworkUnit, fieldUnit, memoryName, field) & 0x80000000u;
}

// --- audio cards -------------------------------------------------------------------------

uint32_t DevCtrlAbstractTask::buildCardRoot(MMS::IField* field, const char* fieldName, const char* cardName,
                                            const char* rootName)
{
    char file[64] = {};
    uint32_t length = 0;
    if (plfu_makeDescriptorFileName(file, &length, sizeof file, fieldName, cardName) != 0)
        return 0x80000000;
    const std::string folder = plfu_descriptorFolderOf(file);
    if (folder.empty())
        return 0x80000006;
    uint32_t r = mms_loadDefinitionXml(field, nullptr, 0, rootName, uint32_t(std::strlen(rootName) + 1),
                                       folder.c_str(), uint32_t(folder.size() + 1), file, length, MMS::kFinishNoBegin,
                                       nullptr, 0);
    if ((r & 0x80000000u) == 0)
        r = field->setFunctionName(rootName, cardName);  // the card the root was built for
    return r;
}

uint32_t DevCtrlAbstractTask::swapAudioCardInstance(uint32_t unitKind, uint32_t unitIndex, uint32_t mode,
                                                    uint32_t slotType, uint32_t slotNumber, const char* cardName,
                                                    uint32_t extra)
{
    if (cardName == nullptr || mode > 1)
        return 0x80000002;
    const char* prefix = cardRootPrefix(slotType);
    if (prefix == nullptr)
        return 0x80000002;
    char root[24] = {};
    std::snprintf(root, sizeof root, "%s%u", prefix, slotNumber);
    const bool quiet = std::strcmp(cardName, "WX256-QT") == 0;
    bool changed = false, success = false;
    for (const char* memory : {"CardSetup", "CardStatus", "CardLocal"}) {
        MMS::IField* field = findUnitField(unitKind, unitIndex, memory);
        if (field == nullptr)
            continue;
        char built[24] = {};
        const bool present = field->getFunctionName(built, root) == 0;
        if (present && std::strncmp(built, cardName, 23) == 0)
            continue;
        uint32_t r = 0;
        if (present) {
            r = field->beginDefinition();
            if ((r & 0x80000000u) == 0)
                r = field->removeRoot(root);
            const uint32_t ended = field->endDefinition(true);
            if ((r & 0x80000000u) == 0)
                r = ended;
            if ((r & 0x80000000u) == 0) {
                changed = true;
                success = success || mode == 0;
                notifyRootRebuilt(field, root, uint32_t(std::strlen(root)), true);
            } else if (!quiet) {
                dbgPrint("/// DevCtrlAbstractTask::swapAudioCardInstance startBuild err=0x%08x, unit=(%u, %u), "
                         "field=%s, root=%s, card=%s\n",
                         r, unitKind, unitIndex, memory, root, cardName);
            }
        } else if (mode == 0) {
            success = true;  // nothing of the card left to remove
        }
        if (mode == 1 && *cardName) {
            r = field->beginDefinition();
            if ((r & 0x80000000u) == 0)
                r = buildCardRoot(field, memory, cardName, root);
            const uint32_t ended = field->endDefinition(true);
            if ((r & 0x80000000u) == 0)
                r = ended;
            if ((r & 0x80000000u) == 0) {
                changed = success = true;
                notifyRootRebuilt(field, root, uint32_t(std::strlen(root)), false);
            } else if (!quiet) {
                dbgPrint("/// DevCtrlAbstractTask::swapAudioCardInstance buildRoot err=0x%08x, unit=(%u, %u), "
                         "field=%s, root=%s, card=%s\n",
                         r, unitKind, unitIndex, memory, root, cardName);
            }
        }
    }
    if (changed)
        krnl_notifyTasks(1, kFlagRefreshFacades, nullptr);
    afterCardSwap(unitKind, unitIndex, mode, slotType, slotNumber, cardName, extra);
    return success ? 0 : 0x80000000;
}

uint32_t DevCtrlAbstractTask::writeCardToProperty(uint32_t slotType, uint32_t slotNumber, const char* cardName,
                                                  uint16_t cardType)
{
    MMS::IField* property = findUnitField(1, 0, "Property");
    static const char* const kPaths[3] = {"Configuration/Slot/Trestle/CardName", "Configuration/Slot/PX/CardName",
                                          "Configuration/Slot/HC/CardName"};
    if (slotType > 2)
        return 0;
    if (property == nullptr || cardName == nullptr)
        return 0x80000000;
    const uint32_t idx[4] = {0, 0, slotNumber, 0};
    OVariant name;
    name.setString(cardName, uint32_t(std::strlen(cardName)));
    uint32_t r = writeValue(property, kPaths[slotType], idx, 4, name, uint32_t(taskId_));
    if (slotType == 2)
        r |= writeValue(property, "Configuration/Slot/HC/CardType", idx, 4, OVariant(uint32_t(cardType)),
                        uint32_t(taskId_));
    return (r & 0x80000000u) ? 0x80000000 : 0;
}

} // namespace DeviceControl
