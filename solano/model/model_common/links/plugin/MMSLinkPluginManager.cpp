#include "MMSLinkPluginManager.h"

#include <cstring>
#include <new>

#include "CueNodes.h"
#include "CueStack.h"
#include "DefaultPlugin.h"
#include "Field.h"
#include "FieldCollection.h"
#include "LinkResult.h"
#include "LinkTables.h"
#include "MMSLinkPlugin.h"
#include "MMSStLinkInfo.h"
#include "StLink.h"
#include "PanLink.h"
#include "StLinkOtherField.h"
#include "StLinkProcessing.h"

namespace ParameterLink {

MMSLinkPluginManager::MMSLinkPluginManager()
    : mainInfo_(std::make_unique<MMSStLinkInfo>()), previewInfo_(std::make_unique<MMSStLinkInfo>())
{
    nodes_.reserve(64);
}

MMSLinkPluginManager::~MMSLinkPluginManager()
{
    defaults_.clear();
    for (MMSPluginNode* node : nodes_)
        delete node;
    nodes_.clear();
    // A plug-in that goes takes itself out of its root's table (when the root
    // is still there), so the root never calls a deleted plug-in.
    plugins_.clear();
    ownedPlugins_.clear();
}

uint32_t MMSLinkPluginManager::appendLinkPlugin(MMS::IField* field, const char* rootName, const char* descriptorName,
                                                SysInfo* defaultSource)
{
    if (!field || !rootName || !descriptorName)
        return kLinkFailure;
    const tables::RootTableRow* row = nullptr;
    for (const tables::RootTableRow& r : tables::kRootTable)
        if (std::strcmp(r.rootName, rootName) == 0 && std::strcmp(r.descriptor, descriptorName) == 0) {
            row = &r;
            break;
        }
    if (!row)
        return kLinkOk;
    std::unique_ptr<MMSLinkPlugin> plugin(new (std::nothrow) MMSLinkPlugin);
    if (!plugin)
        return kLinkFailure;
    plugin->setGate(gate_);
    // Every plug-in of the table is mounted at its root's top collection.
    if (isLinkFailure(field->attachLinkPluginById(plugin.get(), row->rootId, nullptr, 0)))
        return kLinkFailure;
    MMSLinkPlugin* attached = plugin.get();
    ownedPlugins_.push_back(std::move(plugin));
    plugins_.emplace(row->rootName, attached);
    const uint32_t kind = row->field;
    if (kind == 0 || kind == 1 || kind == 4 || kind == 149 || kind == 151) {
        if (DefaultPlugin* node = new (std::nothrow) DefaultPlugin(field, kind, defaultSource)) {
            attached->addNode(node);
            nodes_.push_back(node);
            defaults_[field] = node;
        }
        const uint32_t r = attached->bindNodes();
        if (isLinkFailure(r))
            return r;
    }
    if (std::strcmp(row->rootName, "Console") == 0)
        console_ = field;
    return kLinkOk;
}

MMSLinkPlugin* MMSLinkPluginManager::findLinkPlugin(const char* rootName) const
{
    if (!rootName)
        return nullptr;
    auto it = plugins_.find(rootName);
    return it == plugins_.end() ? nullptr : it->second;
}

template <typename Node>
Node* MMSLinkPluginManager::addNode(MMSLinkPlugin* plugin, Node* node)
{
    if (!node)
        return nullptr;
    plugin->addNode(node);
    nodes_.push_back(node);
    return node;
}

uint32_t MMSLinkPluginManager::setupNodes(MMSFUNC::FieldCollection* collection,
                                          MMSFUNC::FieldCollection* previewCollection)
{
    collection_ = collection;
    previewCollection_ = previewCollection;
    MMSStLinkInfo* main = mainInfo_.get();
    MMSStLinkInfo* preview = previewInfo_.get();
    auto fieldOf = [](MMSFUNC::FieldCollection* c, uint32_t n) -> MMS::IField* { return c ? c->getField(n) : nullptr; };
    auto join = [](StLink* stLink, StLinkOtherField* node) {
        if (stLink && node)
            stLink->addOtherField(node);
    };

    // 1, 2: the mixing roots.
    if (MMSLinkPlugin* p = findLinkPlugin("Mixing")) {
        mainStLink_ = addNode(p, new (std::nothrow) StLink(collection, main));
        addNode(p, new (std::nothrow) PanLink(main));
        addNode(p, new (std::nothrow) TheatreSelectLinkMixing(collection, main));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    if (MMSLinkPlugin* p = previewCollection ? findLinkPlugin("PreviewMixing") : nullptr) {
        previewStLink_ = addNode(p, new (std::nothrow) StLink(previewCollection, preview));
        addNode(p, new (std::nothrow) PanLink(preview));
        addNode(p, new (std::nothrow) TheatreSelectLinkMixing(previewCollection, preview));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 3, 4: the head-amp gains.
    MMS::IField* processing = fieldOf(collection, 3);
    if (MMSLinkPlugin* p = processing ? findLinkPlugin("Processing") : nullptr) {
        join(mainStLink_, addNode(p, new (std::nothrow) StLinkProcessing(collection, processing, main)));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    MMS::IField* previewProcessing = fieldOf(previewCollection, 3);
    if (MMSLinkPlugin* p = previewProcessing ? findLinkPlugin("PreviewProcessing") : nullptr) {
        join(previewStLink_,
             addNode(p, new (std::nothrow) StLinkProcessing(previewCollection, previewProcessing, preview)));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 5: the volatile root.
    MMS::IField* volatileField = fieldOf(collection, 6);
    if (MMSLinkPlugin* p = volatileField ? findLinkPlugin("Volatile") : nullptr) {
        cueStack_ = addNode(p, new (std::nothrow) CueStack(collection, volatileField, main));
        join(mainStLink_, addNode(p, new (std::nothrow) StLinkVolatile(collection, volatileField, main)));
        surroundCue_ = addNode(p, new (std::nothrow) SurroundCue(collection, volatileField, main));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 6: the console root.
    if (MMSLinkPlugin* p = console_ ? findLinkPlugin("Console") : nullptr) {
        addNode(p, new (std::nothrow) CueSOFConsole(collection, console_, cueStack_));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 7: the console setup.
    MMS::IField* consoleSetup = fieldOf(collection, 149);
    if (MMSLinkPlugin* p = consoleSetup ? findLinkPlugin("ConsoleSetup") : nullptr) {
        addNode(p, new (std::nothrow) CueSOF(collection, consoleSetup, cueStack_, console_));
        mainConsoleSetup_ = addNode(p, new (std::nothrow) StLinkConsoleSetup(consoleSetup, main, true));
        previewConsoleSetup_ = addNode(p, new (std::nothrow) StLinkConsoleSetup(consoleSetup, preview, false));
        join(mainStLink_, mainConsoleSetup_);
        join(previewStLink_, previewConsoleSetup_);
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 8: the setup.
    MMS::IField* setup = fieldOf(collection, 4);
    if (MMSLinkPlugin* p = setup ? findLinkPlugin("Setup") : nullptr) {
        CueMode* cueMode = addNode(p, new (std::nothrow) CueMode);
        SurroundCueMode* surroundMode = addNode(p, new (std::nothrow) SurroundCueMode);
        mainSetup_ = addNode(p, new (std::nothrow) StLinkSetup(setup, main, true));
        previewSetup_ = addNode(p, new (std::nothrow) StLinkSetup(setup, preview, false));
        for (MMSPluginNodeSubject* subject : {static_cast<MMSPluginNodeSubject*>(cueMode),
                                              static_cast<MMSPluginNodeSubject*>(surroundMode)}) {
            if (!subject)
                continue;
            if (cueStack_)
                subject->addObserver(cueStack_);
            if (surroundCue_)
                subject->addObserver(surroundCue_);
        }
        join(mainStLink_, mainSetup_);
        join(previewStLink_, previewSetup_);
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 9: the overlay.
    MMS::IField* overlay = fieldOf(collection, 5);
    if (MMSLinkPlugin* p = overlay ? findLinkPlugin("Overlay") : nullptr) {
        join(mainStLink_, addNode(p, new (std::nothrow) StLinkOverlay(overlay, main)));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    // 10: the console root's stereo link.
    if (MMSLinkPlugin* p = console_ ? findLinkPlugin("Console") : nullptr) {
        join(mainStLink_, addNode(p, new (std::nothrow) StLinkConsole(console_, main)));
        if (uint32_t r = p->bindNodes(); isLinkFailure(r))
            return r;
    }
    return kLinkOk;
}

uint32_t MMSLinkPluginManager::applyDefaultValues(MMS::IField* field, const char* path, uint32_t pathSize,
                                                  const uint32_t* indices, uint32_t indexCount)
{
    if (!field)
        return kLinkFailure;
    auto it = defaults_.find(field);
    if (it == defaults_.end())
        return kLinkOk;
    if (!it->second)
        return kLinkFailure;
    return it->second->applyDefaults(field, path, pathSize, indices, indexCount);
}

uint32_t MMSLinkPluginManager::refreshStereoLinks()
{
    for (StLink* node : {mainStLink_, previewStLink_})
        if (node && isLinkFailure(node->refresh()))
            return kLinkFailure;
    return kLinkOk;
}

uint32_t MMSLinkPluginManager::refreshLinks(uint32_t argument)
{
    if (isLinkFailure(refreshStereoLinks()))
        return kLinkFailure;
    if (cueStack_ && isLinkFailure(cueStack_->refresh(argument)))
        return kLinkFailure;
    return kLinkOk;
}

uint32_t MMSLinkPluginManager::refreshStereoLinksAll()
{
    uint32_t r = 0;
    for (StLink* node : {mainStLink_, previewStLink_})
        if (node)
            r |= node->refresh();
    return r;
}

uint32_t MMSLinkPluginManager::setPreviewMode(bool on)
{
    if (mainConsoleSetup_)
        mainConsoleSetup_->setActive(!on);
    if (mainSetup_)
        mainSetup_->setActive(!on);
    if (previewConsoleSetup_)
        previewConsoleSetup_->setActive(on);
    if (previewSetup_)
        previewSetup_->setActive(on);
    return refreshStereoLinks();
}

} // namespace ParameterLink
