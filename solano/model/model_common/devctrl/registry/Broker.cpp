#include "Broker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "oswrap.h"

namespace DeviceControl {

namespace {

constexpr uint32_t kNameMax = 23;

enum ItemKind { kLeaf = 0, kComposite = 1 };
enum AcquireKind { kFacade = 0, kObject = 1, kInterface = 2 };

struct SplitPath {
    uint32_t firstLength = 0;
    const char* rest = nullptr;  // null: absent (the limit was reached)
    uint32_t remaining = 0;
};

// A limit of 0 means up to the terminating zero.
SplitPath splitItemPath(const char* path, uint32_t limit)
{
    SplitPath s;
    uint32_t used = 0;
    const char* p = path;
    auto atLimit = [&] { return limit != 0 && used >= limit; };
    while (!atLimit() && *p != '\0' && *p != '/') {
        ++p;
        ++used;
    }
    s.firstLength = uint32_t(p - path);
    while (!atLimit() && *p == '/') {
        ++p;
        ++used;
    }
    if (atLimit())
        s.rest = nullptr;
    else
        s.rest = p;  // the empty text at the end
    s.remaining = limit == 0 ? 0 : limit - used;
    return s;
}

bool taskIdOfCaller(uint16_t* id)
{
    int32_t task = 0;
    if (oswrap_getTaskId(&task) != 0 || task <= 0)
        return false;
    *id = uint16_t(task);
    return true;
}

} // namespace

// One node of the item tree with its payload. The base forms refuse every
// change and hand out nothing.
class BaseMmsItem {
public:
    virtual ~BaseMmsItem() = default;
    virtual uint32_t addItem(const char*, uint32_t, int) { return 0x8000000A; }
    virtual uint32_t removeItem(const char*, uint32_t) { return 0x8000000A; }
    virtual BaseMmsItem* findItem(const char*, uint32_t) { return nullptr; }
    virtual uint32_t childCount() const { return 0; }
    virtual bool isComposite() const { return false; }

    virtual uint32_t setField(MMS::IField*) { return 0x8000000A; }
    virtual uint32_t setObject(void*, void*) { return 0x8000000A; }
    virtual uint32_t setState(int32_t) { return 0x8000000A; }
    virtual uint32_t setAccessMode(int32_t) { return 0x8000000A; }
    virtual uint32_t setWriterTask(uint16_t) { return 0x8000000A; }
    virtual uint32_t addRef() { return 0x8000000A; }
    virtual uint32_t release() { return 0x8000000A; }
    virtual uint32_t setLinkFramework(DeviceControl::IUnitLinks*) { return 0x8000000A; }
    virtual MMS::IField* getField() const { return nullptr; }
    virtual void* getObject() const { return nullptr; }
    virtual void* getObjectInterface() const { return nullptr; }
    virtual int32_t getState() const { return -1; }
    virtual uint32_t getRefCount() const { return 0; }
    virtual int32_t getAccessMode() const { return -1; }
    virtual uint16_t getWriterTask() const { return 0; }
    virtual DeviceControl::IUnitLinks* getLinkFramework() const { return nullptr; }

    void setOwnerTask(uint16_t task) { owner_ = task; }
    uint16_t getOwnerTask() const { return owner_; }

private:
    uint16_t owner_ = 0;
};

class LeafMmsItem : public BaseMmsItem {
public:
    uint32_t setField(MMS::IField* field) override
    {
        field_ = field;
        return 0;
    }
    uint32_t setObject(void* object, void* second) override
    {
        object_ = object;
        second_ = second;
        return 0;
    }
    uint32_t setState(int32_t state) override
    {
        state_ = state;
        return 0;
    }
    uint32_t setAccessMode(int32_t mode) override
    {
        access_ = mode;
        return 0;
    }
    uint32_t setWriterTask(uint16_t task) override
    {
        writer_ = task;
        return 0;
    }
    uint32_t addRef() override
    {
        if (refs_ == 0xFFFFFFFFu)
            return 0x80000007;
        ++refs_;
        return 0;
    }
    uint32_t release() override
    {
        if (refs_ == 0)
            return 0x80000007;
        --refs_;
        return 0;
    }
    MMS::IField* getField() const override { return field_; }
    void* getObject() const override { return object_; }
    void* getObjectInterface() const override { return second_ ? second_ : object_; }
    int32_t getState() const override { return state_; }
    uint32_t getRefCount() const override { return refs_; }
    int32_t getAccessMode() const override { return access_; }
    uint16_t getWriterTask() const override { return writer_; }

private:
    MMS::IField* field_ = nullptr;
    void* object_ = nullptr;
    void* second_ = nullptr;
    int32_t state_ = 0;
    uint32_t refs_ = 0;
    int32_t access_ = 0;
    uint16_t writer_ = 0;
};

class CompositeMmsItem : public BaseMmsItem {
public:
    ~CompositeMmsItem() override
    {
        Node* n = first_;
        while (n) {
            Node* next = n->next;
            delete n->item;
            delete n;
            n = next;
        }
    }

