#include "Patcher.h"

#include <cstring>

namespace vega {

namespace {

constexpr uint16_t kNone = 0x8000;
constexpr uint16_t kAddIndex = 0x4000;

PatchAddress Resolve(uint16_t element, uint16_t parameter, uint16_t channel, int32_t index)
{
    PatchAddress a{element, parameter, channel};
    if (a.IsNone()) return a;
    if (parameter & kAddIndex)
        a.parameter = uint16_t((parameter & ~kAddIndex) + index);
    else if (channel & kAddIndex)
        a.channel = uint16_t((channel & ~kAddIndex) + index);
    return a;
}

const PatchAddress kNoDestination{kNone, kNone, kNone};

}  // namespace

bool CPatchPortBase::Matches(const char* name, int32_t index) const
{
    return name && std::strcmp(name, name_) == 0 && index == index_;
}

bool CPatchPortDst::Connect(CPatchPortBase* port)
{
    source_ = port;
    return true;
}

bool CPatchPortDst::Disconnect(CPatchPortBase* port)
{
    if (!port || port != source_) return false;
    source_ = nullptr;
    return true;
}

bool CPatchPortDst::CanConnect(const CPatchPortBase* port) const
{
    return !source_ || (port && port->GetPriority() >= source_->GetPriority());
}

CPatchNodePool::CPatchNodePool(uint32_t count) : nodes_(count)
{
    for (uint32_t i = 0; i < count; ++i) Give(int32_t(i));
}

int32_t CPatchNodePool::Take(CPatchPortBase* port)
{
    if (free_ < 0) {
        nodes_.push_back({});
        free_ = int32_t(nodes_.size() - 1);
        nodes_.back().next = -1;
    }
    const int32_t n = free_;
    free_ = nodes_[uint32_t(n)].next;
    nodes_[uint32_t(n)] = {port, -1};
    return n;
}

void CPatchNodePool::Give(int32_t node)
{
    nodes_[uint32_t(node)] = {nullptr, free_};
    free_ = node;
}

uint32_t CPatchNodePool::FreeCount() const
{
    uint32_t n = 0;
    for (int32_t i = free_; i >= 0; i = nodes_[uint32_t(i)].next) ++n;
    return n;
}

CPatchPortSrc::~CPatchPortSrc()
{
    while (head_ >= 0) {
        const int32_t next = pool_[head_].next;
        pool_.Give(head_);
        head_ = next;
    }
}

bool CPatchPortSrc::Connect(CPatchPortBase* port)
{
    if (!port) return false;
    const int32_t node = pool_.Take(port);
    int32_t* link = &head_;
    while (*link >= 0 && pool_[*link].port->GetTag() < port->GetTag()) link = &pool_[*link].next;
    pool_[node].next = *link;
    *link = node;
    return true;
}

bool CPatchPortSrc::Disconnect(CPatchPortBase* port)
{
    for (int32_t* link = &head_; *link >= 0; link = &pool_[*link].next)
        if (pool_[*link].port == port) {
            const int32_t node = *link;
            *link = pool_[node].next;
            pool_.Give(node);
            return true;
        }
    return false;
}

bool CPatchPortSrc::IsConnectedTo(const CPatchPortBase* port) const
{
    for (int32_t i = head_; i >= 0; i = pool_[i].next)
        if (pool_[i].port == port) return true;
    return false;
}

CPatchPortBase* CPatchPortSrc::GetConnection(uint32_t n) const
{
    for (int32_t i = head_; i >= 0; i = pool_[i].next, --n)
        if (n == 0) return pool_[i].port;
    return nullptr;
}

uint32_t CPatchPortSrc::GetConnectionCount() const
{
    uint32_t n = 0;
    for (int32_t i = head_; i >= 0; i = pool_[i].next) ++n;
    return n;
}

const PatchAddress* CPatchPortSrc::GetDstInfo() const { return &kNoDestination; }

namespace {

void Groups(CPatcher::CCompositePort& side)
{
    for (uint32_t i = 0; i < side.ports.size(); ++i) {
        CPatchPortBase& p = *side.ports[i];
        if (!side.groups.empty() && std::strcmp(side.groups.back().name, p.GetName()) == 0 &&
            side.groups.back().lastPosition + 1 == i) {
            side.groups.back().lastPosition = i;
            continue;
        }
        side.groups.push_back({i, i, p.GetName(), p.GetIndex()});
    }
}

}  // namespace

CPatcher::CPatcher(const PatcherDesc& desc) : desc_(desc)
{
    int32_t tag = 0;
    for (uint32_t r = 0; r < desc.destinationRows; ++r) {
        const PatchPortRow& row = desc.destinations[r];
        for (int32_t i = row.first; i < row.first + row.count; ++i, ++tag)
            destinations_.ports.push_back(std::make_unique<CPatchPortDst>(
                row.name, i, Resolve(row.addressElement, row.addressParameter, row.addressChannel, i), tag,
                Resolve(row.patchElement, row.patchParameter, row.patchChannel, i)));
    }
    ownedPool_ = std::make_unique<CPatchNodePool>(uint32_t(destinations_.ports.size()));
    pool_ = ownedPool_.get();
    tag = 0;
    for (uint32_t r = 0; r < desc.sourceRows; ++r) {
        const PatchPortRow& row = desc.sources[r];
        for (int32_t i = row.first; i < row.first + row.count; ++i, ++tag)
            sources_.ports.push_back(std::make_unique<CPatchPortSrc>(
                row.name, i, Resolve(row.addressElement, row.addressParameter, row.addressChannel, i), tag, *pool_));
    }
    Groups(destinations_);
    Groups(sources_);
}

CPatcher::~CPatcher() = default;

void CPatcher::RebuildFromMemory(CElement* const* elements, uint32_t elementCount)
{
    elements_ = elements;
    for (auto& port : destinations_.ports) {
        auto* dst = static_cast<CPatchPortDst*>(port.get());
        const PatchAddress* at = dst->GetDstInfo();
        if (at->IsNone() || !elements || at->element >= elementCount || !elements[at->element]) continue;
        const int32_t v = elements[at->element]->GetRawValue(at->channel, at->parameter);
        // Tags run in table order, so a patch value names its source by position.
        CPatchPortBase* wanted = v >= 1 && uint32_t(v) <= sources_.ports.size() ? sources_.ports[uint32_t(v - 1)].get()
                                                                                  : nullptr;
        if (wanted && desc_.refuses && desc_.refuses(at->element, at->channel, v)) wanted = nullptr;
        CPatchPortBase* current = dst->GetConnection(0);
        if (current == wanted) continue;
        if (current) {
            dst->Disconnect(current);
            current->Disconnect(dst);
        }
        if (wanted && wanted->Connect(dst)) dst->Connect(wanted);
    }
}

void RebuildPatchers(CMixerMemory& memory)
{
    const uint32_t slots[2] = {kAttachInputPatcher, kAttachOutputPatcher};
    const PatcherDesc* descs[2] = {&InputPatcherDesc(), &OutputPatcherDesc()};
    for (uint32_t i = 0; i < 2; ++i) {
        if (!memory.GetAttachment(slots[i])) memory.SetAttachment(slots[i], std::make_unique<CPatcher>(*descs[i]));
        static_cast<CPatcher*>(memory.GetAttachment(slots[i]))
            ->RebuildFromMemory(memory.GetElements(), memory.GetElementCount());
    }
}

}  // namespace vega
