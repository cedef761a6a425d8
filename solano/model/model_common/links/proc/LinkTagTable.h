// The link slots of one field: per parameter of each of its roots (by root
// and node ids), the chain of links its requests go to.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "MMSPluginAddressSet.h"

namespace MMS {
class IField;
}

namespace ParameterProc {

class LinkBase;

struct LinkEntry {
    LinkBase* link;
    LinkEntry* next;
};

class LinkTagTable {
public:
    explicit LinkTagTable(MMS::IField* field) : field_(field) {}
    LinkTagTable(const LinkTagTable&) = delete;
    LinkTagTable& operator=(const LinkTagTable&) = delete;

    // The chain at an address; exact is set when the address names a
    // parameter. Null when nothing is stored there.
    LinkEntry* lookup(const char* rootId, const uint32_t* ids, uint32_t levels, bool* exact) const;
    // Stores head only in an empty slot of a parameter; current gets what
    // the slot holds afterwards. A failure for an address that is no parameter.
    uint32_t storeIfEmpty(const char* rootId, const uint32_t* ids, uint32_t levels, LinkEntry* head,
                          LinkEntry** current);
    uint32_t rootCount() const;
    std::string rootName(uint32_t i) const;
    // Empties every slot of a root, giving each stored chain to release.
    template <typename Release>
    void clearRoot(const std::string& root, Release release)
    {
        for (auto it = slots_.begin(); it != slots_.end();) {
            if (it->first.first == root) {
                release(it->second);
                forgetIds(it->first.second);
                it = slots_.erase(it);
            } else {
                ++it;
            }
        }
    }
    MMS::IField* field() const { return field_; }

private:
    // Slots in root order, then node ids; a lookup compares the root as a
    // view and builds no text.
    struct SlotOrder {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            const int byRoot = std::string_view(a.first).compare(std::string_view(b.first));
            if (byRoot != 0)
                return byRoot < 0;
            return a.second < b.second;
        }
    };

    // Node ids of the stored slots over all roots, with the number of slots
    // holding them: most requests name a parameter no link is tied to, and
    // this answers them without building the root's key or walking the map.
    struct IdsHash {
        size_t operator()(const ParameterLink::NodeIdKey& k) const
        {
            uint64_t h = k.levels;
            for (uint32_t i = 0; i < k.levels && i < 5; ++i)
                h = (h ^ k.ids[i]) * 0x100000001B3ull;
            return size_t(h ^ (h >> 29));
        }
    };
    struct IdsEqual {
        bool operator()(const ParameterLink::NodeIdKey& a, const ParameterLink::NodeIdKey& b) const
        {
            if (a.levels != b.levels)
                return false;
            for (uint32_t i = 0; i < a.levels && i < 5; ++i)
                if (a.ids[i] != b.ids[i])
                    return false;
            return true;
        }
    };
    void forgetIds(const ParameterLink::NodeIdKey& key)
    {
        auto held = storedIds_.find(key);
        if (held != storedIds_.end() && --held->second == 0)
            storedIds_.erase(held);
    }

    // The named root, or the field's first when none is named; id24 holds
    // the latter's name. Empty when the field cannot name it.
    std::string_view rootOf(const char* rootId, char (&id24)[24]) const;

    MMS::IField* field_;
    std::map<std::pair<std::string, ParameterLink::NodeIdKey>, LinkEntry*, SlotOrder> slots_;
    std::unordered_map<ParameterLink::NodeIdKey, uint32_t, IdsHash, IdsEqual> storedIds_;
};

} // namespace ParameterProc
