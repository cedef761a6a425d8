#include "MixerMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

#include "MixerMemoryDetail.h"

namespace vega {

using namespace mixer_detail;

size_t MemAreaSet::RequiredBytes(const MemAreaSizes& sizes, uint32_t buffer)
{
    if (buffer >= 7) return 0;
    size_t total = 0;
    for (uint32_t code : BufferAreas(buffer)) total += kCursorBytes + sizes[code];
    if (buffer == kFrameworkBuffer) total += kCursorBytes;  // overflow counter
    return total;
}

void MemAreaStorage::Unmap::operator()(uint8_t* p) const
{
    UnmapPointerPages(p, bytes);
}

MemAreaStorage::MemAreaStorage(const MemAreaSizes& sizes)
{
    set.sizes = sizes;
    for (uint32_t b = 0; b < 7; ++b) {
        const size_t bytes = MemAreaSet::RequiredBytes(sizes, b);
        if (bytes != 0) {
            uint8_t* data = static_cast<uint8_t*>(MapPointerPages(bytes));
            if (!data) throw std::bad_alloc();
            storage[b] = std::unique_ptr<uint8_t[], Unmap>(data, Unmap{bytes});
        }
        set.buffers[b] = {storage[b].get(), bytes};
    }
}

CElement* CMemAPIFactory::CreateElement(const ElementDescView& desc, CMixerMemory* memory, uint32_t elementId,
                                        TElementSuite* suite, CMixerMemory*)
{
    return new CElement(desc, memory, elementId, suite);
}

IMemLibrary* CMemAPIFactory::CreateLibrary(CMixerMemory*, uint32_t, IMemLibrary*)
{
    return nullptr;
}

IMemCollection* CMemAPIFactory::CreateCollection(CMixerMemory*)
{
    return nullptr;
}

TLock* CMemAPIFactory::CreateLock()
{
    return new TLockNone(0);
}

CMixerMemory::CMixerMemory(uint32_t tag, const MemRevisionSettings& revision) : revision_(&revision), tag_(tag) {}

CMixerMemory::~CMixerMemory()
{
    for (auto& attachment : attachments_) attachment.reset();
    DestroyObjects();
}

void CMixerMemory::DestroyObjects()
{
    fixedValues_.clear();
    if (TElementSuite* main = GetMainSuite(); main && main->block) main->block->notify = 0;
    callbackStacks_.clear();
    callbackNodes_.reset();
    for (uint32_t i = 0; i < collectionCount_; ++i) delete collections_[i];
    for (uint32_t i = 0; i < libraryCount_; ++i) delete libraries_[i];
    collectionCount_ = libraryCount_ = 0;
    for (CElement* e : secondaryElements_) delete e;
    secondaryElements_.clear();
    for (uint32_t i = 0; i < elementCount_; ++i) delete elements_[i];
    elementCount_ = 0;
    elements_ = nullptr;
    if (ownsLock_) delete lock_;
    lock_ = nullptr;
    ownsLock_ = false;
    suites_.clear();
    active_ = 0;
    built_ = false;
}

int32_t CMixerMemory::Fail(int32_t code, std::string text)
{
    initError_ = std::move(text);
    std::fprintf(stderr, "console memory: %s\n", initError_.c_str());
    DestroyObjects();
    active_ = 0;
    initialising_ = 0;
    return code;
}

const CMixerMemory::AreaSlot* CMixerMemory::Slot(uint32_t area) const
{
    if ((area & ~kAreaCodeMask) != 0) return nullptr;
    const AreaSlot& slot = slots_[AreaIndex(area)];
    return slot.data ? &slot : nullptr;
}

CMixerMemory::AreaSlot* CMixerMemory::Slot(uint32_t area)
{
    return const_cast<AreaSlot*>(static_cast<const CMixerMemory*>(this)->Slot(area));
}

uint32_t CMixerMemory::Cursor(const AreaSlot& slot) const
{
    uint32_t v;
    std::memcpy(&v, slot.cursor, 4);
    return v;
}

void CMixerMemory::SetCursor(AreaSlot& slot, uint32_t value)
{
    std::memcpy(slot.cursor, &value, 4);
}

void CMixerMemory::AddOverflow(uint32_t bytes)
{
    if (!overflowCounter_) return;
    uint32_t v;
    std::memcpy(&v, overflowCounter_, 4);
    v += bytes;
    std::memcpy(overflowCounter_, &v, 4);
}

bool CMixerMemory::MapAreas(const MemAreaSet& buffers, bool resetStores)
{
    slots_ = {};
    for (uint32_t b = 0; b < 7; ++b) {
        const MemAreaSet::Buffer& buf = buffers.buffers[b];
        size_t need = MemAreaSet::RequiredBytes(buffers.sizes, b);
        if (!buf.data || buf.bytes < need) {
            initError_ = "buffer " + std::to_string(b) + " holds " + std::to_string(buf.bytes) + " bytes, its areas need " +
                         std::to_string(need);
            return false;
        }
        uint8_t* p = buf.data;
        for (uint32_t code : BufferAreas(b)) {
            AreaSlot& slot = slots_[AreaIndex(code)];
            slot.cursor = p;
            slot.data = p + kCursorBytes;
            slot.size = buffers.sizes[code];
            p += kCursorBytes + slot.size;
        }
        if (b == kFrameworkBuffer) overflowCounter_ = p;
    }
    size_t own = 0;
    for (uint32_t code : kOwnAreas) own += kCursorBytes + buffers.sizes[code];
    if (ownAreas_.size() != own) ownAreas_.assign(own, 0);
    uint8_t* p = ownAreas_.data();
    for (uint32_t code : kOwnAreas) {
        AreaSlot& slot = slots_[AreaIndex(code)];
        slot.cursor = p;
        slot.data = p + kCursorBytes;
        slot.size = buffers.sizes[code];
        p += kCursorBytes + slot.size;
    }
    for (uint32_t i = 0; i < kAreaSlots; ++i) {
        AreaSlot& slot = slots_[i];
        if (!slot.cursor) continue;
        uint32_t code = i << 27;
        if (code == kAreaOrder2) continue;
        if (!resetStores && (code == kAreaSceneStore || code == kAreaLibraryStore)) continue;
        SetCursor(slot, 0);
    }
    uint32_t zero = 0;
    std::memcpy(overflowCounter_, &zero, 4);
    overflowed_ = false;
    return true;
}

void* CMixerMemory::AllocateInArea(uint32_t count, uint32_t unitBytes, uint32_t area, uint32_t* used)
{
    if (used) *used = 0;
    AreaSlot* slot = Slot(area);
    if (!slot || (unitBytes != 1 && unitBytes != 2 && unitBytes != 4)) return nullptr;
    const uint32_t start = Cursor(*slot);
    uint64_t cursor = start;
    if (unitBytes == 2) cursor = (cursor + 1) & ~uint64_t(1);
    if (unitBytes == 4) cursor = (cursor + 3) & ~uint64_t(3);
    const uint64_t bytes = uint64_t(count) * unitBytes;
    // The area's last byte is never handed out.
    if (cursor + bytes < slot->size) {
        SetCursor(*slot, uint32_t(cursor + bytes));
        if (used) *used = uint32_t(cursor + bytes - start);
        return slot->data + cursor;
    }
    if (cursor <= slot->size) SetCursor(*slot, uint32_t(cursor));
    if (used) *used = uint32_t(Cursor(*slot) - start);
    AddOverflow(uint32_t(bytes));
    if (!overflowed_) firstOverflowArea_ = area;
    overflowed_ = true;
    return nullptr;
}

void** CMixerMemory::AllocatePointers(uint32_t count, uint32_t area)
{
    AreaSlot* slot = Slot(area);
    if (!slot || count == 0) return nullptr;
    uint64_t cursor = Cursor(*slot);
    const uintptr_t address = reinterpret_cast<uintptr_t>(slot->data) + cursor;
    cursor += (alignof(void*) - address % alignof(void*)) % alignof(void*);
    const uint64_t bytes = uint64_t(count) * sizeof(void*);
    if (cursor + bytes < slot->size) {
        SetCursor(*slot, uint32_t(cursor + bytes));
        void** table = reinterpret_cast<void**>(slot->data + cursor);
        for (uint32_t i = 0; i < count; ++i) table[i] = nullptr;
        return table;
    }
    AddOverflow(uint32_t(bytes));
    if (!overflowed_) firstOverflowArea_ = area;
    overflowed_ = true;
    return nullptr;
}

void CMixerMemory::AlignArea(uint32_t area, uint32_t pattern)
{
    AreaSlot* slot = Slot(area);
    if (!slot || pattern == 0) return;
    uint32_t cursor = Cursor(*slot);
    while ((cursor & 3) != (pattern & 3)) ++cursor;
    SetCursor(*slot, cursor);
}

uint32_t CMixerMemory::ReleaseInArea(void*)
{
    return 0;
}

uint32_t CMixerMemory::GetAreaUsed(uint32_t area) const
{
    if (area == kAreaOverflowCounter) {
        if (!overflowCounter_) return 0;
        uint32_t v;
        std::memcpy(&v, overflowCounter_, 4);
        return v;
    }
    const AreaSlot* slot = Slot(area);
    return slot ? Cursor(*slot) : 0;
}

uint8_t* CMixerMemory::GetAreaData(uint32_t area) const
{
    const AreaSlot* slot = Slot(area);
    return slot ? slot->data : nullptr;
}

uint32_t CMixerMemory::GetAreaSize(uint32_t area) const
{
    const AreaSlot* slot = Slot(area);
    return slot ? slot->size : 0;
}

CStackedCallback* CMixerMemory::GetCallbackStack(uint32_t event) const
{
    return event < callbackStacks_.size() ? callbackStacks_[event].get() : nullptr;
}

bool CMixerMemory::AddCallbackToAll(uint32_t planes, MemCallback callback)
{
    bool all = !callbackStacks_.empty();
    for (auto& stack : callbackStacks_) all = stack->Add(planes, callback) && all;
    return all;
}

uint32_t CMixerMemory::AddFixedValue(uint32_t elementId, uint32_t parameter, uint32_t channel, int32_t value)
{
    fixedValues_.push_back({elementId, channel, parameter, value});
    return uint32_t(fixedValues_.size());
}

void CMixerMemory::ApplyFixedValues(uint32_t planes)
{
    for (const FixedValue& f : fixedValues_)
        if (CElement* e = GetElement(f.elementId)) e->SetValue(f.channel, f.parameter, f.value, planes, 0);
}

int32_t CMixerMemory::InitShared(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                                 ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared)
{
    if (!shared) return kMemInitNoSharedMemory;
    return Build(table, buffers, contextCount, selector, factory, shared);
}

int32_t CMixerMemory::Init(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                           ContextSelector selector, CMemAPIFactory* factory)
{
    return Build(table, buffers, contextCount, selector, factory, nullptr);
}

int32_t CMixerMemory::AccumulateChangedPlanes(MemEventRecord* event)
{
    if (event && event->element) event->element->GetContextBlock()->accumulatedPlanes |= event->value;
    return 0;
}

int32_t CMixerMemory::Build(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                            ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared)
{
    if (built_) DestroyObjects();
    initialising_ = 1;
    active_ = 0;
    initError_.clear();

    CMemAPIFactory temporary;
    CMemAPIFactory& make = factory ? *factory : temporary;
    areas_ = buffers;
    model_ = table;
    if (!MapAreas(buffers, shared == nullptr)) return Fail(kMemInitBadBuffers, initError_);
    built_ = true;

    callbackNodes_ = std::make_unique<CListNodeRepository>(revision_->callbackNodeCount);
    callbackStacks_.clear();
    for (uint32_t i = 0; i < revision_->callbackStackCount; ++i)
        callbackStacks_.push_back(std::make_unique<CStackedCallback>(callbackNodes_.get()));

    contextCount_ = contextCount == 0 ? 1 : contextCount;
    contextSelector_ = selector;

    if (int32_t rc = BuildSuites(make, shared); rc != 0) return rc;

    // Libraries: one pointer per record-type row of all libraries, as the table sizes it.
    CLibraryDescParser libs(model_.libraryDescTable);
    if (libs.GetCount() != 0) {
        uint32_t slotsWanted = std::max(libs.GetCount(), libs.GetTotalRecordTypes());
        libraries_ = reinterpret_cast<IMemLibrary**>(AllocatePointers(slotsWanted, kAreaLibraryTable));
        if (!libraries_) return Fail(kMemInitAreaOverflow, "library table does not fit its area");
        for (uint32_t i = 0; i < libs.GetCount(); ++i) {
            IMemLibrary* other = shared ? shared->GetLibrary(i) : nullptr;
            IMemLibrary* lib = make.CreateLibrary(this, i, other);
            if (!lib) return Fail(kMemInitObjectMissing, "no library object for library " + std::to_string(i));
            libraries_[libraryCount_++] = lib;
            if (other)
                lib->InitLibraryShared(this, libs.GetEntry(i), uint16_t(i), other);
            else
                lib->InitLibrary(this, libs.GetEntry(i), uint16_t(i));
        }
    }

    CCollectionDescParser cols(model_.collectionDescTable);
    if (cols.GetCount() != 0) {
        collections_ = reinterpret_cast<IMemCollection**>(AllocatePointers(cols.GetCount(), kAreaCollectionTable));
        if (!collections_) return Fail(kMemInitAreaOverflow, "collection table does not fit its area");
        for (uint32_t i = 0; i < cols.GetCount(); ++i) {
            IMemCollection* col = make.CreateCollection(this);
            if (!col) return Fail(kMemInitObjectMissing, "no collection object for collection " + std::to_string(i));
            collections_[collectionCount_++] = col;
            col->Init(this, cols.GetEntry(i), uint16_t(i));
        }
    }

    ApplyFixedValues(0);
    if (extras_.initGlobalPaste) extras_.initGlobalPaste(*this);

    TElementSuite* main = GetMainSuite();
    uint8_t* current = GetAreaData(kAreaCurrent);
    if (main && main->block) {
        main->block->homeData = current;
        for (ElementContext& c : main->block->contexts) c.data = current;
        main->block->relatedPlaneMask = int32_t(revision_->relatedPlaneMask);
    }
    if (collectionCount_ != 0) collections_[0]->SetRecallExcludedPlanes(revision_->recallExcludedPlanes);

    if (extras_.runInitialProcs) extras_.runInitialProcs(*this);

    for (uint32_t i = 0; i < libraryCount_; ++i) {
        uint32_t last = libraries_[i]->GetLastEntry();
        for (uint32_t e = 0; e <= last; ++e) libraries_[i]->RecheckHasData(e);
    }
    for (uint32_t i = 0; i < elementCount_; ++i) elements_[i]->MarkAllIfKept(revision_->planesMarkedAfterInit);

    if (extras_.bindPatchers) extras_.bindPatchers(*this);
    RebindSuites();

    if (shared && shared->lock_) {
        lock_ = shared->lock_;
        ownsLock_ = false;
    } else {
        lock_ = make.CreateLock();
        ownsLock_ = true;
    }
    if (main && main->block) {
        main->block->lock = lock_;
        for (ElementContext& c : main->block->contexts) {
            c.editMarkSuppressed = 0;
            c.procsEnabled = 1;
        }
        main->block->notify = 1;
    }
    active_ = 1;
    initialising_ = 0;

    if (CStackedCallback* stack = GetCallbackStack(revision_->valueChangedEvent))
        stack->Add(revision_->allPlanes, &CMixerMemory::AccumulateChangedPlanes);

    if (overflowed_ || GetAreaUsed(kAreaOverflowCounter) != 0)
        return Fail(kMemInitAreaOverflow, "area " + AreaName(firstOverflowArea_) + " is too small: " +
                                              std::to_string(GetAreaUsed(kAreaOverflowCounter)) +
                                              " bytes did not fit");
    return 0;
}

int32_t CMixerMemory::BuildSuites(CMemAPIFactory& make, CMixerMemory* shared)
{
    suites_.clear();
    const ElementSuiteDesc* rows = model_.elementSuiteTable;
    uint32_t rowCount = 0;
    while (rows && rows[rowCount].name) ++rowCount;
    if (rowCount == 0) return 0;

    uint32_t mainRow = rowCount;
    for (uint32_t i = 0; i < rowCount; ++i)
        if (rows[i].kind == 0) {
            mainRow = i;
            break;
        }
    if (mainRow == rowCount) return Fail(kMemInitBadTable, "the element suite table has no main suite");

    CElementDescParser parser(model_.elementDescTable);
    const uint32_t count = parser.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        ElementDescView v = parser.GetView(i);
        for (uint32_t p = 0; p < v.head.paramCount; ++p)
            if (v.Param(p).infoRow >= model_.paramInfoCount)
                return Fail(kMemInitBadTable, "element " + std::to_string(i) + " parameter " + std::to_string(p) +
                                                  " names a missing parameter row");
    }

