#include "CollectionBuilder.h"

#include <cstdio>
#include <cstring>

#include "ModelAccess.h"
#include "olib_OVariant.h"

#include "ModelResults.h"

namespace ModelFramework {

namespace {

constexpr uint32_t kPlain = 0, kPlainOfTwin = 1, kPreviewOfTwin = 2, kNumberedTwin = 3;
constexpr uint32_t kClientTwinBit = 0x10000;

} // namespace

ModelCoreCollectionBuilder::ModelCoreCollectionBuilder(uint16_t taskId, const UI::IModelDefineInterface* define,
                                                       uint32_t side, ModelCore::IdleCallback idle)
    : taskId_(taskId), define_(define), side_(side), idle_(idle)
{
}

uint32_t ModelCoreCollectionBuilder::key(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind, uint32_t variant)
{
    uint32_t id = 0;
    encodeRootId(&id, unitType, variant, unitNumber, rootKind, kNoCard, kNoCard);
    return id;
}

std::vector<ModelCoreCollectionBuilder::Row> ModelCoreCollectionBuilder::rows() const
{
    std::vector<Row> out;
    if (!define_)
        return out;
    for (uint32_t engine = 0; engine < define_->getEngineCount(); ++engine)
        for (uint32_t i = 0; i < define_->getEngineRootCount(); ++i)
            if (const UI::RootDefinition* d = define_->getEngineRoot(i))
                out.push_back({d, d->instanceNo});
    const uint32_t tarnUnits = uint32_t(define_->getTarnGroupCount()) * define_->getTarnUnitsPerGroup();
    for (uint32_t unit = 0; unit < tarnUnits; ++unit)
        for (uint32_t i = 0; i < define_->getTarnRootCount(); ++i)
            if (const UI::RootDefinition* d = define_->getTarnRoot(i))
                out.push_back({d, unit});
    for (uint32_t i = 0; i < define_->getConsoleRootCount(); ++i)
        if (const UI::RootDefinition* d = define_->getConsoleRoot(i))
            out.push_back({d, 0});
    for (uint32_t unit = 0; unit < define_->getCsioUnitCount(); ++unit)
        for (uint32_t i = 0; i < define_->getCsioRootCount(); ++i)
            if (const UI::RootDefinition* d = define_->getCsioRoot(i))
                out.push_back({d, unit});
    return out;
}

uint32_t ModelCoreCollectionBuilder::formatRootItemPath(std::string* out, uint32_t unitType, uint32_t unitNumber,
                                                        uint32_t rootKind, uint32_t variant) const
{
    if (!define_ || !out)
        return kFailed;
    const char* name = define_->getRootItemName(rootKind);
    if (!name)
        return kFailed;
    if (name[0] == '\0')
        return 1;
    const char* prefix = variant == kPreviewOfTwin ? "Preview" : "";
    const uint32_t perGroup = define_->getTarnUnitsPerGroup() ? define_->getTarnUnitsPerGroup() : 12;
    char text[64];
    switch (unitType) {
    case 0:
        std::snprintf(text, sizeof text, "%s%s", prefix, name);
        break;
    case 1:
        std::snprintf(text, sizeof text, "Engine%02u/%s%s", unitNumber, prefix, name);
        break;
    case 2:
        std::snprintf(text, sizeof text, "TARN%u%02u/%s%s", unitNumber / perGroup, unitNumber % perGroup, prefix,
                      name);
        break;
    case 3:
        std::snprintf(text, sizeof text, "CSIO%02u/%s%s", unitNumber, prefix, name);
        break;
    default:
        return kBadUnit;
    }
    *out = std::string(text, strnlen(text, 47));
    return 0;
}

uint32_t ModelCoreCollectionBuilder::acquire(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind,
                                             uint32_t variant, bool registerClient, uint32_t eventBits,
                                             uint32_t clientId)
{
    if (unitType >= 5 || rootKind >= UI::kRootKindCount)
        return 0;
    const uint32_t id = key(unitType, unitNumber, rootKind, variant);
    if (facades_.count(id))
        return 0;
    std::string path;
    const uint32_t r = formatRootItemPath(&path, unitType, unitNumber, rootKind, variant);
    if (r == 1)
        return 0;
    if (failed(r))
        return r;
    IFacadeRegistry* registry = facadeRegistry();
    if (!registry)
        return 0;
    IFacadeLink* facade = nullptr;
    const uint32_t acquired = registry->acquireFacade(&facade, path.c_str(), registerClient, eventBits, 2, clientId);
    if (failed(acquired))
        return acquired;
    if (facade)
        facades_[id] = facade;
    return 0;
}

uint32_t ModelCoreCollectionBuilder::makeWrapper(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind,
                                                 uint32_t variant)
{
    if (unitType >= 5 || rootKind >= UI::kRootKindCount)
        return kFailed;
    const uint32_t id = key(unitType, unitNumber, rootKind, variant);
    const auto facade = facades_.find(id);
    if (facade != facades_.end() && !accesses_.count(id))
        accesses_[id] = std::make_unique<MMSFacadeWrapper>(facade->second);
    return 0;
}

IFacadeLink* ModelCoreCollectionBuilder::publish(IFacadeLink* facade, uint32_t unitType, uint32_t unitNumber,
                                                 uint32_t rootKind)
{
    const uint32_t id = key(unitType, unitNumber, rootKind, kPlain);
    IFacadeLink* previous = facades_.count(id) ? facades_[id] : nullptr;
    facades_[id] = facade;
    auto access = accesses_.find(id);
    if (access != accesses_.end())
        access->second->setFacade(facade);
    else
        accesses_[id] = std::make_unique<MMSFacadeWrapper>(facade);
    return previous;
}

uint32_t ModelCoreCollectionBuilder::build(bool registerClient)
{
    if (!define_)
        return kFailed;
    const std::vector<Row> all = rows();
    for (const Row& row : all) {
        const UI::RootDefinition& d = *row.definition;
        const uint32_t eventBits = d.unitType == 1 ? 2 : 0;
        uint32_t r = 0;
        if (d.hasPreviewTwin) {
            const uint32_t client = taskId_ | kClientTwinBit;
            r = acquire(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlainOfTwin, registerClient, eventBits,
                        client);
            if (!failed(r))
                r = makeWrapper(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlainOfTwin);
            if (!failed(r))
                r = acquire(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPreviewOfTwin, registerClient,
                            eventBits, client);
            if (!failed(r))
                r = makeWrapper(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPreviewOfTwin);
        } else if (d.hasNumberedTwins) {
            const uint32_t client = taskId_ | kClientTwinBit;
            for (uint32_t unit = 0; unit < 2 && !failed(r); ++unit) {
                r = acquire(d.unitType, unit, uint32_t(d.rootKind), kNumberedTwin, registerClient, eventBits, client);
                if (!failed(r))
                    r = makeWrapper(d.unitType, unit, uint32_t(d.rootKind), kNumberedTwin);
            }
        } else {
            r = acquire(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlain, registerClient, eventBits, taskId_);
            if (!failed(r))
                r = makeWrapper(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlain);
        }
        if (failed(r))
            return r;
    }

    // The plain root ids of twins serve the plain memory (unit 1 for
    // numbered twins: the console reads the second engine's networks there).
    for (const Row& row : all) {
        const UI::RootDefinition& d = *row.definition;
        if (d.hasPreviewTwin) {
            const auto f = facades_.find(key(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlainOfTwin));
            if (f != facades_.end())
                publish(f->second, d.unitType, row.unitNumber, uint32_t(d.rootKind));
        } else if (d.hasNumberedTwins && d.unitType == 1) {
            const auto f = facades_.find(key(d.unitType, 1, uint32_t(d.rootKind), kNumberedTwin));
            if (f != facades_.end())
                publish(f->second, d.unitType, 0, uint32_t(d.rootKind));
        }
    }

    // A second build makes new cores and a new collection; the earlier ones
    // go (nothing holds them once the current-memory view is made anew).
    entries_.clear();
    collection_.reset();
    entries_.resize(all.size());
    size_t position = 0;
    for (const Row& row : all) {
        const UI::RootDefinition& d = *row.definition;
        Entry& entry = entries_[position];
        if (side_ && (d.sideMask & side_)) {
            const auto access = accesses_.find(key(d.unitType, row.unitNumber, uint32_t(d.rootKind), kPlain));
            if (access == accesses_.end())
                continue;
            std::string name;
            if (failed(formatRootEntryName(&name, d.unitType, row.unitNumber,
                                           define_->getRootEntryName(uint32_t(d.rootKind)), kNoCard, kNoCard)))
                continue;
            entry.access = access->second.get();
            entry.core = std::make_unique<ModelCore>(access->second.get(), d.coreFlag, name.c_str() + 1, side_ == 2,
                                                     idle_);
            entry.unitType = d.unitType;
            entry.unitNumber = uint8_t(row.unitNumber);
            entry.rootKind = uint32_t(d.rootKind);
        }
        ++position;
    }
    entries_.resize(position);
    collection_ = std::make_unique<ModelCoreCollection>(define_);
    for (Entry& entry : entries_)
        if (entry.core)
            collection_->addCore(entry.core.get(), entry.unitType, entry.unitNumber, entry.rootKind);
    return 0;
}

IModelAccess* ModelCoreCollectionBuilder::getModelAccess(uint32_t unitType, uint32_t unitNumber,
                                                         uint32_t rootKind) const
{
    if (unitType >= 5 || rootKind >= UI::kRootKindCount)
        return nullptr;
    const auto it = accesses_.find(key(unitType, unitNumber, rootKind, kPlain));
    return it == accesses_.end() ? nullptr : it->second.get();
}

IModelAccess* ModelCoreCollectionBuilder::getEntry(uint32_t position, uint32_t* unitType, uint32_t* unitNumber,
                                                   uint32_t* rootKind) const
{
    if (position >= entries_.size() || entries_[position].rootKind >= UI::kRootKindCount)
        return nullptr;
    const Entry& e = entries_[position];
    if (unitType)
        *unitType = e.unitType;
    if (unitNumber)
        *unitNumber = e.unitNumber;
    if (rootKind)
        *rootKind = e.rootKind;
    return e.access;
}

ModelCore* ModelCoreCollectionBuilder::findCore(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind) const
{
    if (unitType >= 5 || rootKind >= UI::kRootKindCount)
        return nullptr;
    for (const Entry& e : entries_)
        if (e.core && e.unitType == unitType && e.unitNumber == unitNumber && e.rootKind == rootKind)
            return e.core.get();
    return nullptr;
}

uint32_t ModelCoreCollectionBuilder::notifyAll(bool onlyUnflagged)
{
    for (Entry& e : entries_)
        if (e.core)
            e.core->notifyChanges(onlyUnflagged);
    return 0;
}

uint32_t ModelCoreCollectionBuilder::drainAll()
{
    for (Entry& e : entries_)
        if (e.core)
            e.core->drainChanges();
    return 0;
}

uint32_t ModelCoreCollectionBuilder::beginUpdateAll()
{
    uint32_t result = 0;
    for (auto& [id, facade] : facades_)
        if (facade)
            result |= facade->beginUpdate();
    return result;
}

uint32_t ModelCoreCollectionBuilder::endUpdateAll()
{
    uint32_t result = 0;
    for (auto& [id, facade] : facades_)
        if (facade)
            result |= facade->endUpdate();
    return result;
}

uint32_t ModelCoreCollectionBuilder::getSceneEditFlag(uint8_t* flag) const
{
    if (!flag)
        return kFailed;
    *flag = 0;
    IModelAccess* setup = getModelAccess(1, 0, 7);
    if (!setup)
        return 0;
    const char* path = "Scene/Current/EditFlag";
    const uint32_t indices[5] = {};
    OVariant value;
    if (!failed(setup->getPrm(&value, 0, nullptr, path, 23, indices, 3, false)))
        *flag = uint8_t(value.getInteger());
    return 0;
}

uint32_t ModelCoreCollectionBuilder::getRootChanges(std::vector<RootChange>* list) const
{
    if (!list)
        return kFailed;
    list->clear();
    for (const Row& row : rows()) {
        const UI::RootDefinition& d = *row.definition;
        if (!(d.sideMask & side_))
            continue;
        IModelAccess* access = getModelAccess(d.unitType, row.unitNumber, uint32_t(d.rootKind));
        ModelCore* core = findCore(d.unitType, row.unitNumber, uint32_t(d.rootKind));
        if (!access || !core)
            continue;
        uint32_t fieldRoots = 0, coreRoots = 0;
        if (failed(access->getRootNum(&fieldRoots)) || failed(core->getRootCount(&coreRoots)))
            continue;
        std::vector<std::string> fieldIds;
        for (uint32_t i = 0; i < fieldRoots; ++i) {
            char id[25] = {};
            if (failed(access->getRootId(id, i)))
                continue;
            fieldIds.emplace_back(id);
            bool known = false;
            for (uint32_t k = 0; k < coreRoots; ++k)
                if (const char* c = core->getRootIdAt(k); c && std::strncmp(c, id, 24) == 0)
                    known = true;
            uint32_t cardKind = kNoCard, cardIndex = kNoCard;
            parseCardText(id, &cardKind, &cardIndex);
            const RootChange add{1, d.unitType, uint8_t(row.unitNumber), d.rootKind, uint8_t(cardKind),
                                 uint8_t(cardIndex)};
            const uint32_t changed = access->getRootChangedFlag(id, true);
            if (known) {
                if (!failed(changed) && changed > 0) {
                    RootChange drop = add;
                    drop.action = 0;
                    list->push_back(drop);
                    list->push_back(add);
                }
            } else {
                list->push_back(add);
            }
        }
        for (uint32_t k = 0; k < coreRoots; ++k) {
            const char* c = core->getRootIdAt(k);
            bool present = false;
            for (const std::string& id : fieldIds)
                if (c && std::strncmp(c, id.c_str(), 24) == 0)
                    present = true;
            if (!present && c) {
                uint32_t cardKind = kNoCard, cardIndex = kNoCard;
                parseCardText(c, &cardKind, &cardIndex);
                list->push_back({0, d.unitType, uint8_t(row.unitNumber), d.rootKind, uint8_t(cardKind),
                                 uint8_t(cardIndex)});
            }
        }
    }
    return 0;
}

uint32_t ModelCoreCollectionBuilder::selectPreviewMemory(bool preview)
{
    for (const Row& row : rows()) {
        const UI::RootDefinition& d = *row.definition;
        if (!d.hasPreviewTwin)
            continue;
        const auto f =
            facades_.find(key(d.unitType, row.unitNumber, uint32_t(d.rootKind), preview ? kPreviewOfTwin : kPlainOfTwin));
        if (f != facades_.end())
            publish(f->second, d.unitType, row.unitNumber, uint32_t(d.rootKind));
    }
    return 0;
}

uint32_t ModelCoreCollectionBuilder::selectNumberedTwin(bool unitZero)
{
    for (const Row& row : rows()) {
        const UI::RootDefinition& d = *row.definition;
        if (!d.hasNumberedTwins || d.unitType != 1)
            continue;
        const auto f = facades_.find(key(d.unitType, unitZero ? 0 : 1, uint32_t(d.rootKind), kNumberedTwin));
        if (f != facades_.end())
            publish(f->second, d.unitType, 0, uint32_t(d.rootKind));
    }
    return 0;
}

uint32_t ModelCoreCollectionBuilder::release(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind,
                                             uint32_t variant)
{
    const uint32_t id = key(unitType, unitNumber, rootKind, variant);
    if (!accesses_.erase(id) && variant != kPlain)
        accesses_.erase(key(unitType, unitNumber, rootKind, kPlain));
    const auto f = facades_.find(id);
    if (f == facades_.end())
        return kFailed;
    std::string path;
    IFacadeRegistry* registry = facadeRegistry();
    if (registry && formatRootItemPath(&path, unitType, unitNumber, rootKind, variant) == 0)
        registry->releaseFacade(f->second, path.c_str());
    facades_.erase(f);
    return 0;
}

ModelCoreCollectionBuilder::~ModelCoreCollectionBuilder()
{
    collection_.reset();
    entries_.clear();
    if (define_) {
        for (const Row& row : rows()) {
            const UI::RootDefinition& d = *row.definition;
            const uint32_t kind = uint32_t(d.rootKind);
            if (d.hasPreviewTwin) {
                release(d.unitType, row.unitNumber, kind, kPlainOfTwin);
                release(d.unitType, row.unitNumber, kind, kPreviewOfTwin);
                accesses_.erase(key(d.unitType, row.unitNumber, kind, kPlain));
                facades_.erase(key(d.unitType, row.unitNumber, kind, kPlain));
            } else if (d.hasNumberedTwins) {
                release(d.unitType, 0, kind, kNumberedTwin);
                release(d.unitType, 1, kind, kNumberedTwin);
                accesses_.erase(key(d.unitType, 0, kind, kPlain));
                facades_.erase(key(d.unitType, 0, kind, kPlain));
            } else {
                release(d.unitType, row.unitNumber, kind, kPlain);
            }
        }
    }
    accesses_.clear();
    facades_.clear();
}

} // namespace ModelFramework
