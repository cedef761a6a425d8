// The small cue nodes around the cue stack: the cue-mode and surround-cue
// mode announcers of the "Setup" root, the sends-on-fader nodes of the
// "Console" and "ConsoleSetup" roots, and the surround cue of the
// "Volatile" root.
#pragma once
#include <memory>

#include "BoundAddress.h"
#include "MMSPluginAddressSet.h"
#include "MMSPluginNode.h"

namespace MMS {
class IField;
}
namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class CueStack;
class MMSStLinkInfo;

// Tells its observers of a change of "Cue/Mode" or "Preference/CueTargetMode".
class CueMode : public MMSPluginNode, public MMSPluginNodeSubject {
public:
    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    std::unique_ptr<PathAddressSet> set_;
};

// Tells its observers of a change of "SurroundCue/Mode".
class SurroundCueMode : public MMSPluginNode, public MMSPluginNodeSubject {
public:
    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    std::unique_ptr<PathAddressSet> set_;
};

// Sends on fader switched on a course: the selected send of the console
// setup is taken over and the cue stack is told.
class CueSOFConsole : public MMSPluginNode {
public:
    CueSOFConsole(MMSFUNC::FieldCollection* collection, MMS::IField* console, CueStack* cueStack)
        : collection_(collection), console_(console), cueStack_(cueStack)
    {
    }
    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    MMSFUNC::FieldCollection* collection_;
    MMS::IField* console_;
    CueStack* cueStack_;
    std::unique_ptr<PathAddressSet> set_;
    BoundAddress setupSelectedSend_;
};

// The selected send of a course changed while sends on fader is on.
class CueSOF : public MMSPluginNode {
public:
    CueSOF(MMSFUNC::FieldCollection* collection, MMS::IField* consoleSetup, CueStack* cueStack, MMS::IField* console)
        : collection_(collection), consoleSetup_(consoleSetup), cueStack_(cueStack), console_(console)
    {
    }
    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

private:
    MMSFUNC::FieldCollection* collection_;
    MMS::IField* consoleSetup_;
    CueStack* cueStack_;
    MMS::IField* console_;
    std::unique_ptr<PathAddressSet> set_;
    BoundAddress sendsOnFader_;
};

// The surround cue switches of the input channels: a linked pair switches
// together, last-cue mode leaves one source on, "SurroundCue/Clear" clears
// them all and "SurroundCue/Active" tells whether any is on.
class SurroundCue : public MMSPluginNode, public MMSPluginNodeObserver {
public:
    SurroundCue(MMSFUNC::FieldCollection* collection, MMS::IField* volatileField, MMSStLinkInfo* info)
        : collection_(collection), volatile_(volatileField), info_(info)
    {
    }
    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;
    uint32_t update(const OVariant& value, const char* path, uint32_t length, const NodeAddress& address) override;

private:
    bool lastCueMode();
    uint32_t writeWithPartner(const OVariant& value, const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context);
    uint32_t clearAll();
    uint32_t updateActive();

    MMSFUNC::FieldCollection* collection_;
    MMS::IField* volatile_;
    MMSStLinkInfo* info_;
    std::unique_ptr<PathAddressSet> set_;
    BoundAddress mode_;
    bool clearing_ = false;
};

} // namespace ParameterLink
