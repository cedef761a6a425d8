#include "LinkFramework.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Field.h"
#include "LinkGate.h"
#include "LinkResult.h"

namespace ParameterProc {

using namespace ParameterLink;

namespace {
std::atomic<uint64_t> g_generation{1};

void copyUnit(char* out, const char* unit)
{
    std::memset(out, 0, 24);
    if (unit)
        std::strncpy(out, unit, 23);
}
} // namespace

LinkFramework::~LinkFramework()
{
    clear();
}

uint64_t LinkFramework::generation()
{
    return g_generation.load(std::memory_order_acquire);
}

void LinkFramework::changed()
{
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

bool LinkFramework::mayServeRead(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                                 uint32_t levels) const
{
    // As dispatch decides before it hands a request to a link.
    if (!fieldName || !started_)
        return false;
    std::lock_guard<std::recursive_mutex> lock(requests_);
    const Registered* r = findRegistered(localUnitName(unit), fieldName);
    if (!r || !r->tagTable)
        return false;
    bool exact = false;
    const LinkEntry* head = r->tagTable->lookup(rootId, ids, levels, &exact);
    return head && exact;
}

uint32_t LinkFramework::registerField(const char* unit, const char* fieldName, MMS::IField* field,
                                      LinkTagTable* tagTable)
{
    if (!fieldName || !field || !tagTable)
        return kLinkBadArgument;
    if (findRegistered(unit, fieldName))
        return kLinkExists;
    Registered r{};
    copyUnit(r.unit, unit);
    r.fieldName = fieldName;
    r.field = field;
    r.tagTable = tagTable;
    fields_.push_back(r);
    changed();
    return kLinkOk;
}

const LinkFramework::Registered* LinkFramework::findRegistered(const char* unit, const char* fieldName) const
{
    if (!fieldName)
        return nullptr;
    // The framework's own unit may be named or left empty, in a row, a
    // request or a registration alike.
    const char* u = unit ? unit : "";
    const bool own = !*u || (*ownUnit_ && std::strncmp(u, ownUnit_, 23) == 0);
    for (const Registered& r : fields_) {
        // Most registrations differ in their first character already.
        if (r.fieldName[0] != fieldName[0] || std::strncmp(r.fieldName, fieldName, 24) != 0)
            continue;
        if (std::strncmp(r.unit, u, 24) == 0)
            return &r;
        if (own && (!*r.unit || std::strncmp(r.unit, ownUnit_, 23) == 0))
            return &r;
    }
    return nullptr;
}

MMS::IField* LinkFramework::findField(const char* unit, const char* fieldName) const
{
    const Registered* r = findRegistered(unit, fieldName);
    return r ? r->field : nullptr;
}

const char* LinkFramework::localUnitName(const char* unit) const
{
    if (!unit || std::strncmp(unit, ownUnit_, 23) == 0)
        return nullptr;
    return unit;
}

const LinkEntry* LinkFramework::linksAt(const char* unit, const char* fieldName, const char* rootId,
                                        const uint32_t* ids, uint32_t levels) const
{
    std::lock_guard<std::recursive_mutex> lock(requests_);
    const Registered* r = findRegistered(unit, fieldName);
    bool exact = false;
    const LinkEntry* head = r && r->tagTable ? r->tagTable->lookup(rootId, ids, levels, &exact) : nullptr;
    return exact ? head : nullptr;
}

uint32_t LinkFramework::registerLink(LinkBase* link)
{
    if (isLinkFailure(link->attachFramework(this)))
        return kLinkBadArgument;
    const uint32_t rows = link->getTriggerCount();
    if (rows == 0)
        return kLinkWrongState;
    bool any = false;
    for (uint32_t i = 0; i < rows; ++i) {
        const char* unit = nullptr;
        const char* fieldName = nullptr;
        const char* rootId = nullptr;
        const uint32_t* ids = nullptr;
        uint32_t levels = 0;
        link->getTriggerUnitName(&unit, i);
        link->getTriggerFieldName(&fieldName, i);
        link->getTriggerRootId(&rootId, i);
        link->getTriggerIds(&ids, &levels, i);
        const Registered* r = findRegistered(unit, fieldName);
        if (!r || !r->tagTable || levels == 0)
            continue;
        auto* entry = new (std::nothrow) LinkEntry{link, nullptr};
        if (!entry)
            continue;
        LinkEntry* head = nullptr;
        if (isLinkFailure(r->tagTable->storeIfEmpty(rootId, ids, levels, entry, &head)) || !head) {
            delete entry;
            continue;
        }
        if (head != entry) {
            LinkEntry* last = head;
            while (last->next)
                last = last->next;
            last->next = entry;
        }
        any = true;
    }
    // The link's rows (and its row index, made at the attachment above) now
    // serve requests: what a reader learned of the links before is stale.
    if (any)
        changed();
    return any ? kLinkOk : kLinkWrongState;
}

uint32_t LinkFramework::createLinks(const char* ownUnitName)
{
    std::lock_guard<std::recursive_mutex> lock(requests_);
    const uint32_t count = getLinkCount();
    copyUnit(ownUnit_, ownUnitName);
    if (count == 0)
        return kLinkOk;
    if (linksMade_)
        return kLinkWrongState;
    linksMade_ = true;
    changed();
    links_.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        LinkBase* link = createLink(i);
        if (!link)
            return kLinkNoMemory;
        if (isLinkFailure(registerLink(link))) {
            // Its rows lie on fields this unit does not have.
            delete link;
            continue;
        }
        links_[i] = link;
    }
    return kLinkOk;
}

uint32_t LinkFramework::start()
{
    if (started_)
        return kLinkWrongState;
    started_ = 1;
    changed();
    return kLinkOk;
}

uint32_t LinkFramework::clear()
{
    std::lock_guard<std::recursive_mutex> lock(requests_);
    changed();
    // Every stored chain is freed; the links go with them even when a walk
    // could not reach every root, so that nothing is kept behind.
    for (Registered& r : fields_) {
        if (!r.tagTable)
            continue;
        const uint32_t roots = r.tagTable->rootCount();
        for (uint32_t i = 0; i < roots; ++i)
            r.tagTable->clearRoot(r.tagTable->rootName(i), [](LinkEntry* head) {
                while (head) {
                    LinkEntry* next = head->next;
                    delete head;
                    head = next;
                }
            });
    }
    for (LinkBase* link : links_)
        delete link;
    links_.clear();
    linksMade_ = false;
    return kLinkOk;
}

uint32_t LinkFramework::dispatch(IPrmCommand& command, const char* unit, const char* fieldName, const char* rootId,
                                 const uint32_t* ids, uint32_t levels)
{
    if (!fieldName)
        return kLinkBadArgument;
    if (!started_)
        return kLinkWrongState;
    std::lock_guard<std::recursive_mutex> lock(requests_);
    const char* local = localUnitName(unit);
    const Registered* r = findRegistered(local, fieldName);
    if (!r || !r->tagTable)
        return kLinkNotTaken;
    bool exact = false;
    LinkEntry* head = r->tagTable->lookup(rootId, ids, levels, &exact);
    if (!head || !exact)
        return kLinkNotTaken;
    bool taken = false;
    for (LinkEntry* e = head; e; e = e->next) {
        const uint32_t result = command.execute(e->link, e->link->localUnitName(local), fieldName, rootId, ids, levels);
        if (!isLinkFailure(result) && result != kLinkNotTaken)
            taken = true;
    }
    return taken ? kLinkOk : kLinkNotTaken;
}

uint32_t LinkFramework::setPrm(const OVariant& value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, const uint32_t* indices, uint32_t levels, const WriteArgs& args)
{
    if (gate_ && gate_->isClosed())
        return kLinkWrongState;
    SetPrmCommand command(value, indices, args);
    return dispatch(command, unit, fieldName, rootId, ids, levels);
}

uint32_t LinkFramework::getPrm(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args)
{
    GetPrmCommand command(value, indices, args);
    return dispatch(command, unit, fieldName, rootId, ids, levels);
}

namespace {
bool sameName(const char (&kept)[24], const char* name)
{
    return std::strncmp(kept, name ? name : "", 24) == 0;
}
void keepName(char (&kept)[24], const char* name)
{
    std::memset(kept, 0, 24);
    if (name)
        std::strncpy(kept, name, 24);
}
} // namespace

bool LinkFramework::routeHolds(const KeptRoute& route, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, uint32_t levels) const
{
    // Under requests_: a clear (the only place chains are freed) moves the
    // generation under the same lock before it frees anything.
    if (route.framework != this || route.generation != generation() || route.levels != levels || levels > 5)
        return false;
    if (std::memcmp(route.ids, ids, levels * sizeof(uint32_t)) != 0)
        return false;
    if (route.hasRoot != (rootId != nullptr) || (rootId && !sameName(route.rootId, rootId)))
        return false;
    if (route.hasUnit != (unit != nullptr))
        return false;
    return sameName(route.fieldName, fieldName) && sameName(route.unit, unit);
}

void LinkFramework::keepReads(KeptRoute& route, uint32_t levels)
{
    route.reads.assign(route.count, KeptRoute::Read{});
    for (uint32_t i = 0; i < route.count; ++i) {
        KeptRoute::Read& read = route.reads[i];
        if (isLinkFailure(route.found[i]) ||
            !route.links[i]->plainRowRead(route.rows[i], &read.field, &read.rootId, &read.ids)) {
            read = KeptRoute::Read{};
            continue;
        }
        if (i == 0)
            continue;
        const KeptRoute::Read& before = route.reads[i - 1];
        read.repeatsPrevious = before.field == read.field &&
                               (before.rootId && read.rootId ? std::strcmp(before.rootId, read.rootId) == 0
                                                             : before.rootId == read.rootId) &&
                               std::memcmp(before.ids, read.ids, levels * sizeof(uint32_t)) == 0;
    }
}

bool LinkFramework::findRoute(KeptRoute& route, const char* unit, const char* fieldName, const char* rootId,
                              const uint32_t* ids, uint32_t levels)
{
    route = KeptRoute{};
    if (levels > 5 || std::strlen(fieldName) >= 24 || (unit && std::strlen(unit) >= 24) ||
        (rootId && std::strlen(rootId) >= 24))
        return false;  // names compared over their whole length only
    // As dispatch walks it.
    const char* local = localUnitName(unit);
    const Registered* r = findRegistered(local, fieldName);
    if (r && r->tagTable) {
        bool exact = false;
        LinkEntry* head = r->tagTable->lookup(rootId, ids, levels, &exact);
        if (head && exact) {
            route.linked = true;
            for (LinkEntry* e = head; e; e = e->next) {
                if (route.count == KeptRoute::kMostLinks)
                    return false;
                const uint32_t i = route.count++;
                route.links[i] = e->link;
                route.found[i] = e->link->findTriggerRow(&route.rows[i], e->link->localUnitName(local), fieldName,
                                                         rootId, ids, levels);
            }
            keepReads(route, levels);
        }
    }
    route.framework = this;
    route.generation = generation();
    route.hasUnit = unit != nullptr;
    keepName(route.unit, unit);
    keepName(route.fieldName, fieldName);
    route.hasRoot = rootId != nullptr;
    keepName(route.rootId, rootId);
    route.levels = levels;
    std::memcpy(route.ids, ids, levels * sizeof(uint32_t));
    return true;
}

uint32_t LinkFramework::getPrmKept(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                                   const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args,
                                   KeptRoute& route)
{
    if (!fieldName)
        return kLinkBadArgument;
    if (!started_)
        return kLinkWrongState;
    if (!ids)
        return getPrm(value, unit, fieldName, rootId, ids, indices, levels, args);
    std::lock_guard<std::recursive_mutex> lock(requests_);
    if (!routeHolds(route, unit, fieldName, rootId, ids, levels) &&
        !findRoute(route, unit, fieldName, rootId, ids, levels))
        return getPrm(value, unit, fieldName, rootId, ids, indices, levels, args);
    if (!route.linked)
        return kLinkNotTaken;
    // Each link of the chain as LinkBase::dispatchGet hands it the request.
    // A link whose read is a plain read of its row is read here instead,
    // through the element the memory keeps for it (the same field, holds
    // and answer); a link that reads what the link before it has just read
    // takes that answer. Only for reads that neither take the writer byte
    // nor clear a change flag, which leave the memory as it was.
    const bool plain = !args.writerByte && !args.clear && route.reads.size() == route.count;
    bool taken = false;
    bool lastRead = false;  // the link before read its row here
    uint32_t lastResult = 0;
    for (uint32_t i = 0; i < route.count; ++i) {
        uint32_t result = route.found[i];
        bool read = false;
        if (!indices && levels > 0) {
            result = kLinkBadArgument;
        } else if (!isLinkFailure(result)) {
            KeptRoute::Read* kept = plain && route.reads[i].field ? &route.reads[i] : nullptr;
            if (!kept)
                result = route.links[i]->onGetTrigger(value, route.rows[i], indices, levels, args);
            else if (kept->repeatsPrevious && lastRead)
                result = lastResult;
            else
                result = kept->field->getPrmByIdKept(value, kept->rootId, kept->ids, indices, levels, kept->element,
                                                     args.taskId);
            read = kept != nullptr;
        }
        lastRead = read;
        lastResult = result;
        if (!isLinkFailure(result) && result != kLinkNotTaken)
            taken = true;
    }
    return taken ? kLinkOk : kLinkNotTaken;
}

uint32_t LinkFramework::getPrmMin(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                                  const uint32_t* ids, uint32_t levels)
{
    MinMaxPrmCommand command(value, 0);
    return dispatch(command, unit, fieldName, rootId, ids, levels);
}

uint32_t LinkFramework::getPrmMax(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                                  const uint32_t* ids, uint32_t levels)
{
    MinMaxPrmCommand command(value, 1);
    return dispatch(command, unit, fieldName, rootId, ids, levels);
}

} // namespace ParameterProc
