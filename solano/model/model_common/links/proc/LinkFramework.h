// The registry and dispatcher of a unit's table-driven links. Device
// control registers the fields of the roots the unit's links may touch and
// lets the framework create its links; its facades then offer every write,
// read, minimum and maximum to the framework first.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "LinkBase.h"
#include "LinkTagTable.h"
#include "NodeAddress.h"

namespace ParameterLink {
class LinkGate;
}

namespace ParameterProc {

class LinkFramework;

// What one reader keeps of the way its read at one address goes through a
// framework: the chain of links and each link's row (or why it has none).
// The reader's own, one per address; the framework relies on it only for
// the same request in the same generation of the links, and finds the way
// again otherwise.
struct KeptRoute {
    static constexpr uint32_t kMostLinks = 16;
    const LinkFramework* framework = nullptr;
    uint64_t generation = 0;
    bool hasUnit = false;
    char unit[24] = {};
    char fieldName[24] = {};
    char rootId[24] = {};
    bool hasRoot = false;
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    bool linked = false;  // a chain of links is at the address
    uint32_t count = 0;
    LinkBase* links[kMostLinks] = {};
    uint32_t rows[kMostLinks] = {};
    uint32_t found[kMostLinks] = {};  // findTriggerRow's answer for each link
    // For a chain, one entry per link: the read the link makes when it is
    // a plain read of its row (LinkBase::plainRowRead), with the element
    // the memory resolved for it; field null where the link reads itself.
    // Kept only for linked addresses, so that the many unlinked ones stay
    // small.
    struct Read {
        MMS::IField* field = nullptr;
        const char* rootId = nullptr;
        const uint32_t* ids = nullptr;
        // The same field, root and ids as the link before, itself a plain
        // read: that read's answer (and value) is this one's too.
        bool repeatsPrevious = false;
        MMS::KeptElement element;
    };
    std::vector<Read> reads;
};

class ILinkFramework {
public:
    virtual ~ILinkFramework() = default;
    // 0 when a link took the request, 4 when none did (the facade then does
    // it itself), 0x80000001 without a field name, 0x80000003 before start.
    virtual uint32_t setPrm(const OVariant& value, const char* unit, const char* fieldName, const char* rootId,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, const WriteArgs& args) = 0;
    virtual uint32_t getPrm(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                            const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args) = 0;
    virtual uint32_t getPrmMin(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getPrmMax(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                               const uint32_t* ids, uint32_t levels) = 0;
    // Whether an array write at this address must go as single writes.
    virtual bool needsElementWrites(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                                    uint32_t levels) = 0;
    virtual uint32_t getLinkCount() const = 0;
    virtual LinkBase* createLink(uint32_t index) = 0;
};

class LinkFramework : public ILinkFramework {
public:
    LinkFramework() = default;
    ~LinkFramework() override;
    LinkFramework(const LinkFramework&) = delete;
    LinkFramework& operator=(const LinkFramework&) = delete;

    uint32_t setPreviewLinks(uint8_t flag)
    {
        preview_ = flag;
        return 0;
    }
    bool previewLinks() const { return preview_ != 0; }
    // The field name is kept, not copied: it must outlive the framework.
    uint32_t registerField(const char* unit, const char* fieldName, MMS::IField* field, LinkTagTable* tagTable);
    MMS::IField* findField(const char* unit, const char* fieldName) const;
    const char* localUnitName(const char* unit) const;
    uint32_t createLinks(const char* ownUnitName);
    uint32_t start();
    uint32_t clear();
    bool isStarted() const { return started_ != 0; }
    // While the gate is closed the framework takes no write: it answers as
    // before its start, and the facade writes the value itself.
    void setGate(const ParameterLink::LinkGate* gate) { gate_ = gate; }
    const char* ownUnitName() const { return ownUnit_; }
    // The links made, an entry null where a link was dropped.
    const std::vector<LinkBase*>& links() const { return links_; }
    // The chain of links a parameter's requests go to; null for none.
    const LinkEntry* linksAt(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                             uint32_t levels) const;

