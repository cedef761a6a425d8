#include "MixerMemory.h"

#include <cstring>
#include <new>
#include <utility>

#include "DescParsers.h"
#include "Element.h"
#include "LH5Decomp.h"
#include "LibraryBase.h"
#include "MappedPages.h"
#include "MemoryProcs.h"

namespace kx3b {

namespace {

struct AreaSpec {
    uint32_t index;
    char buffer;
    uint32_t size;
};

// In the order the areas are laid into the buffers.
constexpr AreaSpec kAreas[kAreaCount] = {
    {0, 'A', 15808},   {1, 'A', 640},     {2, 'A', 640},   {3, 'A', 384},  {4, 'A', 40960},    {5, 'A', 7584},
    {6, 'A', 1024},    {7, 'A', 1024},    {8, 'B', 7904000}, {9, 'B', 311296}, {10, 'C', 56000}, {12, 'C', 32},
    {11, 'C', 20160},  {13, 'C', 1664},   {14, 'C', 128},  {15, 'C', 128},  {16, 'C', 123840}, {17, 'C', 47488},
};

// Unpacking order of the packed images.
constexpr uint32_t kPackedOrder[] = {1, 2, 8, 18, 19, 20, 26, 23, 25, 9, 12, 11, 21, 22};

constexpr uint32_t kStorePlanesExcluded = 616;

} // namespace

CMixerMemory::CMixerMemory() = default;

CMixerMemory::~CMixerMemory()
{
    m_recallEvent = false;
    m_callbacksOn = false;
    m_callbacks.Clear();
    for (CCollectionBase* c : m_collections)
        delete c;
    for (CLibraryBase* l : m_libraries)
        delete l;
    for (CElement* e : m_elements)
        delete e;
}

uint8_t* CMixerMemory::AllocateInArea(uint32_t count, uint32_t unit, uint32_t areaCode)
{
    const uint32_t index = areaCode >> 27;
    if (index >= kAreaCount || m_areas[index].data == nullptr)
        return nullptr;
    Area& area = m_areas[index];
    while (*area.cursor & (unit - 1) & 3)
        ++*area.cursor;
    const uint64_t n = uint64_t(count) * unit;
    if (*area.cursor + n < area.size) {
        uint8_t* block = area.data + *area.cursor;
        *area.cursor += uint32_t(n);
        return block;
    }
    // Overflow: the block comes from the heap, is counted, and is freed with the memory.
    if (n > 0xFFFFFFFFu)
        return nullptr;
    m_heapBlocks.emplace_back(new uint8_t[n == 0 ? 1 : n]());
    *m_heapTotal += uint32_t(n);
    *area.counter += uint32_t(n);
    return m_heapBlocks.back().get();
}

uint32_t CMixerMemory::GetAreaUsed(uint32_t areaCode) const
{
    if (areaCode == 1)
        return m_heapTotal ? *m_heapTotal : 0;
    const uint32_t index = areaCode >> 27;
    return index < kAreaCount && m_areas[index].cursor ? *m_areas[index].cursor : 0;
}

uint8_t* CMixerMemory::GetAreaData(uint32_t areaCode) const
{
    const uint32_t index = areaCode >> 27;
    return index < kAreaCount ? m_areas[index].data : nullptr;
}

void CMixerMemory::WidenPairClass(uint32_t pairClass, uint32_t elementId)
{
    if (pairClass >= 13)
        return;
    int32_t* r = m_pairRanges[pairClass];
    if (r[0] < 0 || int32_t(elementId) < r[0])
        r[0] = int32_t(elementId);
    if (int32_t(elementId) > r[1])
        r[1] = int32_t(elementId);
}

void CMixerMemory::GetPairClassRange(uint32_t pairClass, int32_t* first, int32_t* last) const
{
    *first = pairClass < 13 ? m_pairRanges[pairClass][0] : -1;
    *last = pairClass < 13 ? m_pairRanges[pairClass][1] : 0;
}

void CMixerMemory::Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args)
{
    if (!m_callbacksOn)
        return;
    StackedEvent e;
    e.event = event;
    e.memory = this;
    uint32_t i = 0;
    for (uint32_t a : args)
        if (i < 7)
            e.words[i++] = a;
    m_callbacks.Dispatch(planes, e);
}

Status CMixerMemory::CountRefused(Status status)
{
    ++m_refusedRecords;
    return status;
}

const uint8_t* CMixerMemory::Image(uint32_t index) const
{
    if (index == 0 || index >= m_images.size() || m_images[index].empty())
        return nullptr;
    return m_images[index].data();
}