    bool isComposite() const override { return true; }
    uint32_t childCount() const override
    {
        uint32_t count = 0;
        for (Node* n = first_; n; n = n->next)
            ++count;
        return count;
    }
    uint32_t setLinkFramework(DeviceControl::IUnitLinks* framework) override
    {
        if (framework_ != nullptr && framework != nullptr)
            return 0x80000004;
        framework_ = framework;
        return 0;
    }
    DeviceControl::IUnitLinks* getLinkFramework() const override { return framework_; }

    BaseMmsItem* findChild(const char* name, uint32_t length) const
    {
        if (name == nullptr || length >= 24)
            return nullptr;
        for (Node* n = first_; n; n = n->next) {
            if (length == 0) {
                if (std::strncmp(n->name, name, kNameMax) == 0)
                    return n->item;
            } else if (std::strlen(n->name) == length && std::memcmp(n->name, name, length) == 0) {
                return n->item;
            }
        }
        return nullptr;
    }

    BaseMmsItem* findItem(const char* path, uint32_t limit) override
    {
        if (path == nullptr)
            return nullptr;
        const SplitPath s = splitItemPath(path, limit);
        BaseMmsItem* child = findChild(path, s.firstLength);
        if (child == nullptr)
            return nullptr;
        if (s.rest != nullptr && *s.rest != '\0')
            return child->findItem(s.rest, s.remaining);
        return child;
    }

    uint32_t addItem(const char* path, uint32_t limit, int kind) override;

    uint32_t removeItem(const char* path, uint32_t limit) override
    {
        if (path == nullptr)
            return 0x80000002;
        const SplitPath s = splitItemPath(path, limit);
        Node* node = findNode(path, s.firstLength);
        if (node == nullptr)
            return 0x80000006;
        if (s.rest != nullptr && *s.rest != '\0')
            return node->item->removeItem(s.rest, s.remaining);
        (node->prev ? node->prev->next : first_) = node->next;
        if (node->next)
            node->next->prev = node->prev;
        delete node->item;
        delete node;
        return 0;
    }

    uint32_t appendChild(const char* name, uint32_t length, BaseMmsItem* item)
    {
        if (name == nullptr || item == nullptr || length >= 24)
            return 0x80000002;
        if (length == 0) {
            length = uint32_t(strnlen(name, 24));
            if (length >= 24)
                return 0x80000002;
        }
        Node* node = new (std::nothrow) Node;
        if (node == nullptr)
            return 0x80000003;
        std::memcpy(node->name, name, length);
        node->item = item;
        Node** tail = &first_;
        Node* prev = nullptr;
        while (*tail) {
            prev = *tail;
            tail = &(*tail)->next;
        }
        node->prev = prev;
        *tail = node;
        return 0;
    }

private:
    struct Node {
        Node* prev = nullptr;
        Node* next = nullptr;
        char name[24] = {};
        BaseMmsItem* item = nullptr;
    };

    Node* findNode(const char* name, uint32_t length) const
    {
        for (Node* n = first_; n; n = n->next)
            if (n->item == findChild(name, length) && n->item != nullptr)
                return n;
        return nullptr;
    }

