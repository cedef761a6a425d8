// Registration of plug-in libraries: every candidate of the plug-in folder
// is loaded on trial, asked for its "$PluginName" and catalogued; what fails
// is unloaded again, named once in the skipped list and logged once in the
// "mixport.plugins" trace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/Catalogue.h"
#include "loader/Paths.h"

namespace KestrelHost {

// Names a plug-in file in the "mixport.plugins" trace, which is off until
// the user asks for it: "<what>: <path>: <reason>".
void tracePluginFile(const char* what, const std::string& path, const std::string& reason);

class IKestrelHostLibSetFactory;

struct SkippedCandidate {
    std::string path;
    std::string reason;
};

// Longest plug-in name the host keeps (names come from plug-in binaries).
inline constexpr size_t kMaxPluginNameLength = 16;

class KestrelPluginInstaller {
public:
    // 0 when a set factory is held afterwards, else 0x80000001.
    int32_t initialize(std::shared_ptr<IKestrelHostLibSetFactory> setFactory);
    // Plug-ins load only from this folder, as it is resolved now: a
    // candidate outside it (after links are resolved) is skipped, and one
    // inside is loaded through the descriptor that was checked. Without a
    // folder nothing loads.
    void setPluginFolder(const std::string& folder) { pluginRoot_ = resolveFolder(folder); }

    int32_t addFile(const std::string& path, std::vector<std::string>& candidates);
    int32_t scanFolder(const std::string& folder, std::vector<std::string>& candidates);
    // 0, or 0x80000001 without a set factory. Keys 0, 1, ... go to the
    // candidates in list order, whether or not they register.
    int32_t registerPlugins(int32_t samplingRate, const std::vector<std::string>& candidates, Catalogue& catalogue,
                            std::vector<std::pair<std::string, std::string>>& pairs,
                            std::vector<SkippedCandidate>* skipped = nullptr);

private:
    std::shared_ptr<IKestrelHostLibSetFactory> setFactory_;
    std::string pluginRoot_;
};

} // namespace KestrelHost
