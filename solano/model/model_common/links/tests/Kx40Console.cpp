#include "Kx40Console.h"

#include <cstring>
#include <stdexcept>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "LinkFramework.h"
#include "LinkResult.h"
#include "config/FieldCollectionForNimbus.h"

namespace linktest {

using ParameterLink::UnitType;

namespace {
const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
} // namespace

const std::vector<MemorySpec>& consoleMemories()
{
    static const std::vector<MemorySpec> specs = {
        {"Mixing", "Mixing", "Mixing.xml", UnitType::Engine, "Mixing"},
        {"PreviewMixing", "Mixing", "Mixing.xml", UnitType::Engine, "PreviewMixing"},
        {"Processing", "Processing", "Processing.xml", UnitType::Engine, "Processing"},
        {"PreviewProcessing", "Processing", "Processing.xml", UnitType::Engine, "PreviewProcessing"},
        {"Setup", "Setup", "Setup.xml", UnitType::Engine, "Setup"},
        {"Overlay", "Overlay", "Overlay.xml", UnitType::Engine, "Overlay"},
        {"Volatile", "Volatile", "Volatile.xml", UnitType::Engine, "Volatile"},
        {"Property", "Property", "Property.xml", UnitType::Engine, "Property"},
        {"SceneInfo", "SceneInfo", "mms_SceneInfo.xml", UnitType::Engine, "SceneInfo"},
        {"PreviewSceneInfo", "SceneInfo", "mms_SceneInfo.xml", UnitType::Engine, "PreviewSceneInfo"},
        {"SELF/ConsoleSetup", "ConsoleSetup", "ConsoleSetup.xml", UnitType::Console, "ConsoleSetup"},
        {"SELF/Console", "Console", "Console.xml", UnitType::Console, "Console"},
        {"SELF/ConsoleProperty", "ConsoleProperty", "ConsoleProperty.xml", UnitType::Console, "ConsoleProperty"},
        {"SELF/ConsoleVolatile", "ConsoleVolatile", "ConsoleVolatile.xml", UnitType::Console, "ConsoleVolatile"},
        {"SELF/ConsoleSceneInfo", "SceneInfo", "mms_SceneInfo.xml", UnitType::Console, "ConsoleSceneInfo"},
        {"TARN000/Processing", "Processing", "TarnProcessing.xml", UnitType::TARN, "Processing"},
        {"TARN000/PreviewProcessing", "Processing", "TarnProcessing.xml", UnitType::TARN, "PreviewProcessing"},
        {"CSIO00/Processing", "Processing", "LocalIOProcessing.xml", UnitType::CSIO, "Processing"},
        // The console's scene memories.
        {"SELF/ConsoleMixing0", "Mixing", "Mixing.xml", UnitType::Other, "ConsoleMixing0"},
        {"SELF/ConsoleMixing1", "Mixing", "Mixing.xml", UnitType::Other, "ConsoleMixing1"},
        {"SELF/ConsoleMixing2", "Mixing", "Mixing.xml", UnitType::Other, "ConsoleMixing2"},
        {"SELF/ConsoleSceneInfo0", "SceneInfo", "mms_SceneInfo.xml", UnitType::Other, "ConsoleSceneInfo0"},
        {"SELF/ConsoleSceneInfo1", "SceneInfo", "mms_SceneInfo.xml", UnitType::Other, "ConsoleSceneInfo1"},
        {"SELF/ConsoleSceneInfo2", "SceneInfo", "mms_SceneInfo.xml", UnitType::Other, "ConsoleSceneInfo2"},
    };
    return specs;
}

MMS::IField* NamedFields::getField(const char* name)
{
    auto it = fields.find(name ? name : "");
    return it == fields.end() ? nullptr : it->second;
}

std::vector<std::string> Kx40Console::rackUnits()
{
    std::vector<std::string> units;
    char name[16];
    for (int side : {0, 1})
        for (int n = 0; n < 12; ++n) {
            std::snprintf(name, sizeof name, "TARN%d%02d", side, n);
            units.push_back(name);
        }
    units.push_back("CSIO00");
    units.push_back("CSIO01");
    return units;
}

Kx40Console::Kx40Console() : Kx40Console(Options{}) {}

Kx40Console::Kx40Console(Options options)
{
    build(options);
}

Kx40Console::~Kx40Console()
{
    // The links go before the memories they are attached to.
    links_.reset();
    collection_.reset();
    previewCollection_.reset();
}

void Kx40Console::build(Options options)
{
    links_ = std::make_unique<ParameterLink::ConsoleLinks>();
    const std::string folder = KX40_DESCRIPTORS;
    for (const MemorySpec& m : consoleMemories()) {
        auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
        const MMS::Result r = mms_loadDefinitionXml(
            field.get(), nullptr, 0, m.rootId, uint32_t(std::strlen(m.rootId) + 1), folder.c_str(),
            uint32_t(folder.size() + 1), m.descriptor, uint32_t(std::strlen(m.descriptor) + 1),
            MMS::kFinishLayout | MMS::kLoadStrict, kSymbols, 2);
        if (MMS::isFailure(r))
            throw std::runtime_error(std::string("cannot lay out ") + m.descriptor);
        // Device control appends the link plug-ins while the memory is laid out.
        if (ParameterLink::isLinkFailure(links_->appendRoot(field.get(), m.unit, m.rootName, m.descriptor)))
            throw std::runtime_error(std::string("cannot append the links of ") + m.name);
        broker_.fields[m.name] = field.get();
        roots_[m.name] = m.rootId;
        fields_[m.name] = std::move(field);
    }
    for (auto& [name, field] : fields_)
        if (MMS::isFailure(field->endDefinition(true)))
            throw std::runtime_error("cannot finish " + name);

    auto plain = std::make_unique<MMSFUNC::FieldCollectionForNimbus>();
    plain->setFieldBroker(&broker_);
    auto preview = std::make_unique<MMSFUNC::PreviewableFieldCollectionForNimbus>(true);
    preview->setFieldBroker(&broker_);
    collection_ = std::move(plain);
    previewCollection_ = std::move(preview);
    if (ParameterLink::isLinkFailure(links_->setupNodes(collection_.get(), previewCollection_.get())))
        throw std::runtime_error("cannot set up the link nodes");
    if (!options.frameworks)
        return;

    // The console's framework sees its own memories and the engine's and
    // racks' under their unit names; the engine's and the racks' see their own.
    auto registerAll = [this](const char* frameworkUnit, bool engineOwn) {
        for (const MemorySpec& m : consoleMemories()) {
            MMS::IField* f = fields_.at(m.name).get();
            std::string name = m.name;
            const size_t slash = name.find('/');
            const std::string local = slash == std::string::npos ? name : name.substr(slash + 1);
            if (name.rfind("SELF/", 0) == 0) {
                links_->registerField(frameworkUnit, "", local.c_str(), f);
            } else if (slash == std::string::npos) {
                links_->registerField(frameworkUnit, engineOwn ? "" : "Engine00", local.c_str(), f);
            } else if (name.rfind("TARN000/", 0) == 0) {
                for (const std::string& unit : rackUnits())
                    if (unit.rfind("TARN", 0) == 0)
                        links_->registerField(frameworkUnit, unit.c_str(), local.c_str(), f);
            } else if (name.rfind("CSIO00/", 0) == 0) {
                for (const char* unit : {"CSIO00", "CSIO01"})
                    links_->registerField(frameworkUnit, unit, local.c_str(), f);
            }
        }
    };
    links_->addUnit("", UnitType::Console, options.previewLinks);
    registerAll("", false);
    links_->addUnit("Engine00", UnitType::Engine, options.previewLinks);
    registerAll("Engine00", true);
    links_->addUnit("TARN000", UnitType::TARN, false);
    links_->registerField("TARN000", "", "Processing", fields_.at("TARN000/Processing").get());
    links_->registerField("TARN000", "", "PreviewProcessing", fields_.at("TARN000/PreviewProcessing").get());
    links_->addUnit("CSIO00", UnitType::CSIO, false);
    links_->registerField("CSIO00", "", "Processing", fields_.at("CSIO00/Processing").get());
    if (ParameterLink::isLinkFailure(links_->startFrameworks()))
        throw std::runtime_error("cannot start the link frameworks");
}

const char* Kx40Console::fieldUnit(const char* frameworkUnit, const std::string& fieldName)
{
    // The console's framework knows the engine's memories under the engine's name.
    const bool engineMemory = fieldName.find('/') == std::string::npos;
    return engineMemory && frameworkUnit && !*frameworkUnit ? "Engine00" : "";
}

MMS::IField* Kx40Console::field(const std::string& name) const
{
    auto it = fields_.find(name);
    if (it == fields_.end())
        it = fields_.find("SELF/" + name);
    return it == fields_.end() ? nullptr : it->second.get();
}

const char* Kx40Console::rootOf(const std::string& name) const
{
    auto it = roots_.find(name);
    if (it == roots_.end())
        it = roots_.find("SELF/" + name);
    return it == roots_.end() ? nullptr : it->second.c_str();
}

bool Kx40Console::ids(const std::string& fieldName, const char* path, uint32_t* out, uint32_t* levels) const
{
    MMS::IField* f = field(fieldName);
    return f && !MMS::isFailure(f->getNodeIds(out, levels, 5, rootOf(fieldName), path,
                                               uint32_t(std::strlen(path) + 1)));
}

uint32_t Kx40Console::set(const std::string& fieldName, const char* path, Indices indices, const OVariant& value)
{
    MMS::IField* f = field(fieldName);
    if (!f)
        return ParameterLink::kLinkNotFound;
    std::vector<uint32_t> at(indices);
    at.resize(5, 0);
    return f->setPrm(value, rootOf(fieldName), path, uint32_t(std::strlen(path) + 1), at.data(), 5, true, 0, 0, 0,
                     nullptr);
}

uint32_t Kx40Console::getResult(const std::string& fieldName, const char* path, Indices indices,
                                OVariant* value) const
{
    MMS::IField* f = field(fieldName);
    if (!f)
        return ParameterLink::kLinkNotFound;
    std::vector<uint32_t> at(indices);
    at.resize(5, 0);
    return f->getPrm(value, nullptr, rootOf(fieldName), path, uint32_t(std::strlen(path) + 1), at.data(), 5, false,
                     0);
}

int32_t Kx40Console::get(const std::string& fieldName, const char* path, Indices indices) const
{
    OVariant v;
    if (MMS::isFailure(getResult(fieldName, path, indices, &v)))
        throw std::runtime_error(std::string("cannot read ") + fieldName + "/" + path);
    return int32_t(v.getInteger());
}

std::string Kx40Console::getText(const std::string& fieldName, const char* path, Indices indices) const
{
    OVariant v;
    if (MMS::isFailure(getResult(fieldName, path, indices, &v)))
        throw std::runtime_error(std::string("cannot read ") + fieldName + "/" + path);
    const char* s = v.getString();
    return s ? s : "";
}

bool Kx40Console::place(const char* frameworkName, const std::string& fieldName, const char* path, Indices indices,
                        Place& out)
{
    out.framework = links_->framework(frameworkName);
    out.field = field(fieldName);
    if (!out.framework || !out.field || !ids(fieldName, path, out.nodeIds, &out.levels))
        return false;
    out.at.assign(indices);
    out.at.resize(5, 0);
    return true;
}

uint32_t Kx40Console::write(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                            const OVariant& value, uint32_t option)
{
    Place p;
    if (!place(unit, fieldName, path, indices, p))
        return ParameterLink::kLinkNotFound;
    const std::string local = fieldName.rfind("SELF/", 0) == 0 ? fieldName.substr(5) : fieldName;
    ParameterProc::WriteArgs args;
    args.option = option;
    const uint32_t r = p.framework->setPrm(value, fieldUnit(unit, fieldName), local.c_str(), rootOf(fieldName),
                                           p.nodeIds, p.at.data(), p.levels, args);
    if (r == ParameterLink::kLinkNotTaken || r == ParameterLink::kLinkWrongState)
        p.field->setPrmById(value, rootOf(fieldName), p.nodeIds, p.at.data(), p.levels, true, option, 0, 0, nullptr);
    return r;
}

uint32_t Kx40Console::writeUnit(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                                const OVariant& value)
{
    Place p;
    if (!place("Engine00", fieldName, path, indices, p))
        return ParameterLink::kLinkNotFound;
    const std::string local = fieldName.substr(fieldName.find('/') + 1);
    const uint32_t r = p.framework->setPrm(value, unit, local.c_str(), rootOf(fieldName), p.nodeIds, p.at.data(),
                                           p.levels, ParameterProc::WriteArgs{});
    if (ParameterLink::isLinkFailure(r) || r == ParameterLink::kLinkNotTaken)
        p.field->setPrmById(value, rootOf(fieldName), p.nodeIds, p.at.data(), p.levels, true, 0, 0, 0, nullptr);
    return r;
}

uint32_t Kx40Console::read(const char* unit, const std::string& fieldName, const char* path, Indices indices,
                           OVariant* value)
{
    Place p;
    if (!place(unit, fieldName, path, indices, p))
        return ParameterLink::kLinkNotFound;
    const std::string local = fieldName.rfind("SELF/", 0) == 0 ? fieldName.substr(5) : fieldName;
    const uint32_t r = p.framework->getPrm(value, fieldUnit(unit, fieldName), local.c_str(), rootOf(fieldName),
                                           p.nodeIds, p.at.data(), p.levels, {});
    if (r == ParameterLink::kLinkNotTaken || r == ParameterLink::kLinkWrongState)
        return p.field->getPrmById(value, nullptr, rootOf(fieldName), p.nodeIds, p.at.data(), p.levels, false, 0);
    return r;
}

} // namespace linktest
