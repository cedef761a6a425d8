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
//   5. after every show-file load and every conversion into the console:
//      refreshAfterLoad, so that the stereo-link states follow the relations
//      the memory now holds.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LinkFramework.h"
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
    MMSLinkPluginManager& manager() { return manager_; }

private:
    struct Unit {
        std::string name;
        std::unique_ptr<ParameterProc::LinkFramework> framework;
        std::vector<std::unique_ptr<ParameterProc::LinkTagTable>> tagTables;
        std::vector<std::unique_ptr<std::string>> fieldNames;
    };

    MMSLinkPluginManager manager_;
    SysInfo* defaultSource_;
    std::vector<std::unique_ptr<MMS::ILinkPlugin>> unitPlugins_;
    std::vector<Unit> units_;
};

} // namespace ParameterLink
