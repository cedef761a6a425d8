#include "ConsoleLinks.h"

#include <cstring>

#include "Field.h"
#include "LinkResult.h"

namespace ParameterLink {

namespace {

// Device control's table of the plug-ins mounted deeper in a unit's roots.
struct UnitPluginRow {
    UnitType unit;
    const char* rootName;
    const char* mountPath;
    enum Kind { kGainCompensation, kGEQRack, kOscillator } kind;
};
const UnitPluginRow kUnitPlugins[] = {
    {UnitType::TARN, "Processing", "Trestle/InputPort/HeadAmp", UnitPluginRow::kGainCompensation},
    {UnitType::TARN, "PreviewProcessing", "Trestle/InputPort/HeadAmp", UnitPluginRow::kGainCompensation},
    {UnitType::Engine, "Mixing", "GEQRack2", UnitPluginRow::kGEQRack},
    {UnitType::Engine, "Mixing", "DanteRemoteControl/IOUnit/InputPort/HeadAmp", UnitPluginRow::kGainCompensation},
    {UnitType::Engine, "PreviewMixing", "GEQRack2", UnitPluginRow::kGEQRack},
    {UnitType::Engine, "PreviewMixing", "DanteRemoteControl/IOUnit/InputPort/HeadAmp",
     UnitPluginRow::kGainCompensation},
    {UnitType::Engine, "Setup", "Oscillator", UnitPluginRow::kOscillator},
};

} // namespace

ConsoleLinks::ConsoleLinks(SysInfo* defaultSource) : defaultSource_(defaultSource)
{
    manager_.setGate(&gate_);
}

ConsoleLinks::~ConsoleLinks()
{
    // The frameworks go first: their links write through the roots' plug-ins.
    units_.clear();
}

uint32_t ConsoleLinks::appendRoot(MMS::IField* field, UnitType unit, const char* rootName, const char* descriptorName)
{
    if (!field || !rootName || !descriptorName)
        return kLinkFailure;
    uint32_t result = kLinkOk;
    if (unit == UnitType::Console || unit == UnitType::Engine)
        result = manager_.appendLinkPlugin(field, rootName, descriptorName, defaultSource_);
    char rootId[24] = {};
    if (isLinkFailure(field->getRootId(rootId, 0)))
        return result;
    for (const UnitPluginRow& row : kUnitPlugins) {
        const bool unitMatches = row.unit == unit || (row.unit == UnitType::TARN && unit == UnitType::CSIO);
        if (!unitMatches || std::strcmp(row.rootName, rootName) != 0)
            continue;
        std::unique_ptr<ParameterProc::ILinkPluginFactory> factory;
        switch (row.kind) {
        case UnitPluginRow::kGainCompensation:
            factory = std::make_unique<ParameterGainCompensationLink::GainCompensationLinkFactory>();
            break;
        case UnitPluginRow::kGEQRack:
            factory = std::make_unique<GEQRackLinkFactory>();
            break;
        case UnitPluginRow::kOscillator:
            factory = std::make_unique<OscillatorLevelLinkFactory>();
            break;
        }
        std::unique_ptr<MMS::ILinkPlugin> plugin(factory->create());
        if (!plugin)
            continue;
        if (auto* gated = dynamic_cast<GatedPlugin*>(plugin.get()))
            gated->setGate(&gate_);
        // Mount paths lie below the root; a root without the collection gets no plug-in.
        if (isLinkFailure(field->attachLinkPlugin(plugin.get(), rootId, row.mountPath,
                                                  uint32_t(std::strlen(row.mountPath) + 1))))
            continue;
        unitPlugins_.push_back(std::move(plugin));
    }
    return result;
}

uint32_t ConsoleLinks::setupNodes(MMSFUNC::FieldCollection* collection, MMSFUNC::FieldCollection* previewCollection)
{
    return manager_.setupNodes(collection, previewCollection);
}

ParameterProc::LinkFramework* ConsoleLinks::addUnit(const char* unitName, UnitType type, bool previewLinks)
{
    std::unique_ptr<ParameterProc::LinkFramework> framework;
    switch (type) {
    case UnitType::Console:
        framework = std::make_unique<ParameterProc::LinkFrameworkConsole>();
        break;
    case UnitType::Engine:
        framework = std::make_unique<ParameterProc::LinkFrameworkEngine>();
        break;
    case UnitType::TARN:
    case UnitType::CSIO:
        framework = std::make_unique<ParameterProc::LinkFrameworkTARN>();
        break;
    case UnitType::Other:
        return nullptr;
    }
    framework->setPreviewLinks(previewLinks ? 1 : 0);
    framework->setGate(&gate_);
    Unit unit;
    unit.name = unitName ? unitName : "";
    unit.framework = std::move(framework);
    units_.push_back(std::move(unit));
    return units_.back().framework.get();
}

uint32_t ConsoleLinks::registerField(const char* frameworkUnit, const char* fieldUnit, const char* fieldName,
                                     MMS::IField* field)
{
    const std::string name = frameworkUnit ? frameworkUnit : "";
    for (Unit& unit : units_) {
        if (unit.name != name)
            continue;
        if (!fieldName || !field)
            return kLinkBadArgument;
        // Each framework keeps its own link slots: it frees them when it goes.
        unit.tagTables.push_back(std::make_unique<ParameterProc::LinkTagTable>(field));
        unit.fieldNames.push_back(std::make_unique<std::string>(fieldName));
        return unit.framework->registerField(fieldUnit, unit.fieldNames.back()->c_str(), field,
                                             unit.tagTables.back().get());
    }
    return kLinkNotFound;
}

uint32_t ConsoleLinks::startFrameworks()
{
    uint32_t result = kLinkOk;
    for (Unit& unit : units_) {
        uint32_t r = unit.framework->createLinks(unit.name.c_str());
        if (!isLinkFailure(r))
            r = unit.framework->start();
        if (isLinkFailure(r) && !isLinkFailure(result))
            result = r;
    }
    return result;
}

uint32_t ConsoleLinks::endConversionWrites()
{
    gate_.open();
    if (gate_.isClosed())
        return kLinkOk;
    return manager_.refreshLinks(0);
}

ParameterProc::LinkFramework* ConsoleLinks::framework(const char* unitName) const
{
    const std::string name = unitName ? unitName : "";
    for (const Unit& unit : units_)
        if (unit.name == name)
            return unit.framework.get();
    return nullptr;
}

} // namespace ParameterLink