    auto makeSuite = [&](uint32_t row) {
        auto suite = std::make_unique<TElementSuite>();
        suite->desc = &rows[row];
        suite->block = std::make_unique<ElementContextBlock>(contextCount_);
        return suite;
    };

    suites_.push_back(makeSuite(mainRow));
    TElementSuite* main = suites_.back().get();
    if (count != 0) {
        main->elements = reinterpret_cast<CElement**>(AllocatePointers(count, kAreaElementTable));
        if (!main->elements) return Fail(kMemInitAreaOverflow, "element table does not fit its area");
    }
    elements_ = main->elements;
    for (uint32_t id = 0; id < count; ++id) {
        CElement* e = make.CreateElement(parser.GetView(id), this, id, main, shared);
        if (!e) return Fail(kMemInitObjectMissing, "no element object for element " + std::to_string(id));
        elements_[elementCount_++] = e;
        if (!e->IsBuilt())
            return Fail(kMemInitAreaOverflow, "element " + std::to_string(id) + " does not fit area " +
                                                  AreaName(firstOverflowArea_));
        main->ownIds.push_back(uint16_t(id));
    }
    main->ownCount = elementCount_;

    for (uint32_t row = 0; row < rowCount; ++row) {
        if (row == mainRow) continue;
        suites_.push_back(makeSuite(row));
        TElementSuite* suite = suites_.back().get();
        if (count == 0) continue;
        suite->elements = reinterpret_cast<CElement**>(AllocatePointers(count, kAreaElementTable));
        if (!suite->elements) return Fail(kMemInitAreaOverflow, "element table does not fit its area");
        for (uint32_t id = 0; id < count; ++id) {
            ElementDescView v = parser.GetView(id);
            if ((v.Planes() & suite->desc->planeMask) == 0) {
                suite->elements[id] = elements_[id];
                continue;
            }
            CElement* e = make.CreateElement(v, this, id, suite, shared);
            if (!e) return Fail(kMemInitObjectMissing, "no element object for element " + std::to_string(id));
            secondaryElements_.push_back(e);
            suite->elements[id] = e;
            if (!e->IsBuilt())
                return Fail(kMemInitAreaOverflow, "element " + std::to_string(id) + " of a secondary suite does not fit");
            suite->ownIds.push_back(uint16_t(id));
        }
        suite->ownCount = uint32_t(suite->ownIds.size());
    }
    return 0;
}