    Node* first_ = nullptr;
    DeviceControl::IUnitLinks* framework_ = nullptr;
};

struct MmsItemFactory {
    static BaseMmsItem* create(int kind)
    {
        if (kind == kLeaf)
            return new (std::nothrow) LeafMmsItem;
        if (kind == kComposite)
            return new (std::nothrow) CompositeMmsItem;
        return nullptr;
    }
};

uint32_t CompositeMmsItem::addItem(const char* path, uint32_t limit, int kind)
{
    if (path == nullptr || kind > kComposite || kind < 0)
        return 0x80000002;
    const SplitPath s = splitItemPath(path, limit);
    if (s.firstLength == 0 || s.firstLength > kNameMax)
        return 0x80000006;
    if (s.rest == nullptr || *s.rest == '\0') {
        if (findChild(path, s.firstLength) != nullptr)
            return 0x80000008;
        BaseMmsItem* item = MmsItemFactory::create(kind);
        if (item == nullptr)
            return 0x80000003;
        const uint32_t r = appendChild(path, s.firstLength, item);
        if (r != 0)
            delete item;
        return r;
    }
    BaseMmsItem* child = findChild(path, s.firstLength);
    if (child == nullptr) {
        // The unit does not exist yet: it is made with owner 0, which no task can remove.
        child = MmsItemFactory::create(kComposite);
        if (child == nullptr)
            return 0x80000003;
        const uint32_t r = appendChild(path, s.firstLength, child);
        if (r != 0) {
            delete child;
            return r;
        }
    }
    return child->addItem(s.rest, s.remaining, kind);
}

Broker& Broker::getInstance()
{
    // Never destroyed: console tasks may still reach it while the program's
    // static objects go away at exit, before the console has ended.
    static Broker* instance = new Broker;
    return *instance;
}

Broker::Broker() : root_(new CompositeMmsItem) {}

Broker::~Broker()
{
    delete root_;
}

uint32_t Broker::initialize(uint32_t semaphoreId, IBrokerNotifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialised_)
        return 0x80000004;
    semaphoreId_ = semaphoreId;
    notifier_ = notifier;
    initialised_ = true;
    return 0;
}

void Broker::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    delete root_;
    root_ = new CompositeMmsItem;
    notifier_ = nullptr;
    initialised_ = false;
}

uint32_t Broker::addItemCore(int kind, MMS::IField* field, void* object, const char* path, int32_t accessMode,
                             uint16_t writerTask)
{
    if (root_ == nullptr)
        return 0x80000005;
    uint16_t caller = 0;
    if (!taskIdOfCaller(&caller))
        return 0x80000001;
    if (writerTask == 0)
        writerTask = caller;
    const uint32_t added = root_->addItem(path, 0, kind == 2 ? kComposite : kLeaf);
    if (added != 0)
        return added;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000001;
    item->setOwnerTask(caller);
    if (kind == 0) {
        item->setField(field);
        item->setState(kStatePublished);
        item->setAccessMode(accessMode);
        item->setWriterTask(writerTask);
    } else if (kind == 1) {
        item->setObject(object, nullptr);
        item->setState(kStatePublished);
    }
    if (notifier_)
        notifier_->notify(0, 0);
    return added;
}

uint32_t Broker::addFieldItem(MMS::IField* field, const char* path, int32_t accessMode, uint16_t writerTask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return addItemCore(0, field, nullptr, path, accessMode, writerTask);
}

uint32_t Broker::addObjectItem(void* object, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return addItemCore(1, nullptr, object, path, 0, 0);
}

uint32_t Broker::addComposite(const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return addItemCore(2, nullptr, nullptr, path, 0, 0);
}

uint32_t Broker::setObjectInterface(const char* path, void* second)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    if (path == nullptr)
        return 0x80000002;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000006;
    uint16_t caller = 0;
    if (!taskIdOfCaller(&caller))
        return 0x80000001;
    if (caller != item->getOwnerTask())
        return 0x8000000A;
    if (item->getObject() == nullptr)
        return 0x80000005;
    return item->setObject(item->getObject(), second);
}

