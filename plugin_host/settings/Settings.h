// The names, descriptor files, memory paths and index levels of the Coral
// rack memory, kept in one record so that the rack controllers never spell
// them out, and the small records the controllers cache addresses and
// parameter lists in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel::MMS {

// A text of the settings. Texts longer than 255 characters are refused and
// the string keeps what it held: no setting comes near that length, and a
// longer one would be cut where a reader cannot tell.
class String {
public:
    static constexpr size_t kMaxLength = 255;
    int32_t assign(const char* text);
    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
};

// One address in a memory: the node ids of a path and an index per level.
class Vector {
public:
    int32_t set(const uint32_t* ids, const uint32_t* indices, uint32_t levels);
    int32_t replaceWith(const uint32_t* ids, const uint32_t* indices, uint32_t levels);
    int32_t get(std::vector<uint32_t>* ids, std::vector<uint32_t>* indices, uint32_t* levels) const;
    bool matches(const uint32_t* ids, uint32_t levels) const;
    uint32_t levels() const { return uint32_t(ids_.size()); }
    const std::vector<uint32_t>& ids() const { return ids_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

private:
    std::vector<uint32_t> ids_;
    std::vector<uint32_t> indices_;
};

// The addresses cached for one root, known by the root's name.
class VectorArray {
public:
    int32_t reallocate(uint32_t n);
    int32_t setName(const char* text);
    // The address at the index; an empty address (no levels) past the end,
    // on which every memory operation fails.
    const Vector& get(uint32_t index) const;
    Vector* at(uint32_t index) { return index < vectors_.size() ? &vectors_[index] : nullptr; }
    uint32_t count() const { return uint32_t(vectors_.size()); }
    const std::string& name() const { return name_; }

private:
    std::vector<Vector> vectors_;
    std::string name_;
};

struct Parameter {
    uint32_t number = 0;
    uint32_t value = 0;
    int32_t set(uint32_t n, uint32_t v)
    {
        number = n;
        value = v;
        return 0;
    }
};

// Which settings a record is filled with.
enum SettingsType : int32_t { kCoralRackCallbacks = 0, kCoralRack = 1, kTransEmulation = 2 };

// The positions of the rack and private paths the controllers address.
enum RackAddress : uint32_t {
    kRackRoot = 0,
    kSlot = 1,
    kPluginName = 2,
    kSlotSize = 3,
    kItemNum = 4,
    kLibraryName = 5,
    kBypass = 6,
    kTempoAssign = 7,
    kParameterValue = 8,
    kRackAddressCount = 9,
};

class Define {
public:
    // 0; 0x80000000 for an unknown type, with the record unchanged. Fields
    // the type does not set keep what they held.
    int32_t fill(int32_t type);

    String rackFunctionName;
    String privateFunctionName;
    String propertyName;
    String processingName;
    String cardLocalName;
    String fxPortName;
    String rackRootName;
    String privateRootId;
    String consoleRootName;
    String propertyRootName;
    String processingRootName;
    std::array<String, 6> unitNames;
    String fxPortRootName;
    uint32_t rackRootLimit = 0;
    uint32_t privateRootLimit = 0;
    std::array<uint32_t, 3> unitCounts{};
    uint32_t fxPortLimit = 0;
    String cardModel;
    String rackDescriptor;
    String privateDescriptor;
    String fxPortDescriptor;
    String emptyPluginName;
    String emulationName;
    String blankLibraryName;
    uint32_t changedAddressLimit = 0;
    uint32_t exportBufferSize = 0;
    std::array<uint8_t, 46> levels{};
    std::array<String, 11> privatePaths;
    std::array<String, 11> rackPaths;
    std::array<String, 3> inputPortPaths;
    String changeDialPath;
    std::array<String, 4> configurationPaths;
    std::array<String, 13> processingPaths;
    std::array<String, 7> cardPaths;

    uint8_t rackLevel() const { return levels[0]; }
    uint8_t slotLevel() const { return levels[1]; }
    uint8_t sideLevel() const { return levels[7]; }
    uint8_t parameterLevel() const { return levels[11]; }
    // The path of a controller address (RackAddress): the path lists hold
    // one entry (the seventh, "…/LR") that no address uses.
    static uint32_t pathIndexOf(uint32_t address) { return address < 2 ? address : address + (address < 5 ? 1 : 2); }
};

} // namespace Kestrel::MMS
