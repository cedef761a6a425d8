// The store of scene files read ahead of their use, with a limit per purpose,
// and the task that reads them on request.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "MBDF.h"
#include "PlatformTask.h"

class PrefetchedSceneItem {
public:
    PrefetchedSceneItem() = default;
    PrefetchedSceneItem(const char* number, const char* fileName, void* data, uint32_t size, uint32_t kind);
    void reset();
    const char* getNumber() const { return number_.c_str(); }
    const char* getFileName() const { return fileName_.c_str(); }
    bool isNumberEmpty() const { return number_.empty(); }
    bool operator==(const PrefetchedSceneItem& other) const;

    uint32_t kind = 0;
    void* data = nullptr;
    uint32_t size = 0;

private:
    std::string number_;
    std::string fileName_;
};

class PrefetchedSceneList {
public:
    PrefetchedSceneList(const uint32_t* limits, uint32_t kindCount);
    ~PrefetchedSceneList();

    bool isFull() const;
    uint32_t countOfKind(uint32_t kind) const;
    bool isKindFull(uint32_t kind) const;
    uint32_t add(const PrefetchedSceneItem& item, PrefetchedSceneItem* evicted);
    uint32_t popOldest(PrefetchedSceneItem* out, bool* kindRemains, uint32_t kind);
    uint32_t popOldestOfKind(PrefetchedSceneItem* out, uint32_t kind);
    bool containsNumber(const char* number, PrefetchedSceneItem* out) const;
    bool findByNumber(uint32_t kind, const char* number, const char* fileName, bool* found,
                      bool* firstWithNumber) const;
    uint32_t findByFileName(PrefetchedSceneItem* out, const char* fileName) const;
    uint32_t removeByNumber(const char* number);
    uint32_t removeByFileName(const char* fileName);
    uint32_t clear();
    uint32_t dump() const;
    uint32_t count() const { return uint32_t(items_.size()); }
    uint32_t capacity() const { return capacity_; }

private:
    bool numberHeldElsewhere(const PrefetchedSceneItem& item) const;
    std::list<PrefetchedSceneItem> items_;
    std::vector<uint32_t> limits_;
    uint32_t capacity_ = 0;
};

// What the prefetch task asks of the console scene list (its prefetch
// operation); the scene list itself belongs to the scene-list subsystem.
class IPrefetchSceneSource {
public:
    virtual ~IPrefetchSceneSource() = default;
    // 0, or 0x80000013 when the read was aborted; other failures as they come.
    // cancel is the requester's value (the address of its cancel word).
    virtual uint32_t prefetch(bool reload, uint32_t kind, const char* number, uint32_t mode, uint32_t passed,
                              uintptr_t cancel, FILECACHE::IMBDFObserver* observer) = 0;
};

#pragma pack(push, 1)
struct PREFETCH_REQUEST {
    const char* sceneNumber;
    IPrefetchSceneSource* sceneList;
    uintptr_t cancel;  // an address: kept at full width
    uint32_t kind;
    uint16_t requester;
    uint32_t passed;
    uint32_t completedBits;
    uint32_t abortedBits;
    uint16_t eventFlag;
};
#pragma pack(pop)

// It watches the scene read as the block container reports it.
class PrefetchTask : public PlatformTask, public FILECACHE::IMBDFObserver {
public:
    uint32_t getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count) override;
    uint32_t getEventTimeout(int32_t* ms) override;
    uint32_t getEventPattern(uint32_t* pattern) override;
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override;
    uint32_t onCommand(KRNL_COMMAND* command) override;
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}

    // The body of the console task PREFTCH.
    static int taskBody(const char* parent, const char* own, void* startArgument);

    FILECACHE::Result onMBDFProgressChanged(int direction, uint32_t position, uint32_t total, const char* item,
                                            const char* text, bool final) override;
    FILECACHE::Result onMBDFErrorOccurred(int direction, const char* item, FILECACHE::Result code) override;

private:
    bool aborted_ = false;
};