    uint32_t setPrm(const OVariant& value, const char* unit, const char* fieldName, const char* rootId,
                    const uint32_t* ids, const uint32_t* indices, uint32_t levels, const WriteArgs& args) override;
    uint32_t getPrm(OVariant* value, const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                    const uint32_t* indices, uint32_t levels, const ReadArgs& args) override;
    // getPrm for a reader that reads the same address again and again: the
    // same answer, finding the chain and the rows only when route does not
    // hold them for this request and generation.
    uint32_t getPrmKept(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                        const uint32_t* ids, const uint32_t* indices, uint32_t levels, const ReadArgs& args,
                        KeptRoute& route);
    uint32_t getPrmMin(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                       const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmMax(OVariant* value, const char* unit, const char* fieldName, const char* rootId,
                       const uint32_t* ids, uint32_t levels) override;
    bool needsElementWrites(const char*, const char*, const char*, const uint32_t*, uint32_t) override { return false; }

    // Changes whenever any framework's links may start or stop serving an
    // address: registrations, links made or cleared, a start. Never 0.
    static uint64_t generation();
    // False only when a read request at the address would now be left to the
    // facade (not started, no such field, no link slot at the address).
    bool mayServeRead(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                      uint32_t levels) const;

protected:
    // The node ids of a collection whose writes go element by element,
    // looked up on first use.
    struct ElementWriteCache {
        bool resolved = false;
        uint32_t ids[5] = {};
        uint32_t levels = 0;
    };
    struct Registered {
        char unit[24];
        const char* fieldName;
        MMS::IField* field;
        LinkTagTable* tagTable;
    };
    const Registered* findRegistered(const char* unit, const char* fieldName) const;
    static void changed();
    uint32_t registerLink(LinkBase* link);
    bool routeHolds(const KeptRoute& route, const char* unit, const char* fieldName, const char* rootId,
                    const uint32_t* ids, uint32_t levels) const;
    // Notes which links of route's chain make a plain read of their row.
    static void keepReads(KeptRoute& route, uint32_t levels);
    // Finds the way anew; false when it cannot be kept (a longer chain).
    bool findRoute(KeptRoute& route, const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                   uint32_t levels);
    uint32_t dispatch(IPrmCommand& command, const char* unit, const char* fieldName, const char* rootId,
                      const uint32_t* ids, uint32_t levels);

    uint32_t started_ = 0;
    char ownUnit_[24] = {};
    std::list<Registered> fields_;
    std::vector<LinkBase*> links_;
    bool linksMade_ = false;
    uint8_t preview_ = 0;
    const ParameterLink::LinkGate* gate_ = nullptr;
    // Requests from the tasks that write the console's memory come one at a
    // time: the links keep what they resolved for the next request.
    mutable std::recursive_mutex requests_;
};

// The console's own links: 27, or 54 with their preview copies.
class LinkFrameworkConsole : public LinkFramework {
public:
    uint32_t getLinkCount() const override { return preview_ ? 54 : 27; }
    LinkBase* createLink(uint32_t index) override;
};

// An engine unit's links: 15, or 30 with their preview copies.
class LinkFrameworkEngine : public LinkFramework {
public:
    uint32_t getLinkCount() const override { return preview_ ? 30 : 15; }
    LinkBase* createLink(uint32_t index) override;
    bool needsElementWrites(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                            uint32_t levels) override;

private:
    ElementWriteCache cache_;
};

// An I/O-rack or console I/O unit: no links, but array writes to its head
// amps and Sheen stages go as single writes.
class LinkFrameworkTARN : public LinkFramework {
public:
    uint32_t getLinkCount() const override { return 0; }
    LinkBase* createLink(uint32_t) override { return nullptr; }
    bool needsElementWrites(const char* unit, const char* fieldName, const char* rootId, const uint32_t* ids,
                            uint32_t levels) override;

private:
    ElementWriteCache caches_[4];
};

} // namespace ParameterProc
