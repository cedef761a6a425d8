// The parameter links of one console process, built the way device control
// builds them: the link plug-ins of the roots (with the deeper plug-ins of
// the engine and I/O-rack units), their nodes, and one link framework per
// unit with the fields its links may touch.
//
// Device control's order:
//   1. per root, while its field is laid out (before endDefinition): appendRoot
//   2. once every field is ready: setupNodes
//   3. per unit: addUnit; per field a unit's links may touch: registerField
//   4. startFrameworks; the unit's facades then use framework(unit)
//   5. after every show-file load: refreshAfterLoad, so that the stereo-link
//      states follow the relations the memory now holds.
//   6. around the writes of a conversion into the console:
//      beginConversionWrites / endConversionWrites (or a ConversionWrites
//      scope). The values of another console's show go in as they are, the
//      way a load puts them in: no link changes what a channel holds (a
//      stereo pair keeps the differences of its two sides), and the links
//      are refreshed from the written relations at the end.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LinkFramework.h"
#include "LinkGate.h"
#include "MMSLinkPluginManager.h"
#include "UnitLinkPlugins.h"

namespace ParameterLink {

enum class UnitType { Console, Engine, TARN, CSIO, Other };

class ConsoleLinks {
public:
    explicit ConsoleLinks(SysInfo* defaultSource = nullptr);
    ~ConsoleLinks();
    ConsoleLinks(const ConsoleLinks&) = delete;
    ConsoleLinks& operator=(const ConsoleLinks&) = delete;

    // The link plug-ins of a root: the root's own (from the manager's table)
    // and, for an engine or an I/O-rack unit, the plug-ins device control
    // mounts deeper in it. A root that gets none is fine (0).
    uint32_t appendRoot(MMS::IField* field, UnitType unit, const char* rootName, const char* descriptorName);
    uint32_t setupNodes(MMSFUNC::FieldCollection* collection, MMSFUNC::FieldCollection* previewCollection);

    // The framework of a unit ("" for the console's own); none for other unit types.
    ParameterProc::LinkFramework* addUnit(const char* unitName, UnitType type, bool previewLinks);
    // A field a unit's links may touch: its own roots under an empty unit
    // name, another unit's under that unit's name.
    uint32_t registerField(const char* frameworkUnit, const char* fieldUnit, const char* fieldName,
                           MMS::IField* field);
    uint32_t startFrameworks();
    ParameterProc::LinkFramework* framework(const char* unitName) const;

    uint32_t refreshAfterLoad() { return manager_.refreshLinks(0); }
    void beginConversionWrites() { gate_.close(); }
    // Opens the gate (once the last conversion ended) and refreshes the links.
    uint32_t endConversionWrites();
    bool inConversionWrites() const { return gate_.isClosed(); }
    MMSLinkPluginManager& manager() { return manager_; }

private:
    struct Unit {
        std::string name;
        // The framework goes first: it frees the chains its slots hold.
        std::vector<std::unique_ptr<ParameterProc::LinkTagTable>> tagTables;
        std::vector<std::unique_ptr<std::string>> fieldNames;
        std::unique_ptr<ParameterProc::LinkFramework> framework;
    };

    LinkGate gate_;
    MMSLinkPluginManager manager_;
    SysInfo* defaultSource_;
    std::vector<std::unique_ptr<MMS::ILinkPlugin>> unitPlugins_;
    std::vector<Unit> units_;
};

// The writes of one conversion into the console.
class ConversionWrites {
public:
    explicit ConversionWrites(ConsoleLinks& links) : links_(links) { links_.beginConversionWrites(); }
    ~ConversionWrites() { links_.endConversionWrites(); }
    ConversionWrites(const ConversionWrites&) = delete;
    ConversionWrites& operator=(const ConversionWrites&) = delete;

private:
    ConsoleLinks& links_;
};

} // namespace ParameterLink