void CMixerMemory::RebindSuites()
{
    uint8_t* current = GetAreaData(kAreaCurrent);
    for (size_t s = 1; s < suites_.size(); ++s) {
        TElementSuite* suite = suites_[s].get();
        MemLockGuard guard(lock_);
        for (uint16_t id : suite->ownIds) {
            CElement* mine = suite->elements[id];
            CElement* main = elements_[id];
            if (suite->desc->kind != 3) main->CopyValueBlock(mine);
            main->MergeChanges(mine, suite->desc->planeMask, false, true);
        }
        if (suite->block) {
            suite->block->homeData = current;
            for (ElementContext& c : suite->block->contexts) {
                c.data = current;
                c.editMarkSuppressed = 1;
                c.procsEnabled = 1;
            }
            suite->block->notify = 0;
        }
    }
}

void CMixerMemory::ResetLibraries()
{
    for (uint32_t i = 0; i < libraryCount_; ++i) {
        libraries_[i]->ClearUserEntries();
        libraries_[i]->ResetHasData();
    }
}

void CMixerMemory::ClearAll(bool resetLibraries)
{
    if (!built_) return;
    for (uint32_t code : kClearedAreas)
        if (AreaSlot* slot = Slot(code)) std::memset(slot->data, 0, slot->size);
    // The change words are kept beside their copies, some of which were just emptied.
    for (uint32_t i = 0; i < elementCount_; ++i) elements_[i]->ReloadPlaneWords();
    for (CElement* e : secondaryElements_) e->ReloadPlaneWords();

    for (uint32_t i = libraryCount_; i-- > 0;) libraries_[i]->InitOrderTable();
    if (resetLibraries) ResetLibraries();

    TElementSuite* main = GetMainSuite();
    active_ = 0;
    if (main && main->block) {
        main->block->notify = 0;
        for (ElementContext& c : main->block->contexts) c.procsEnabled = 0;
    }
    initialising_ = 1;

    for (uint32_t i = elementCount_; i-- > 0;) {
        CElement* e = elements_[i];
        if (!e->HasStorage()) continue;
        const bool plain = typeid(*e) == typeid(CElement);
        for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
            if (plain && e->FillStaticDefault(p)) continue;
            for (uint32_t c = 0; c < e->GetChannelCount(); ++c) e->SetValue(c, p, e->GetStaticDefault(p), 0, 0);
        }
    }
    ApplyFixedValues(0);
    for (uint32_t i = elementCount_; i-- > 0;) elements_[i]->SetAllSafe(false);

    CCollectionDescParser cols(model_.collectionDescTable);
    for (uint32_t i = 0; i < collectionCount_; ++i)
        if (cols.GetEntry(i)->loadInitialOnClear) collections_[i]->LoadInitialData(0, 0x8000, 0);
    CLibraryDescParser libs(model_.libraryDescTable);
    for (uint32_t i = 0; i < libraryCount_; ++i) {
        const LibraryDescHead* head = libs.GetEntry(i);
        if (head->recordTypeCount != 0 && libs.GetRecordTypes(i)->loadInitialOnClear)
            libraries_[i]->LoadInitialData(0, 0x8000, 3);
    }

    if (CElement* status = GetElement(revision_->statusElement)) {
        MemLockGuard guard(lock_);
        for (uint32_t ch : {0u, 1u, 2u, 10u})
            if (ch < status->GetChannelCount() && revision_->statusResetParam < status->GetParamCount())
                status->SetValueCore(ch, revision_->statusResetParam, 0, revision_->allPlanes, true, 0, true);
    }

    if (extras_.runFactoryProcs) extras_.runFactoryProcs(*this);
    if (extras_.runInitialProcs) extras_.runInitialProcs(*this);

    initialising_ = 0;
    if (main && main->block) {
        for (ElementContext& c : main->block->contexts) c.procsEnabled = 1;
        main->block->notify = 1;
    }
    active_ = 1;
    if (extras_.bindPatchers) extras_.bindPatchers(*this);
    RebindSuites();
}

}  // namespace vega
