// The JN8S mixer memory: seventeen fixed areas in three model buffers, the
// allocator with its heap fallback, Init and ClearAll.
#include <cstdlib>
#include <cstring>
#include <new>

#include "Jn8sMemory.h"
#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "Jn8sTables.h"
#include "MappedPages.h"

namespace jn8s {

namespace {

struct AreaRow {
    uint32_t code;
    uint32_t buffer;
    uint32_t usedAt;
    uint32_t capacity;
};
// Area code, buffer, byte of the used word (data follows it), capacity.
constexpr AreaRow kAreaTable[17] = {
    {0x00000000, 0, 0, 16640},     {0x10000000, 0, 16644, 32},    {0x20000000, 0, 16680, 32},
    {0x30000000, 0, 16716, 32},    {0x40000000, 0, 16752, 40224}, {0x50000000, 0, 56980, 8192},
    {0x60000000, 0, 65176, 1024},  {0x70000000, 0, 66204, 1024},  {0x90000000, 0, 67232, 185600},
    {0x80000000, 1, 0, 4500000},   {0xA0000000, 2, 0, 46400},     {0xB0000000, 2, 46404, 32},
    {0xD0000000, 2, 46440, 6144},  {0xE0000000, 2, 52588, 256},   {0xF0000000, 2, 52848, 320},
    {0x08000000, 2, 53172, 141072}, {0x18000000, 2, 194248, 22400},
};
constexpr uint32_t kOverflowAt = 216652;

uint32_t LoadHost(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void StoreHost(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

CMixerMemory::CMixerMemory() = default;

CMixerMemory::~CMixerMemory() { DestroyObjects(); }

void CMixerMemory::DestroyObjects()
{
    stacks_.clear();
    nodes_.reset();
    globalPaste_.reset();
    ownedCollections_.clear();
    ownedLibraries_.clear();
    ownedElements_.clear();
    for (auto& p : patchers_) p.reset();
    channelLink_.reset();
}

const CMixerMemory::Area* CMixerMemory::FindArea(uint32_t code) const
{
    for (uint32_t i = 0; i < 17; ++i)
        if (kAreaTable[i].code == code) return areas_[i].data ? &areas_[i] : nullptr;
    return nullptr;
}

void* CMixerMemory::AllocateInArea(uint32_t count, uint32_t unit, uint32_t code)
{
    const Area* area = FindArea(code);
    if (!area || unit > 3) return nullptr;
    static constexpr uint32_t kUnitBytes[4] = {1, 2, 4, 8};
    const uint32_t align = kUnitBytes[unit];
    uint32_t used = LoadHost(area->used);
    used = (used + align - 1) & ~(align - 1);
    if (unit == 3) {
        // Pointer tables hold full-width pointers: align their address, not
        // only their offset in the area.
        const uintptr_t address = reinterpret_cast<uintptr_t>(area->data) + used;
        used += uint32_t((alignof(void*) - address % alignof(void*)) % alignof(void*));
    }
    StoreHost(area->used, used);
    const uint64_t needed = uint64_t(count) * kUnitBytes[unit];
    if (used + needed < area->capacity) {
        StoreHost(area->used, used + uint32_t(needed));
        return area->data + used;
    }
    // A full area hands out heap blocks; pointer units keep their full width
    // there too. The blocks live as long as the memory.
    StoreHost(overflow_, LoadHost(overflow_) + uint32_t(needed));
    heapBlocks_.emplace_back(new (std::nothrow) uint8_t[needed ? needed : 1]());
    return heapBlocks_.back().get();
}

uint32_t CMixerMemory::GetAreaSize(uint32_t code) const
{
    if (code == kOverflowCode) return overflow_ ? LoadHost(overflow_) : 0;
    const Area* area = FindArea(code);
    return area ? LoadHost(area->used) : 0;
}

uint8_t* CMixerMemory::GetAreaData(uint32_t code) const
{
    const Area* area = FindArea(code);
    return area ? area->data : nullptr;
}

vega::CStackedCallback* CMixerMemory::GetCallbackStack(uint32_t event) const
{
    return event < stacks_.size() ? stacks_[event].get() : nullptr;
}

bool CMixerMemory::InstallCallback(uint32_t planes, Callback callback)
{
    bool all = !stacks_.empty();
    for (auto& s : stacks_) all = s->Add(planes, callback) && all;
    return all;
}

void CMixerMemory::RebindPatchers()
{
    for (auto& p : patchers_)
        if (p) p->Rebind(elements_);
}

CElement* CMemAPIFactory::CreateElement(const vega::ElementDescView& desc, CMixerMemory* memory, uint32_t id)
{
    return new CElement(desc, memory, id);
}
CLibraryBase* CMemAPIFactory::CreateLibrary(CMixerMemory*) { return new CLibraryBase; }
CCollectionBase* CMemAPIFactory::CreateCollection(CMixerMemory*) { return new CCollectionBase; }
CGlobalPaste* CMemAPIFactory::CreateGlobalPaste(CMixerMemory* memory) { return new CGlobalPaste(memory); }

MemStatus CMixerMemory::Init(const MemModelTable& table, uint8_t* const buffers[3], uint8_t contextCount,
                             ContextSelector selector, CMemAPIFactory* factory)
{
    CMemAPIFactory ownFactory;
    CMemAPIFactory& make = factory ? *factory : ownFactory;
    contextSelector_ = selector;
    model_ = table.elementDescTable ? table : BuiltinModelTable();
    for (int i = 0; i < 3; ++i) buffers_[i] = buffers[i];
    nodes_ = std::make_unique<vega::CListNodeRepository>(kCallbackNodes);
    for (uint32_t i = 0; i < kEventCount; ++i) stacks_.push_back(std::make_unique<vega::CStackedCallback>(nodes_.get()));
    for (uint32_t i = 0; i < 4; ++i) patchers_[i] = std::make_unique<CPatcher>(i);
    for (uint32_t i = 0; i < 17; ++i) {
        const AreaRow& row = kAreaTable[i];
        areas_[i].used = buffers_[row.buffer] + row.usedAt;
        areas_[i].data = areas_[i].used + 4;
        areas_[i].capacity = row.capacity;
        StoreHost(areas_[i].used, 0);
    }
    overflow_ = buffers_[2] + kOverflowAt;
    StoreHost(overflow_, 0);
    contextCount_ = contextCount ? contextCount : 1;
    effectLimits_ = EffectLimits{tables::kEffectLimits, 68};
    contextBlock_.contexts.assign(contextCount_, ContextEntry{});
    contextBlock_.base = GetAreaData(kArea0);
    channelLink_ = std::make_unique<CChannelLink>(this);

    vega::CElementDescParser elementParser(model_.elementDescTable);
    elements_ = static_cast<CElement**>(AllocateInArea(elementParser.GetCount(), 3, kAreaElements));
    for (uint32_t id = 0; id < elementParser.GetCount(); ++id) {
        ++elementCount_;
        ownedElements_.emplace_back(make.CreateElement(elementParser.GetView(id), this, id));
        elements_[id] = ownedElements_.back().get();
    }
    for (auto& c : contextBlock_.contexts) c.data = contextBlock_.base;
    contextBlock_.relatedPlaneFilter = kRelatedPlaneFilter;

    vega::CLibraryDescParser libraryParser(model_.libraryDescTable);
    libraries_ = static_cast<CLibraryBase**>(AllocateInArea(libraryParser.GetTotalRecordTypes(), 3, kAreaLibraries));
    // Collections come first: a library sizes its variants from the layouts.
    vega::CCollectionDescParser collectionParser(model_.collectionDescTable);
    collections_ = static_cast<CCollectionBase**>(AllocateInArea(collectionParser.GetCount(), 3, kAreaCollections));
    for (uint32_t n = 0; n < libraryParser.GetCount(); ++n) {
        ownedLibraries_.emplace_back(make.CreateLibrary(this));
        libraries_[n] = ownedLibraries_.back().get();
        libraries_[n]->InitLibrary(this, libraryParser.GetEntry(n), libraryParser.GetRecordTypes(n), n);
        ++libraryCount_;
    }
    for (uint32_t n = 0; n < collectionParser.GetCount(); ++n) {
        ownedCollections_.emplace_back(make.CreateCollection(this));
        collections_[n] = ownedCollections_.back().get();
        collections_[n]->Init(this, collectionParser.GetEntry(n), n);
        ++collectionCount_;
    }
    recallPlaneWord_ = ~kRecallExcludedPlanes;
    globalPaste_.reset(make.CreateGlobalPaste(this));

    if (GetElement(306) && elements_[306]->GetRawValue(0, 44) == 1)
        elements_[306]->SetValueForced(0, 44, 0, kAllPlanes, 0);
    elements_[0]->SetProcsEnabled(true, true);
    for (uint32_t id = 0; id < elementCount_; ++id) elements_[id]->MarkAllChanged(11);
    RunPostInit();
    ready_ = 1;
    elements_[0]->SetInitialisingFlag(false, true);
    restoring_ = 0;
    // Library stores of buffers known to hold zeros keep no entry: nothing
    // there to read.
    for (uint32_t n = 0; n < libraryCount_; ++n) {
        if (zeroedBuffers_) libraries_[n]->ResetValidFlags();
        else libraries_[n]->RebuildValidFlags();
    }
    RebindPatchers();
    return kOk;
}

void CMixerMemory::RunPostInit() { memRunPostInitProcs(elements_); }

void CMixerMemory::ClearAll(bool reinitLibraries)
{
    for (uint32_t code : {0x00000000u, 0x10000000u, 0x20000000u, 0x30000000u, 0x40000000u, 0x50000000u,
                          0x60000000u, 0x70000000u}) {
        const Area* area = FindArea(code);
        std::memset(area->data, 0, area->capacity);
    }
    for (uint32_t n = libraryCount_; n-- > 0;) libraries_[n]->InitOrderTable();
    if (reinitLibraries) {
        for (uint32_t n = 0; n < libraryCount_; ++n) {
            // Stores still holding the zeros of fresh buffers need no clearing.
            if (!zeroedBuffers_) libraries_[n]->ClearUserEntries();
            libraries_[n]->ResetValidFlags();
        }
    }
    ready_ = 0;
    elements_[0]->SetProcsEnabled(false, true);
    restoring_ = 1;
    for (uint32_t id = elementCount_; id-- > 0;) {
        CElement* e = elements_[id];
        const uint32_t kind = e->GetKind();
        if (kind != kArea40 && kind != kArea50 && kind != kArea70) continue;
        e->SetUnboundedMode(true);
        for (uint32_t p = 0; p < e->GetParamCount(); ++p)
            for (uint32_t c = 0; c < e->GetChannelCount(); ++c) e->SetValue(c, p, e->GetStaticDefault(p), 0, 0);
        e->SetUnboundedMode(false);
    }
    for (uint32_t id = elementCount_; id-- > 0;) elements_[id]->FillFlagPlane(false);
    if (libraryCount_ > 0) libraries_[0]->RecallEntry(0, 0, 0, 3, false, 0);
    for (uint32_t c : {0u, 1u, 2u, 10u}) elements_[kStatusElement]->SetValueForced(c, 4, 0, kAllPlanes, 0);
    for (uint32_t n = 0; n < collectionCount_; ++n) collections_[n]->LoadInitialImage(0x8000, 0);
    for (uint32_t i = 0; i < model_.initialDataCount; ++i)
        if (model_.initialDataProcs[i]) model_.initialDataProcs[i](elements_);
    for (uint32_t c = 0; c < elements_[kStatusElement]->GetChannelCount(); ++c)
        elements_[kStatusElement]->SetValueForced(c, 2, 0, kAllPlanes, 0);
    RunPostInit();
    restoring_ = 0;
    elements_[0]->SetProcsEnabled(true, true);
    ready_ = 1;
    RebindPatchers();
}

void CMixerMemory::SetEditionCodes(uint32_t first, uint32_t second, uint32_t third)
{
    editionCodes_[0] = first;
    editionCodes_[1] = second;
    editionCodes_[2] = third;
}

bool CMixerMemory::IsSecondEdition() const
{
    CElement* e = GetElement(438);
    return e && uint32_t(e->GetRawValue(0, 1)) == editionCodes_[1];
}

void MemoryStore::Unmap::operator()(uint8_t* p) const
{
    vega::UnmapPointerPages(p, bytes);
}

MemoryStore::MemoryStore(const MemModelTable* table)
{
    for (int i = 0; i < 3; ++i) {
        uint8_t* pages = static_cast<uint8_t*>(vega::MapPointerPages(kBufferBytes[i]));
        if (!pages) throw std::bad_alloc();
        buffers_[i] = std::unique_ptr<uint8_t[], Unmap>(pages, Unmap{kBufferBytes[i]});
    }
    uint8_t* b[3] = {buffers_[0].get(), buffers_[1].get(), buffers_[2].get()};
    memory_ = std::make_unique<CMixerMemory>();
    // The buffers are fresh zeroed pages and nothing writes a library store
    // between Init and the first clear: neither reads nor clears those stores.
    memory_->zeroedBuffers_ = true;
    memory_->Init(table ? *table : BuiltinModelTable(), b, kContextCount);
    memory_->ClearAll(true);
    memory_->zeroedBuffers_ = false;
}

void MemoryStore::ClearWithImages(const uint8_t* const* images, uint32_t count)
{
    memory_->model_.initialImages = images;
    memory_->model_.initialImageCount = count;
    memory_->zeroedBuffers_ = true;
    memory_->ClearAll(true);
    memory_->zeroedBuffers_ = false;
}

}  // namespace jn8s