// Every image becomes this memory's own copy: packed ones unpacked with a
// bound and checked against their stated size, plain ones copied.
int32_t CMixerMemory::UnpackImages()
{
    m_images.assign(data::kImageCount, {});
    if (m_table.images == nullptr)
        return 0;
    CLH5Decomp decoder;
    for (uint32_t index : kPackedOrder) {
        const data::InitialImage& img = m_table.images[index];
        if (img.bytes == nullptr)
            continue;
        std::vector<uint8_t>& out = m_images[index];
        out.assign(img.unpackedSize, 0);
        // The decoder looks at most three bytes ahead of the last bit it
        // uses; reading further means the blob was cut short.
        if (decoder.Decode(img.bytes, img.byteCount, out.data(), out.size()) != int64_t(img.unpackedSize) ||
            decoder.BytesPastEnd() > 3)
            return kInitBadImage;
    }
    for (uint32_t index = 1; index < data::kImageCount; ++index) {
        const data::InitialImage& img = m_table.images[index];
        if (img.bytes == nullptr || img.packed)
            continue;
        if (img.byteCount != img.unpackedSize)
            return kInitBadImage;
        m_images[index].assign(img.bytes, img.bytes + img.byteCount);
    }
    return 0;
}

int32_t CMixerMemory::Init(const ModelTable* table, uint8_t* bufferA, uint8_t* bufferB, uint8_t* bufferC,
                           uint8_t* counters, uint8_t contextCount, uint32_t userWord, uint32_t reserved)
{
    // Only for this Init: a refused one leaves it unset.
    const bool entriesZeroed = std::exchange(m_entryBufferZeroed, false);
    if (reserved != 0)
        return int32_t(reserved);
    if (bufferA == nullptr || bufferB == nullptr || bufferC == nullptr || counters == nullptr)
        return kInitBadBuffers;
    m_table = table != nullptr && table->elements != nullptr ? *table : DefaultModelTable();
    if (const int32_t s = UnpackImages())
        return s;

    m_callbacksOn = false;
    m_callbacks.Clear();
    m_storePlaneMask = 0;
    m_recallEvent = m_libraryFlag = m_swapPairs = false;
    m_rawMode = true;
    for (auto& r : m_pairRanges) {
        r[0] = -1;
        r[1] = 0;
    }
    uint8_t* cursor[3] = {bufferA, bufferB, bufferC + 4};
    m_heapTotal = reinterpret_cast<uint32_t*>(bufferC);
    *m_heapTotal = 0;
    std::memset(counters, 0, kCountersSize);
    for (const AreaSpec& spec : kAreas) {
        uint8_t*& at = cursor[spec.buffer - 'A'];
        Area& area = m_areas[spec.index];
        area.cursor = reinterpret_cast<uint32_t*>(at);
        *area.cursor = 0;
        area.data = at + 4;
        area.size = spec.size;
        const uint32_t counter = spec.index == 11 ? 12 : spec.index == 12 ? 11 : spec.index;
        area.counter = reinterpret_cast<uint32_t*>(counters) + counter;
        at += 4 + spec.size;
    }
    // Everything carved out of the areas starts zeroed; buffer B (the
    // library entries) may come so.
    m_entryBufferZeroed = entriesZeroed;
    for (const AreaSpec& spec : kAreas)
        if (spec.buffer != 'B' || !m_entryBufferZeroed)
            std::memset(m_areas[spec.index].data, 0, m_areas[spec.index].size);

    m_userWord = userWord;
    m_context = ContextRecord{};
    m_otherContexts.assign(contextCount <= 1 ? 0 : contextCount - 1, ContextRecord{});
    m_primaryBase = m_areas[0].data;
    m_alternateBase = m_areas[11].data;
    m_thirdBase = m_areas[12].data;
    m_context.dataBase = m_primaryBase;
    m_context.altBase = m_alternateBase;
    for (ContextRecord& c : m_otherContexts) {
        c.dataBase = m_primaryBase;
        c.altBase = m_alternateBase;
    }

    vega::CElementDescParser elements(m_table.elements);
    AllocateInArea(elements.GetCount(), 4, AreaCode(13));
    vega::CLibraryDescParser libraries(m_table.libraries);
    AllocateInArea(libraries.GetTotalRecordTypes(), 4, AreaCode(14));
    m_switchPlace = {};
    m_elements.assign(elements.GetCount(), nullptr);
    for (uint32_t id = 0; id < elements.GetCount(); ++id) {
        const bool vsc = id == 125 || id == 126 || id == 133 || id == 134;
        m_elements[id] = vsc ? new CElementVSC : new CElement;
    }
    for (uint32_t id = 0; id < elements.GetCount(); ++id)
        m_elements[id]->Init(elements.GetEntry(id), this, id);
    if (const CElement* sw = Element(287))
        m_switchPlace = sw->PrimaryPlace(42);
    // Each element's set-up resets the alternate plane mask; the memory's
    // own comes after them.
    m_context.altPlaneMask = 26;

    for (uint32_t i = 0; i < libraries.GetCount(); ++i) {
        auto* lib = new CLibraryBase;
        m_libraries.push_back(lib);
        lib->InitLibrary(this, reinterpret_cast<const uint32_t*>(libraries.GetEntry(i)), i);
    }
    m_storePlaneMask = ~kStorePlanesExcluded;
    // The libraries have taken it; later writes are theirs to track.
    m_entryBufferZeroed = false;

    vega::CCollectionDescParser collections(m_table.collections);
    AllocateInArea(collections.GetCount(), 4, AreaCode(15));
    for (uint32_t i = 0; i < collections.GetCount(); ++i) {
        auto* c = new CCollectionBase;
        m_collections.push_back(c);
        c->Init(this, reinterpret_cast<const data::RecordDescriptor*>(collections.GetEntry(i)), i);
    }

    m_copyA.Init(this, true);
    m_copyB.Init(this, false);
    m_copyA.SetPartner(&m_copyB);
    m_globalPaste.Init(this);

    if (CElement* e = Element(287); e && e->ParamCount() > 42 && e->GetValue(0, 42, CElement::kPrimary) == 1)
        e->SetValueAndMark(0, 42, 0, kAllPlanes, CElement::kAutomatic);
    SetRelatedProcsAll(true);
    for (CElement* e : m_elements)
        e->MarkAllChanged(19);
    RunUpdateProcs();
    m_recallEvent = true;
    m_libraryFlag = false;
    m_callbacksOn = true;
    SetNoDirtyNotifyAll(false);
    SetQuietAll(false);
    m_rawMode = false;
    for (CLibraryBase* l : m_libraries) {
        l->InitOrderTable();
        for (uint32_t n = 0; n <= l->GetLastEntry(); ++n)
            l->SetValidFlag(n, n <= l->GetLastPresetEntry());
    }
    return 0;
}

