// Owns the link plug-ins of the console's roots and their nodes: attaches
// one plug-in per root of its root table, puts the nodes on them
// (setupNodes), and serves device control's refresh, preview and default
// requests.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SysInfo;

namespace MMS {
class IField;
}
namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class CueStack;
class LinkGate;
class DefaultPlugin;
class MMSLinkPlugin;
class MMSPluginNode;
class MMSStLinkInfo;
class StLink;
class StLinkConsoleSetup;
class StLinkSetup;
class SurroundCue;

class MMSLinkPluginManager {
public:
    MMSLinkPluginManager();
    virtual ~MMSLinkPluginManager();
    MMSLinkPluginManager(const MMSLinkPluginManager&) = delete;
    MMSLinkPluginManager& operator=(const MMSLinkPluginManager&) = delete;

    // Attaches the plug-in of a root (while its field is being defined):
    // 0 also for a root without a row; 0x80000000 for bad arguments or a
    // failed attach.
    uint32_t appendLinkPlugin(MMS::IField* field, const char* rootName, const char* descriptorName,
                              SysInfo* defaultSource);
    uint32_t setupNodes(MMSFUNC::FieldCollection* collection, MMSFUNC::FieldCollection* previewCollection);
    MMSLinkPlugin* findLinkPlugin(const char* rootName) const;
    // The gate of the plug-ins attached from now on (not owned).
    void setGate(const LinkGate* gate) { gate_ = gate; }

    uint32_t applyDefaultValues(MMS::IField* field, const char* path, uint32_t pathSize, const uint32_t* indices,
                                uint32_t indexCount);
    // The stereo-link states from the mixing roots, then the cue stacks.
    uint32_t refreshLinks(uint32_t argument);
    uint32_t refreshStereoLinks();
    uint32_t refreshStereoLinksAll();
    uint32_t setPreviewMode(bool on);

    MMSStLinkInfo* mainInfo() const { return mainInfo_.get(); }
    MMSStLinkInfo* previewInfo() const { return previewInfo_.get(); }
    StLink* mainStereoLink() const { return mainStLink_; }
    StLink* previewStereoLink() const { return previewStLink_; }
    CueStack* cueStack() const { return cueStack_; }
    SurroundCue* surroundCue() const { return surroundCue_; }
    const std::vector<MMSPluginNode*>& nodes() const { return nodes_; }

private:
    template <typename Node>
    Node* addNode(MMSLinkPlugin* plugin, Node* node);

    std::map<std::string, MMSLinkPlugin*> plugins_;
    std::vector<std::unique_ptr<MMSLinkPlugin>> ownedPlugins_;
    std::map<MMS::IField*, DefaultPlugin*> defaults_;
    std::vector<MMSPluginNode*> nodes_;
    StLink* mainStLink_ = nullptr;
    StLink* previewStLink_ = nullptr;
    std::unique_ptr<MMSStLinkInfo> mainInfo_;
    std::unique_ptr<MMSStLinkInfo> previewInfo_;
    CueStack* cueStack_ = nullptr;
    MMSFUNC::FieldCollection* collection_ = nullptr;
    MMSFUNC::FieldCollection* previewCollection_ = nullptr;
    MMS::IField* console_ = nullptr;
    SurroundCue* surroundCue_ = nullptr;
    const LinkGate* gate_ = nullptr;
    StLinkConsoleSetup* mainConsoleSetup_ = nullptr;
    StLinkConsoleSetup* previewConsoleSetup_ = nullptr;
    StLinkSetup* mainSetup_ = nullptr;
    StLinkSetup* previewSetup_ = nullptr;
};

} // namespace ParameterLink