uint32_t Broker::removeItemCore(void** out, int handBack, const char* path, bool* inUse)
{
    if (path == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000006;
    uint16_t caller = 0;
    if (!taskIdOfCaller(&caller))
        return 0x80000001;
    if (caller != item->getOwnerTask())
        return 0x8000000A;
    if (item->childCount() != 0)
        return 0x80000004;
    if (item->getRefCount() != 0) {
        item->setState(kStateWithdrawing);
        if (notifier_)
            notifier_->notify(0, 1);
        *inUse = true;
        return 0x80000004;
    }
    void* handed = handBack == 0 ? static_cast<void*>(item->getField()) : handBack == 1 ? item->getObject() : nullptr;
    const uint32_t r = root_->removeItem(path, 0);
    if (r != 0)
        return r;
    if (out != nullptr && handBack != 2)
        *out = handed;
    if (notifier_)
        notifier_->notify(0, 0);
    return 0;
}

void Broker::addWithdrawalListener(IWithdrawalListener* listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex_);
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void Broker::removeWithdrawalListener(IWithdrawalListener* listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Outside the registry's lock: a listener gives its facades back through it.
void Broker::tellWithdrawal(const char* path)
{
    std::lock_guard<std::mutex> lock(listenersMutex_);
    for (IWithdrawalListener* listener : listeners_)
        listener->withdrawing(path);
}

// The registry's lock is let go before the listeners hear of an item still
// in use, so that they may give their facades back at once.
uint32_t Broker::removeAndTell(void** out, int handBack, const char* path)
{
    bool inUse = false;
    uint32_t r = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return 0x80000009;
        r = removeItemCore(out, handBack, path, &inUse);
    }
    if (inUse)
        tellWithdrawal(path);
    return r;
}

uint32_t Broker::removeItem(const char* path) { return removeAndTell(nullptr, 2, path); }

uint32_t Broker::removeFieldItem(MMS::IField** field, const char* path)
{
    void* out = nullptr;
    const uint32_t r = removeAndTell(&out, 0, path);
    if (r == 0 && field != nullptr)
        *field = static_cast<MMS::IField*>(out);
    return r;
}

uint32_t Broker::removeObjectItem(void** object, const char* path) { return removeAndTell(object, 1, path); }

uint32_t Broker::setLinkFramework(DeviceControl::IUnitLinks* framework, const char* unitPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    if (framework == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = unitPath == nullptr || *unitPath == '\0' ? root_ : root_->findItem(unitPath, 0);
    if (item == nullptr)
        return 0x80000006;
    if (!item->isComposite())
        return 0x80000004;
    return item->setLinkFramework(framework) == 0 ? 0 : 0x80000001;
}

uint32_t Broker::getLinkFramework(DeviceControl::IUnitLinks** framework, const char* unitPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    if (framework == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = unitPath == nullptr || *unitPath == '\0' ? root_ : root_->findItem(unitPath, 0);
    if (item == nullptr)
        return 0x80000006;
    if (!item->isComposite())
        return 0x80000004;
    *framework = item->getLinkFramework();
    item->setLinkFramework(nullptr);
    return 0;
}

uint32_t Broker::getItemStateCore(int32_t* state, const char* path)
{
    if (state == nullptr || path == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000006;
    *state = item->getState();
    return 0;
}

uint32_t Broker::getItemState(int32_t* state, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return getItemStateCore(state, path);
}

uint32_t Broker::acquireCore(void** out, int kind, const char* path, uint8_t registerFlags, uint32_t taskMask,
                             uint32_t mode, uint32_t clientTask)
{
    if (path == nullptr || out == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000006;
    if (item->getState() != kStatePublished)
        return 0x80000004;
    uint16_t caller = 0;
    if (!taskIdOfCaller(&caller))
        return 0x80000001;
    if (clientTask == 0)
        clientTask = caller;

    BaseMmsItem* unit = root_;
    const char* unitName = "";
    uint32_t unitLength = 0;
    const char* memoryName = path;
    if (const char* slash = std::strchr(path, '/')) {
        const char* after = slash;
        while (*after == '/')
            ++after;
        if (*after == '\0')
            return 0x80000006;
        memoryName = after;
        unitLength = uint32_t(slash - path);
        unitName = path;
        unit = root_->findChild(path, unitLength);
        if (unit != nullptr && !unit->isComposite())
            unit = nullptr;
    }

    if (kind == kObject || kind == kInterface) {
        void* object = kind == kObject ? item->getObject() : item->getObjectInterface();
        if (object == nullptr)
            return 0x80000005;
        const uint32_t r = item->addRef();
        if (r != 0)
            return r;
        *out = object;
        return 0;
    }

    MMS::IField* field = item->getField();
    if (field == nullptr)
        return 0x80000005;
    bool readOnly = false;
    switch (item->getAccessMode()) {
    case kAccessAll: readOnly = false; break;
    case kAccessWriterOnly: readOnly = caller != item->getWriterTask(); break;
    default: return 0x80000005;
    }
    DeviceControl::IUnitLinks* framework = unit ? unit->getLinkFramework() : nullptr;
    ReadonlyFacade* facade =
        readOnly ? new (std::nothrow) ReadonlyFacade(field, clientTask, framework, unitName, unitLength, memoryName)
                 : new (std::nothrow) ReadwriteFacade(field, clientTask, framework, unitName, unitLength, memoryName);
    if (facade == nullptr)
        return 0x80000003;
    if (registerFlags && facade->registerEventFlags(taskMask, mode, false) & 0x80000000u) {
        delete facade;
        *out = nullptr;
        return 0x80000008;
    }
    const uint32_t r = item->addRef();
    if (r != 0) {
        delete facade;
        return r;
    }
    *out = static_cast<IFacade*>(facade);
    return 0;
}

uint32_t Broker::releaseCore(void** pointer, int kind, const char* path)
{
    if (path == nullptr || pointer == nullptr || *pointer == nullptr)
        return 0x80000002;
    if (root_ == nullptr)
        return 0x80000005;
    BaseMmsItem* item = root_->findItem(path, 0);
    if (item == nullptr)
        return 0x80000006;
    uint16_t caller = 0;
    if (!taskIdOfCaller(&caller))
        return 0x80000001;
    if (kind == kFacade) {
        const int32_t mode = item->getAccessMode();
        if (mode != kAccessAll && mode != kAccessWriterOnly)
            return 0x80000005;
        delete static_cast<IFacade*>(*pointer);
    }
    *pointer = nullptr;
    item->release();
    if (item->getState() == kStateWithdrawing && item->getRefCount() == 0 && notifier_)
        notifier_->notify(item->getOwnerTask(), 2);
    return 0;
}

uint32_t Broker::acquireFacade(IFacade** facade, const char* path, uint8_t registerFlags, uint32_t taskMask,
                               uint32_t mode, uint32_t clientTask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    void* out = nullptr;
    const uint32_t r = acquireCore(facade ? &out : nullptr, kFacade, path, registerFlags, taskMask, mode, clientTask);
    if (facade)
        *facade = static_cast<IFacade*>(out);
    return r;
}

uint32_t Broker::releaseFacade(IFacade** facade, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    if (facade == nullptr)
        return 0x80000002;
    void* p = *facade;
    const uint32_t r = releaseCore(&p, kFacade, path);
    *facade = static_cast<IFacade*>(p);
    return r;
}

uint32_t Broker::acquireObject(void** object, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return acquireCore(object, kObject, path, 0, 0, 0, 0);
}

uint32_t Broker::releaseObject(void** object, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return releaseCore(object, kObject, path);
}

uint32_t Broker::acquireObjectInterface(void** object, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return acquireCore(object, kInterface, path, 0, 0, 0, 0);
}

uint32_t Broker::releaseObjectInterface(void** object, const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_)
        return 0x80000009;
    return releaseCore(object, kInterface, path);
}

uint32_t Broker::syncFacade(IFacade** facade, const char* path, uint32_t taskMask, uint32_t mode,
                            uint32_t clientTask, IFacadeNotifier* observer)
{
    if (facade == nullptr)
        return 0x80000000;
    int32_t state = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_ || getItemStateCore(&state, path) != 0)
            state = 0;
    }
    uint32_t result = 0;
    if (state == kStatePublished && *facade == nullptr) {
        if (mode > 2)
            mode = 2;
        result = acquireFacade(facade, path, mode != 0, taskMask, mode, clientTask);
        if (result != 0) {
            *facade = nullptr;
            return result;
        }
        if (observer)
            observer->attached(path, *facade);
    } else if (state == kStateWithdrawing && *facade != nullptr) {
        if (observer)
            observer->detached(path, *facade);
        result = releaseFacade(facade, path);
        if (result == 0)
            *facade = nullptr;
    }
    return result;
}

uint32_t Broker::syncFacadeSimple(IFacade** facade, const char* path, uint32_t mode, uint32_t clientTask)
{
    return syncFacade(facade, path, 0, mode, clientTask, nullptr);
}

} // namespace DeviceControl