void CMixerMemory::RunUpdateProcs()
{
    kx3b::RunUpdateProcs(m_elements.data());
}

void CMixerMemory::ClearAll(bool resetLibraries)
{
    for (uint32_t a = 0; a < 8; ++a)
        std::memset(m_areas[a].data, 0, m_areas[a].size);
    for (CLibraryBase* l : m_libraries)
        l->InitOrderTable();
    if (resetLibraries)
        for (CLibraryBase* l : m_libraries)
            l->ClearUserEntries();
    for (CLibraryBase* l : m_libraries)
        for (uint32_t n = 0; n <= l->GetLastEntry(); ++n)
            l->SetValidFlag(n, n <= l->GetLastPresetEntry() || (!resetLibraries && l->HasData(n, true)));
    m_recallEvent = false;
    m_callbacksOn = false;
    SetRelatedProcsAll(false);
    m_rawMode = true;
    for (CElement* e : m_elements) {
        const uint32_t area = e->GetAreaCode();
        if (area != AreaCode(4) && area != AreaCode(5) && area != AreaCode(7))
            continue;
        e->SetUnchecked(true);
        for (uint32_t p = 0; p < e->ParamCount(); ++p)
            for (uint32_t c = 0; c < e->ChannelCount(); ++c)
                e->SetValueCore(c, p, e->GetStaticDefault(p), 0, CElement::kAutomatic);
        e->SetUnchecked(false);
    }
    // The collections' and libraries' own header values live in the areas just cleared.
    for (CLibraryBase* l : m_libraries)
        l->WriteHeaderValues();
    for (CCollectionBase* c : m_collections)
        c->WriteHeaderValues();
    if (CLibraryBase* scenes = Library(0))
        scenes->UnpackRecord(0, 3, true, Image(scenes->Descriptor().initialImage));
    if (CElement* status = Element(302))
        for (uint32_t ch : {0u, 1u, 2u, 11u})
            status->SetValueCore(ch, 4, 0, kAllPlanes, CElement::kAutomatic);
    for (CCollectionBase* c : m_collections)
        c->RecallInitialImage(kAllPlanes);
    RunInitialProcs(m_elements.data());
    RunUpdateProcs();
    m_rawMode = false;
    SetRelatedProcsAll(true);
    m_callbacksOn = true;
    m_recallEvent = true;
}

Status CMixerMemory::SetSelectionIndex(uint32_t kind, uint32_t value, uint32_t)
{
    if (kind != 0 || value != 0)
        return kOutOfRange;
    return m_selection == value ? kUnchanged : kOk;
}

void MemoryStore::Unmap::operator()(uint8_t* p) const
{
    vega::UnmapPages(p, CMixerMemory::kBufferBSize);
}

MemoryStore::MemoryStore(const ModelTable* table)
    : m_a(CMixerMemory::kBufferASize), m_c(CMixerMemory::kBufferCSize), m_counters(CMixerMemory::kCountersSize),
      m_b(static_cast<uint8_t*>(vega::MapPages(CMixerMemory::kBufferBSize))), m_memory(new CMixerMemory)
{
    if (m_b == nullptr)
        throw std::bad_alloc();
    m_memory->SetEntryBufferZeroed(true);
    m_status = m_memory->Init(table, m_a.data(), m_b.get(), m_c.data(), m_counters.data(), 8, 0, 0);
    if (m_status == 0)
        m_memory->ClearAll(true);
}

MemoryStore::~MemoryStore() = default;

} // namespace kx3b
