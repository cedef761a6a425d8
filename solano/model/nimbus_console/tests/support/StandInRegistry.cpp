#include "StandInRegistry.h"

#include <cstring>

#include "DescriptorLoader.h"
#include "olib_OVariant.h"

namespace nimbus_test {

namespace {

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

struct Source {
    const char* file;  // null: a memory without roots (no card fitted)
    bool found;
};

// The descriptor a memory of the given unit kind and base name loads.
Source sourceOf(const std::string& unit, const std::string& name)
{
    static const std::map<std::string, const char*> kShared = {
        {"Mixing", "Mixing.xml"},       {"Overlay", "Overlay.xml"},
        {"Setup", "Setup.xml"},         {"Volatile", "Volatile.xml"},
        {"Trigger", "Trigger.xml"},     {"Backup", "Backup.xml"},
        {"Status", "Status.xml"},       {"Processing", "Processing.xml"},
        {"SnakeNetwork", "SnakeNetwork.xml"}, {"ConsoleNetwork", "ConsoleNetwork.xml"},
        {"PresetList", "mms_PresetList.xml"}, {"SceneList", "mms_SceneList.xml"},
        {"SceneInfo", "mms_SceneInfo.xml"},   {"PresetInfo", "mms_PresetInfo.xml"},
        {"Property", "Property.xml"},   {"CoralRack", "CoralRack.xml"},
        {"RemoteInfo", "RemoteInfo.xml"}, {"ConsoleSetup", "ConsoleSetup.xml"},
        {"ConsoleStatus", "ConsoleStatus.xml"}, {"ConsoleVolatile", "ConsoleVolatile.xml"},
        {"ConsoleProperty", "ConsoleProperty.xml"}, {"Console", "Console.xml"},
        {"Cache", "Cache.xml"},         {"ToDevCtrl", "ToDevCtrl.xml"},
    };
    if (name == "CardSetup" || name == "CardStatus")
        return {nullptr, true};
    if (unit == "TARN" || unit == "CSIO") {
        const std::string prefix = unit == "TARN" ? "Tarn" : "LocalIO";
        static const std::set<std::string> kUnitMemories = {"Processing", "Setup", "Status", "Backup"};
        if (!kUnitMemories.count(name))
            return {nullptr, false};
        static std::map<std::string, std::string> names;
        auto& file = names[prefix + name];
        file = prefix + name + ".xml";
        return {file.c_str(), true};
    }
    for (const char* numbered : {"ConsoleSceneInfo", "ConsoleMixing", "ConsoleCoralRack", "ConsoleRecallSafe"}) {
        const size_t n = std::strlen(numbered);
        if (unit.empty() && name.size() == n + 1 && name.compare(0, n, numbered) == 0) {
            static const std::map<std::string, const char*> kFiles = {
                {"ConsoleSceneInfo", "mms_SceneInfo.xml"}, {"ConsoleMixing", "Mixing.xml"},
                {"ConsoleCoralRack", "CoralRack.xml"},     {"ConsoleRecallSafe", "Setup.xml"}};
            return {kFiles.at(numbered), true};
        }
    }
    auto it = kShared.find(name);
    return it == kShared.end() ? Source{nullptr, false} : Source{it->second, true};
}

} // namespace

uint32_t StandInFacade::setDefaultPrms()
{
    return field_->setDefaultPrms(nullptr, 0, false, client_);
}

MMS::Field* StandInRegistry::memory(const std::string& itemPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = memories_.find(itemPath);
    if (it != memories_.end())
        return it->second.get();
    std::string unit, name = itemPath;
    if (const size_t slash = itemPath.find('/'); slash != std::string::npos) {
        const std::string prefix = itemPath.substr(0, slash);
        name = itemPath.substr(slash + 1);
        unit = prefix.rfind("Engine", 0) == 0 ? "Engine" : prefix.rfind("TARN", 0) == 0 ? "TARN" : "CSIO";
    }
    if (name.rfind("Preview", 0) == 0)
        name = name.substr(7);
    const Source source = sourceOf(unit, name);
    if (!source.found)
        return nullptr;
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    if (source.file) {
        const std::string folder = KX40_DESCRIPTORS;
        const MMS::Result r = mms_loadDefinitionXml(
            field.get(), name.c_str(), uint32_t(name.size() + 1), name.c_str(), uint32_t(name.size() + 1),
            folder.c_str(), uint32_t(folder.size() + 1), source.file, uint32_t(std::strlen(source.file) + 1),
            MMS::kFinishReady, kSymbols, 2);
        if (MMS::isFailure(r))
            return nullptr;
    }
    return (memories_[itemPath] = std::move(field)).get();
}

uint32_t StandInRegistry::acquireFacade(ModelFramework::IFacadeLink** facade, const char* itemPath, bool, uint32_t,
                                        uint32_t, uint32_t clientId)
{
    if (!facade || !itemPath)
        return 0x80000000u;
    if (refused.count(itemPath))
        return 0x80000007u;
    MMS::Field* field = memory(itemPath);
    if (!field)
        return 0x80000007u;
    std::lock_guard<std::mutex> lock(mutex_);
    facades_.push_back(std::make_unique<StandInFacade>(field, clientId, itemPath));
    acquired_.push_back(itemPath);
    *facade = facades_.back().get();
    return 0;
}

uint32_t StandInRegistry::releaseFacade(ModelFramework::IFacadeLink* facade, const char*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = facades_.begin(); it != facades_.end(); ++it) {
        if (it->get() == facade) {
            facades_.erase(it);
            return 0;
        }
    }
    return 0x80000000u;
}

size_t StandInRegistry::acquisitions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return acquired_.size();
}

size_t StandInRegistry::held() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return facades_.size();
}

std::vector<std::string> StandInRegistry::acquiredPaths() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return acquired_;
}

OVariant readPath(MMS::IField& field, const std::string& path, std::vector<uint32_t> indices)
{
    indices.resize(8, 0);
    OVariant value;
    field.getPrm(&value, nullptr, nullptr, path.c_str(), uint32_t(path.size() + 1), indices.data(), 8, false, 0);
    return value;
}

} // namespace nimbus_test
