#pragma once

#include <cstdint>
#include <vector>

#include "JN8STables.h"
#include "Jn8sMemory.h"

namespace jn8s {

// The JN8S memory's edit guard: while an access level (element 362) is in
// force, a console write (change source 1 or 2) or a library operation is
// allowed only when the permission elements its access rule names allow it
// for the level. Engine writes (change source 0) are never checked.
class CPortRuleTable : public IEditGuard {
public:
    // An element and parameter (-1: the element as a whole).
    struct Item {
        uint16_t element;
        int16_t parameter;
    };

    explicit CPortRuleTable(CMixerMemory* memory);

    // The memory's question: key is element << 16 | parameter.
    bool Allow(uint32_t level, uint32_t kind, uint32_t key, uint32_t channel, int32_t value) override;

    // Kind 2 is a parameter write, 3 to 13 library operations.
    bool CheckPort(uint32_t level, uint32_t kind, Item item, uint32_t channel, int32_t value) const;
    // CheckPort for every channel of `element` whose parameter 0 holds `port`.
    bool CheckPortAllItems(uint32_t level, uint32_t kind, Item item, int32_t port, uint32_t element) const;

    // The rows sorted by element, then parameter (-1 first): a private copy,
    // made once; the stored table stays as it is.
    static const std::vector<AccessRule>& SortedRules();
    // The rule of an item, or null.
    static const AccessRule* FindRule(Item item);

private:
    int32_t Raw(uint32_t element, uint32_t channel, uint32_t parameter, bool* present = nullptr) const;
    bool Permits(uint32_t permission, uint32_t channel, uint32_t column) const;

    CMixerMemory* memory_;
};

}  // namespace jn8s
