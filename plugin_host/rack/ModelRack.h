// The Coral racks of one model object: its own registry over the model's
// plug-in folder beside the program and its rack host. Each model object
// makes its own; nothing is shared between two of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rack/RackHost.h"

namespace KestrelHost {

struct ModelRack {
    std::shared_ptr<CKestrelHostLib> registry;
    std::unique_ptr<RackHost> host;
};

inline constexpr const char* kKx40PluginFolder = "KX40/Plugins/CoralRack/Win32";
inline constexpr const char* kTqPluginFolder = "TQ/CoralRack";

// <programFolder>/<relative>, with "." and ".." folded away.
std::string pluginFolderBeside(const std::string& programFolder, const std::string& relative);

// Starts the racks of a TQ model: 8 slots a rack, each plug-in placed at a
// multiple of its span, the spans from the TQ library's plug-in table.
// 0, or the failure (the racks are made all the same, empty, so that the
// model can go on without plug-ins and name what it could not carry).
int32_t startTqRack(const std::string& programFolder, int32_t rackCount,
                    std::function<int32_t(const std::string&, int32_t*)> span, ModelRack* rack,
                    std::vector<SkippedCandidate>* skipped = nullptr);

// Starts the racks of a KX40 model: 16 slots a rack, spans from the rack
// table of the operating mode's variant.
int32_t startKx40Rack(const std::string& programFolder, int32_t rackCount, RackTableVariant variant, ModelRack* rack,
                      std::vector<SkippedCandidate>* skipped = nullptr);

} // namespace KestrelHost
