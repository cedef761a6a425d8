#include "Installer.h"

#include <cstdio>

#include <QLoggingCategory>

#include <kestrel/Interfaces.h>

#include "services/PluginHost.h"

namespace KestrelHost {

Q_LOGGING_CATEGORY(pluginLoadLog, "mixport.plugins", QtFatalMsg)

void tracePluginFile(const char* what, const std::string& path, const std::string& reason)
{
    qCWarning(pluginLoadLog, "%s: %s: %s", what, path.c_str(), reason.c_str());
}

namespace {

std::string hex(int32_t rc)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(rc));
    return buffer;
}

} // namespace

int32_t KestrelPluginInstaller::initialize(std::shared_ptr<IKestrelHostLibSetFactory> setFactory)
{
    setFactory_ = std::move(setFactory);
    return setFactory_ ? 0 : Kestrel::code(0x80000001);
}

int32_t KestrelPluginInstaller::addFile(const std::string& path, std::vector<std::string>& candidates)
{
    candidates.push_back(path);
    return 0;
}

int32_t KestrelPluginInstaller::scanFolder(const std::string& folder, std::vector<std::string>& candidates)
{
    return listPluginFiles(folder, candidates);
}

int32_t KestrelPluginInstaller::registerPlugins(int32_t samplingRate, const std::vector<std::string>& candidates,
                                                Catalogue& catalogue,
                                                std::vector<std::pair<std::string, std::string>>& pairs,
                                                std::vector<SkippedCandidate>* skipped)
{
    if (!setFactory_)
        return Kestrel::code(0x80000001);
    // Each candidate is tried once, so each skipped file is logged once.
    auto skip = [&](const std::string& path, std::string reason) {
        tracePluginFile("Plug-in file skipped", path, reason);
        if (skipped)
            skipped->push_back({path, std::move(reason)});
    };
    int32_t key = 0;
    for (const std::string& path : candidates) {
        const int32_t thisKey = key++;
        // The file is opened once and checked as opened; the library is then
        // loaded through that very descriptor.
        const CheckedFile checked = CheckedFile::openBelow(path, pluginRoot_);
        if (!checked.isOpen()) {
            skip(path, "not a file inside the plug-in folder");
            continue;
        }
        std::shared_ptr<IKestrelPluginHost> host = setFactory_->createPluginHost(thisKey);
        if (!host) {
            skip(path, "no plug-in host could be made");
            continue;
        }
        // Whatever happens below, a created plug-in is deleted and its
        // library unloaded before the next candidate.
        struct Guard {
            IKestrelPluginHost* host;
            ~Guard() { host->deletePlugin(); }
        } guard{host.get()};
        int32_t rc = host->createPlugin(checked.loadPath(), setFactory_, 0, 0, samplingRate);
        if (rc < 0) {
            const auto* impl = dynamic_cast<CKestrelPluginHostImpl*>(host.get());
            // The loader names the descriptor it was given; the user knows the file.
            skip(path, checked.naming(impl && !impl->lastError().empty() ? impl->lastError()
                                                                         : "no plug-in created (" + hex(rc) + ")",
                                      path));
            continue;
        }
        uint32_t length = 0;
        if ((rc = host->getPropertyLength("$PluginName", &length)) < 0) {
            skip(path, "no $PluginName property (" + hex(rc) + ")");
            continue;
        }
        if (length > kMaxPluginNameLength) {
            skip(path, "plug-in name longer than 16 characters");
            continue;
        }
        std::string buffer(size_t(length) + 1, '\0');
        if ((rc = host->getProperty("$PluginName", buffer.data(), length)) < 0) {
            skip(path, "$PluginName unreadable (" + hex(rc) + ")");
            continue;
        }
        const std::string name(buffer.c_str());
        if ((rc = catalogue.addAvailablePlugin(path, name, 0, 0, host)) < 0) {
            skip(path, "plug-in description unreadable (" + hex(rc) + ")");
            continue;
        }
        pairs.emplace_back(name, path);
    }
    return 0;
}

} // namespace KestrelHost
