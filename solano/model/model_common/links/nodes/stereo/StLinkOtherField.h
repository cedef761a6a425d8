// The stereo link on the roots beside the mixing root: while a channel (or
// bus) is linked, a change of a watched parameter is written to its partner;
// when the stereo-link node links a pair, the root's settings of the channel
// are copied onto its partner.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "BoundAddress.h"
#include "LinkTables.h"
#include "MMSPluginAddressSet.h"
#include "MMSPluginNode.h"

namespace MMS {
class IField;
}
namespace MMSFUNC {
class FieldCollection;
}

namespace ParameterLink {

class MMSStLinkInfo;

class StLinkOtherField : public MMSPluginNode {
public:
    StLinkOtherField(MMS::IField* field, const char* rootId, MMSStLinkInfo* info)
        : field_(field), rootId_(rootId), info_(info)
    {
    }

    // Copies the root's settings of channel a to channel b of the kind.
    virtual uint32_t applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count) = 0;
    virtual uint32_t releaseLink(uint32_t kind, uint32_t a, uint32_t* count);
    uint32_t setActive(bool on)
    {
        active_ = on;
        return 0;
    }
    bool isActive() const { return active_; }

protected:
    MMS::IField* field_;
    const char* rootId_;
    MMSStLinkInfo* info_;
    bool active_ = true;
};

// The other-root nodes whose watched table says per entry where the channel
// (and a bus) sits: Console, ConsoleSetup, Setup, Overlay and Volatile.
class StLinkTableNode : public StLinkOtherField {
public:
    StLinkTableNode(MMS::IField* field, const char* rootId, MMSStLinkInfo* info, uint32_t setKind,
                    const tables::OtherRootRow* rows, uint32_t rowCount, const tables::CopyList* copies);

    uint32_t init() override;
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;
    uint32_t applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count) override;
    MMSPluginAddressSet* addressSet() const { return set_.get(); }

protected:
    // Copies a whole entry of channel a to channel b through the field.
    virtual uint32_t copyEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t* count);
    // The value class of an entry's array copy.
    virtual void arrayElement(uint32_t entry, int32_t* type, uint32_t* size);
    uint32_t copyBusFlags(uint32_t busKind, uint32_t a, uint32_t b, uint32_t* count);
    virtual bool resolveThroughCollection() const { return false; }

    const tables::OtherRootRow* rows_;
    uint32_t rowCount_;
    const tables::CopyList* copies_;
    uint32_t setKind_;
    std::unique_ptr<PathAddressSet> set_;
    std::vector<const char*> paths_;
};

class StLinkConsole : public StLinkTableNode {
public:
    StLinkConsole(MMS::IField* console, MMSStLinkInfo* info);
    uint32_t applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count) override;

protected:
    bool resolveThroughCollection() const override { return true; }
};

class StLinkConsoleSetup : public StLinkTableNode {
public:
    StLinkConsoleSetup(MMS::IField* consoleSetup, MMSStLinkInfo* info, bool active);
};

class StLinkSetup : public StLinkTableNode {
public:
    StLinkSetup(MMS::IField* setup, MMSStLinkInfo* info, bool active);

protected:
    void arrayElement(uint32_t entry, int32_t* type, uint32_t* size) override;
};

class StLinkOverlay : public StLinkTableNode {
public:
    StLinkOverlay(MMS::IField* overlay, MMSStLinkInfo* info);
    uint32_t onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                   const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context) override;

protected:
    uint32_t copyEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t* count) override;
    void arrayElement(uint32_t entry, int32_t* type, uint32_t* size) override;
};

class StLinkVolatile : public StLinkTableNode {
public:
    StLinkVolatile(MMSFUNC::FieldCollection* collection, MMS::IField* volatileField, MMSStLinkInfo* info);
    uint32_t init() override;
    uint32_t applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count) override;
    uint32_t releaseLink(uint32_t kind, uint32_t a, uint32_t* count) override;

private:
    MMSFUNC::FieldCollection* collection_;
    BoundAddress cueMode_;
};

} // namespace ParameterLink
