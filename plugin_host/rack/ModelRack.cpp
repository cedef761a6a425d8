#include "ModelRack.h"

#include <filesystem>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

std::string pluginFolderBeside(const std::string& programFolder, const std::string& relative)
{
    return (std::filesystem::path(programFolder) / relative).lexically_normal().generic_string();
}

namespace {

int32_t start(CKestrelHostLib* registry, const std::string& folder, std::vector<SkippedCandidate>* skipped)
{
    const int32_t r = registry->open(folder, 48000, skipped);
    return r;
}

} // namespace

int32_t startTqRack(const std::string& programFolder, int32_t rackCount,
                    std::function<int32_t(const std::string&, int32_t*)> span, ModelRack* rack,
                    std::vector<SkippedCandidate>* skipped)
{
    if (!rack || !span)
        return Kestrel::code(0x80000001);
    rack->host.reset();
    rack->registry = std::make_shared<CKestrelHostLib>(EditorRule::Tq, RackTableVariant::Full);
    const int32_t r = start(rack->registry.get(), pluginFolderBeside(programFolder, kTqPluginFolder), skipped);
    RackGeometry geometry;
    geometry.slots = 8;
    geometry.aligned = true;
    geometry.span = std::move(span);
    rack->host = std::make_unique<RackHost>(*rack->registry, rackCount, std::move(geometry));
    return r;
}

int32_t startKx40Rack(const std::string& programFolder, int32_t rackCount, RackTableVariant variant, ModelRack* rack,
                      std::vector<SkippedCandidate>* skipped)
{
    if (!rack)
        return Kestrel::code(0x80000001);
    rack->host.reset();
    rack->registry = std::make_shared<CKestrelHostLib>(EditorRule::Kx40, variant);
    const int32_t r = start(rack->registry.get(), pluginFolderBeside(programFolder, kKx40PluginFolder), skipped);
    rack->host = std::make_unique<RackHost>(*rack->registry, rackCount);
    return r;
}

} // namespace KestrelHost
