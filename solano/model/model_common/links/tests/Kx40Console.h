// A KX40 console process for the link tests: the memories the links touch,
// each built from the console's descriptor files, with the link plug-ins
// appended while they are laid out, the nodes set up, and (optionally) one
// framework per unit with every field its links name, the way device
// control builds them. Writes go either straight into a memory (the link
// plug-ins follow) or through a facade (the unit's framework first).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleLinks.h"
#include "FieldCollection.h"
#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace linktest {

struct MemorySpec {
    const char* name;        // the field's name in the process ("TARN000/Processing", ...)
    const char* rootId;      // the root the descriptor defines
    const char* descriptor;  // the descriptor file
    ParameterLink::UnitType unit;
    const char* rootName;    // the name the links know the root by ("PreviewMixing", ...)
};

// The memories of one console process.
const std::vector<MemorySpec>& consoleMemories();

// Names the fields by the numbers of the console's field table.
class NamedFields : public MMSFUNC::IFieldBroker {
public:
    MMS::IField* getField(const char* name) override;
    std::map<std::string, MMS::IField*> fields;
};

using Indices = std::initializer_list<uint32_t>;

class Kx40Console {
public:
    struct Options {
        bool frameworks = true;
        bool previewLinks = true;
    };
    Kx40Console();
    explicit Kx40Console(Options options);
    ~Kx40Console();

    MMS::IField* field(const std::string& name) const;
    const char* rootOf(const std::string& name) const;
    ParameterLink::ConsoleLinks& links() { return *links_; }
    // Drops the links and leaves the memories as they are.
    void dropLinks() { links_.reset(); }
    MMSFUNC::FieldCollection& collection() { return *collection_; }

    // A write straight into a memory; the memory's answer.
    uint32_t set(const std::string& fieldName, const char* path, Indices indices, const OVariant& value);
    uint32_t set(const std::string& fieldName, const char* path, Indices indices, int32_t value)
    {
        return set(fieldName, path, indices, OVariant(value));
    }
    int32_t get(const std::string& fieldName, const char* path, Indices indices) const;
    std::string getText(const std::string& fieldName, const char* path, Indices indices) const;
    uint32_t getResult(const std::string& fieldName, const char* path, Indices indices, OVariant* value) const;

    // A write through a facade of a unit's framework ("" the console's own,
    // "Engine00", "TARN000", ...): the framework first; when no link took
    // it, the facade writes the value itself. The framework's answer.
    uint32_t write(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                   const OVariant& value, uint32_t option = 0);
    uint32_t write(const char* unit, const std::string& fieldName, const char* path, Indices indices, int32_t value,
                   uint32_t option = 0)
    {
        return write(unit, fieldName, path, indices, OVariant(value), option);
    }
    // A write of an I/O unit's setting ("TARN000", "CSIO00", ...) through the
    // engine's framework, as device control makes it; what no link took, or
    // a link refused, the facade writes itself. The framework's answer.
    uint32_t writeUnit(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                       const OVariant& value);
    // A read through a facade: the framework's answer, or the field's when no link took it.
    uint32_t read(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                  OVariant* value);

    bool ids(const std::string& fieldName, const char* path, uint32_t* out, uint32_t* levels) const;

    // The unit names a console's links address besides the console's own.
    static std::vector<std::string> rackUnits();

private:
    // Where a write or read through a framework lands: the framework, the
    // memory, the node ids of the path and the indices padded to five.
    struct Place {
        ParameterProc::LinkFramework* framework = nullptr;
        MMS::IField* field = nullptr;
        uint32_t nodeIds[5] = {};
        uint32_t levels = 0;
        std::vector<uint32_t> at;
    };
    bool place(const char* frameworkName, const std::string& fieldName, const char* path, Indices indices,
               Place& out);
    void build(Options options);
    // The unit name a framework knows a memory under.
    static const char* fieldUnit(const char* frameworkUnit, const std::string& fieldName);

    std::map<std::string, std::unique_ptr<MMS::IField>> fields_;
    std::map<std::string, std::string> roots_;
    NamedFields broker_;
    NamedFields previewBroker_;
    std::unique_ptr<MMSFUNC::FieldCollection> collection_;
    std::unique_ptr<MMSFUNC::FieldCollection> previewCollection_;
    std::unique_ptr<ParameterLink::ConsoleLinks> links_;
};

} // namespace linktest
