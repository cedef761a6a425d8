// The four JN8S patch graphs, rebuilt from the patch values of the memory.
#include <algorithm>

#include "Jn8sPatch.h"

namespace jn8s {

namespace {

constexpr uint16_t kIdx = 0x4000;  // add the port's index within its group
constexpr uint16_t kNone = 0x8000;

struct Group {
    const char* name;
    uint32_t ports;
    uint16_t element, parameter, channel;           // address
    uint16_t pElement, pParameter, pChannel;        // patch address
};

void AddGroups(std::vector<CPatcher::Port>& out, const std::vector<Group>& groups, bool sourceSide)
{
    for (const Group& g : groups) {
        for (uint32_t i = 0; i < g.ports; ++i) {
            CPatcher::Port p;
            p.name = g.name;
            p.index = i;
            p.number = uint32_t(out.size());
            p.isSource = sourceSide;
            auto resolve = [i](uint16_t e, uint16_t prm, uint16_t ch) {
                CPatcher::Address a{e, prm, ch};
                if (a.Absent()) return a;
                if (prm & kIdx) a.parameter = uint16_t((prm & ~kIdx) + i);
                else if (ch & kIdx) a.channel = uint16_t((ch & ~kIdx) + i);
                return a;
            };
            p.address = resolve(g.element, g.parameter, g.channel);
            p.patch = resolve(g.pElement, g.pParameter, g.pChannel);
            out.push_back(p);
        }
    }
}

std::vector<Group> InputSources()
{
    std::vector<Group> g = {{"ADIN", 56, 201, 0, kIdx, kNone, kNone, kNone},
                            {"SLOT1 IN", 16, 202, 0, kIdx, kNone, kNone, kNone},
                            {"SLOT2 IN", 16, 202, 0, kIdx | 16, kNone, kNone, kNone},
                            {"SLOT3 IN", 16, 202, 0, kIdx | 32, kNone, kNone, kNone}};
    static const char* kRack[8] = {"RACK1 OUT", "RACK2 OUT", "RACK3 OUT", "RACK4 OUT",
                                   "RACK5 OUT", "RACK6 OUT", "RACK7 OUT", "RACK8 OUT"};
    for (const char* r : kRack) g.push_back({r, 2, kNone, kNone, kNone, kNone, kNone, kNone});
    return g;
}

std::vector<Group> InputDestinations()
{
    return {{"INPUT", 56, kNone, kNone, kNone, 138, 0, kIdx},      {"INS IN IN", 48, kNone, kNone, kNone, 139, 0, kIdx},
            {"INS IN MIX", 16, kNone, kNone, kNone, 140, 0, kIdx}, {"INS IN MTX", 8, kNone, kNone, kNone, 141, 0, kIdx},
            {"INS IN ST", 3, kNone, kNone, kNone, 142, 0, kIdx},   {"CAS IN MIX", 16, kNone, kNone, kNone, 143, 0, kIdx},
            {"CAS IN MTX", 8, kNone, kNone, kNone, 144, 0, kIdx},  {"CAS IN ST", 3, kNone, kNone, kNone, 145, 0, kIdx},
            {"CAS IN CUE", 2, kNone, kNone, kNone, 146, 0, kIdx},  {"TALKBACK", 1, kNone, kNone, kNone, 185, 2, 0}};
}

std::vector<Group> OutputSources()
{
    return {{"MIX", 16, 153, 0, kIdx, kNone, kNone, kNone},    {"MTX", 8, 154, 0, kIdx, kNone, kNone, kNone},
            {"ST", 3, 155, 0, kIdx, kNone, kNone, kNone},      {"MONI", 3, kNone, kNone, kNone, kNone, kNone, kNone},
            {"DIRECT", 48, kNone, kNone, kNone, kNone, kNone, kNone},
            {"INS OUT IN", 48, kNone, kNone, kNone, kNone, kNone, kNone},
            {"INS OUT MIX", 16, kNone, kNone, kNone, kNone, kNone, kNone},
            {"INS OUT MTX", 8, kNone, kNone, kNone, kNone, kNone, kNone},
            {"INS OUT ST", 3, kNone, kNone, kNone, kNone, kNone, kNone},
            {"CAS OUT MIX", 16, kNone, kNone, kNone, kNone, kNone, kNone},
            {"CAS OUT MTX", 8, kNone, kNone, kNone, kNone, kNone, kNone},
            {"CAS OUT ST", 3, kNone, kNone, kNone, kNone, kNone, kNone},
            {"CAS OUT CUE", 2, kNone, kNone, kNone, kNone, kNone, kNone}};
}

std::vector<Group> OutputDestinations(bool extraOutputs)
{
    std::vector<Group> g;
    if (extraOutputs) {
        g.push_back({"ES OUT", 24, kNone, kNone, kNone, 149, 0, kIdx});
        g.push_back({"OMNI OUT", 8, kNone, kNone, kNone, 149, 0, kIdx | 24});
    } else {
        g.push_back({"OMNI OUT", 16, kNone, kNone, kNone, 149, 0, kIdx});
    }
    // The slot output names are kept like the slot input names: 48 channels,
    // one slot after the other.
    g.push_back({"SLOT1 OUT", 16, 203, 0, kIdx, 150, kIdx, 0});
    g.push_back({"SLOT2 OUT", 16, 203, 0, kIdx | 16, 150, kIdx, 1});
    g.push_back({"SLOT3 OUT", 16, 203, 0, kIdx | 32, 150, kIdx, 2});
    static const char* kRack[8] = {"RACK1 IN", "RACK2 IN", "RACK3 IN", "RACK4 IN",
                                   "RACK5 IN", "RACK6 IN", "RACK7 IN", "RACK8 IN"};
    for (uint16_t r = 0; r < 8; ++r) g.push_back({kRack[r], 2, kNone, kNone, kNone, 151, kIdx, r});
    g.push_back({"D2TR OUT", 2, 204, 0, kIdx, 152, 0, kIdx});
    return g;
}

std::vector<CPatcher::NameRange> BuildNameRanges(const std::vector<CPatcher::Port>& ports)
{
    std::vector<CPatcher::NameRange> ranges;
    for (const CPatcher::Port& p : ports) {
        if (!ranges.empty() && ranges.back().name == p.name) ranges.back().last = p.number;
        else ranges.push_back({p.number, p.number, p.name});
    }
    return ranges;
}

}  // namespace

CPatcher::CPatcher(uint32_t which)
{
    const bool input = which < 2;
    AddGroups(destinations_, input ? InputDestinations() : OutputDestinations(which == 3), false);
    AddGroups(sources_, input ? InputSources() : OutputSources(), true);
    destinationNames_ = BuildNameRanges(destinations_);
    sourceNames_ = BuildNameRanges(sources_);
}

const CPatcher::Port* CPatcher::Matches(bool sourceSide, const std::string& name, uint32_t index) const
{
    for (const Port& p : sourceSide ? sources_ : destinations_)
        if (p.index == index && p.name == name) return &p;
    return nullptr;
}

void CPatcher::SetPriority(bool sourceSide, uint32_t number, uint8_t priority)
{
    std::vector<Port>& side = sourceSide ? sources_ : destinations_;
    if (number < side.size()) side[number].priority = priority;
}

bool CPatcher::CanConnect(const Port& destination, const Port& source) const
{
    if (destination.isSource) return true;
    return destination.source < 0 || source.priority >= sources_[uint32_t(destination.source)].priority;
}

bool CPatcher::Disconnect(uint32_t destination)
{
    if (destination >= destinations_.size()) return false;
    Port& d = destinations_[destination];
    if (d.source < 0) return false;
    auto& list = sources_[uint32_t(d.source)].destinations;
    list.erase(std::remove(list.begin(), list.end(), d.number), list.end());
    d.source = -1;
    return true;
}

bool CPatcher::Connect(uint32_t destination, uint32_t source)
{
    if (destination >= destinations_.size() || source >= sources_.size()) return false;
    Disconnect(destination);
    auto& list = sources_[source].destinations;
    list.insert(std::lower_bound(list.begin(), list.end(), destination), destination);
    destinations_[destination].source = int32_t(source);
    return true;
}

const CPatcher::Port* CPatcher::GetConnection(const Port& port, uint32_t i) const
{
    if (!port.isSource) return port.source >= 0 ? &sources_[uint32_t(port.source)] : nullptr;
    return i < port.destinations.size() ? &destinations_[port.destinations[i]] : nullptr;
}

uint32_t CPatcher::GetConnectionCount(const Port& port) const
{
    return port.isSource ? uint32_t(port.destinations.size()) : (port.source >= 0 ? 1u : 0u);
}


void CPatcher::Rebind(CElement* const* elements)
{
    for (Port& d : destinations_) {
        if (d.patch.Absent()) continue;
        CElement* e = elements[d.patch.element];
        const int32_t v = e->GetRawValue(d.patch.channel, d.patch.parameter);
        int32_t candidate = v >= 1 && uint32_t(v - 1) < sources_.size() ? v - 1 : -1;
        const uint16_t id = d.patch.element;
        if (id >= 139 && id <= 142 && v >= 1 && v <= 56) candidate = -1;
        if (id >= 143 && id <= 146 && ((v >= 1 && v <= 56) || (v >= 105 && v <= 120))) candidate = -1;
        if (id == 149 && (d.patch.channel > 15 || v > 78)) candidate = -1;
        if (d.source == candidate) continue;
        if (candidate >= 0) Connect(d.number, uint32_t(candidate));
        else Disconnect(d.number);
    }
}

}  // namespace jn8s
