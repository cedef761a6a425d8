// The console's scene list: the scene list of one folder with the initial
// scene "0.00" (a read-only file written afresh at every start), the current
// scene, a recall undo kept in memory (the console's scene data as they were
// before the last recall), and the queue of recall requests that wait while
// another recall is carried out.
//
// Slots: slot 0 is the initial scene, slot p + 1 the list position p, so a
// slot keeps its scene while others come and go. Nothing here locks: every
// caller goes through ExclusiveConsoleSceneList.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PrefetchedSceneList.h"
#include "VDir.h"
#include "olib_OVariant.h"
#include "filters/IsolateImplForNimbus.h"
#include "filters/RecallFilters.h"
#include "scenelist/RecallUndoCache.h"
#include "scenelist/SceneReadAhead.h"
#include "scenelist/SceneList.h"

namespace MMSFUNC {

struct SceneSlot {
    int32_t index = -1;
    std::string fileName;
    bool isValid() const { return index >= 0 && !fileName.empty(); }
};

// One value of a scene's information in an edit that sets several at once;
// result receives the value's own answer (0 when it reached the file).
struct SceneInfoChange {
    const char* path = nullptr;
    uint32_t indices[5] = {};
    uint32_t count = 0;
    OVariant value;
    uint32_t result = 0;
};

class SceneListForNimbusConsole : private FILECACHE::IVDirTreeCallback {
public:
    static constexpr const char* kInitialFileName = "InitialSceneData.dms";
    static constexpr const char* kRecallUndoFileName = "RecallUndoSceneData.dms";
    static constexpr uint32_t kQueueLimit = 4;
    static constexpr uint32_t kRecallTimeoutMs = 20000;
    // The change key under which the recall undo follows the console's
    // scene fields; a list over another console may be given its own.
    static constexpr uint32_t kRecallUndoKey = 0x52554E44u;
    // A request that waited past the time-out: its number, or an empty text
    // for a step ("inc", "dec", "current").
    using TimeoutReport = std::function<void(const std::string& number)>;
    // What happened to the list, for whoever shows it: 0 a scene's
    // information or number changed, 1 a recall begins, 2 a recall ended
    // (also a failed one), 3 a store begins, 4 a store ended, 5 scenes were
    // added, removed, restored or copied, 6 the recall undo changed, 7 the
    // list was read again. The slot is the scene's, or empty. Called with
    // the list held: the observer must not wait on another task.
    enum Action : uint32_t {
        kInfoChanged = 0, kRecallBegins = 1, kRecallEnded = 2, kStoreBegins = 3, kStoreEnded = 4,
        kListChanged = 5, kRecallUndoChanged = 6, kListReread = 7
    };
    using ListObserver = std::function<void(uint32_t action, const SceneSlot& slot)>;

    SceneListForNimbusConsole(FieldCollection* collection, std::string folder, ISceneListArrays* arrays,
                              SceneList::InfoFieldMaker makeInfo, uint32_t recallUndoKey = kRecallUndoKey);
    ~SceneListForNimbusConsole();

    // Writes the initial scene from the console's present state (a file the
    // user changed is replaced) and lists the scenes of the arrays.
    uint32_t start();
    // Lists the scenes of the arrays again and forgets pending requests;
    // never deletes a file.
    uint32_t refresh();
    // Follows positions another task changed (SceneList::syncWithDirectory);
    // the current scene stays current under its new slot, or is none once
    // it left the list.
    uint32_t syncWithDirectory();

    uint32_t size() const { return 1 + list_.capacity(); }
    SceneSlot slotOf(uint32_t slot) const;
    SceneSlot find(const std::string& number) const;
    std::string numberOf(const SceneSlot& slot) const;
    bool isValid(const SceneSlot& slot) const { return itemOf(slot) != nullptr; }
    // Whether the scene's file is in the folder (a plain file, not a link):
    // a listed scene whose file a load left out has none.
    bool hasFile(const SceneSlot& slot) const;
    // 1 the initial scene, 0 any other.
    uint32_t kindOf(const SceneSlot& slot) const;
    SceneSlot current() const { return current_; }
    uint32_t setCurrent(const SceneSlot& slot);

    // 0x80000006 while a recall is pending; 0x80000000 for "0.00"; else as
    // SceneList::store.
    uint32_t store(const std::string& number, const std::string& title, const std::string& comment,
                   const std::string& owner, bool withOverlay = false);
    uint32_t copy(const std::string& sourceNumber, const std::string& targetNumber);
    uint32_t remove(const std::string& number);
    uint32_t changeNumber(const SceneSlot& slot, const std::string& newNumber);
    uint32_t undoStore();
    uint32_t undoRemove();
    uint32_t undoCopy();

    uint32_t getInfo(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                     OVariant* value) const;
    // Writes the scene's file with the new value; the initial scene's
    // information is not changed (0x80000014), nor anything while a recall
    // is pending (0x80000006).
    uint32_t setInfo(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                     const OVariant& value);
    // Several values in one edit: the file is read and written once for all
    // of them. A value the information refuses leaves the others to be
    // written; when the edit itself fails (refused as setInfo, or the file
    // not written) no value is set and each answers that failure. The
    // answer is 0 only when every value reached the file.
    uint32_t setInfos(const SceneSlot& slot, std::vector<SceneInfoChange>& changes);

    // The same for every element of a path (an index of -1 stands for every
    // element of that level), and for a text.
    uint32_t setInfoArray(const SceneSlot& slot, const char* path, const int32_t* indices, uint32_t count,
                          const std::vector<OVariant>& values);
    uint32_t setInfoString(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                           const char* text);
    // Runs a clean-up of the scene's stored data ("RackPatch" or "Focus";
    // another name rewrites the file as it is). Refused like setInfo.
    uint32_t cleanUpItem(const SceneSlot& slot, const std::string& part);
    // Brings the scene's file to the console's present layout (see
    // SceneItemImplForNimbus::convertToCurrentFormat); checkOnly tells
    // whether it would change and writes nothing. Refused like setInfo.
    uint32_t convertItem(const SceneSlot& slot, bool* converted, bool checkOnly);
    // The stored data of a scene: the size of field n's data, and the
    // scene information's whole export data (see SceneItemImplForNimbus).
    // 0x80000000 for a slot without scene.
    uint32_t readItemFieldData(const SceneSlot& slot, uint32_t n, uint32_t* size) const;
    uint32_t exportItemField(const SceneSlot& slot, uint8_t* buffer, uint32_t capacity, uint32_t* size) const;
    // Takes the scene information whole from export data and writes the
    // scene's file; refused like setInfo, and data the information does not
    // take change neither the scene nor its file.
    uint32_t importItemField(const SceneSlot& slot, const uint8_t* data, uint32_t size);
    // The id of the scene's file; 0x8000000C for a slot without scene.
    uint32_t getItemHash(const SceneSlot& slot, DataHash* hash) const;

    // Keeps the console's present state as the recall undo, then recalls the
    // scene into the console; the scene becomes current (the initial scene
    // leaves the current scene as it is). A preview recalls the values alone:
    // the current scene and the recall undo stay as they were. When the state
    // cannot be kept whole the recall goes on without an undo.
    uint32_t recall(const SceneSlot& slot, ISceneFilterImpl* recallSafe, const SceneRecallRecord* record);
    // Recalls the state kept before the last recall (the scene current then
    // becomes current again): 8 when done, 0x80000001 when none, else the
    // failure of the recall (the kept state stays). Channels isolated now
    // keep what they have, with the ports they feed and are fed from.
    uint32_t recallUndo();
    bool isRecallUndoAvailable() const { return undoAvailable_; }
    uint32_t clearRecallUndo();

    // A recall request: 0 when nothing was pending (the number becomes the
    // pending request and the caller sends it now), 6 when it waits in the
    // queue or is pending already, 0x80000007 with four waiting, 0x80000001
    // for an unknown scene or step. number receives the scene's number (or
    // the step while another request is pending).
    uint32_t queueRecall(const std::string& numberOrStep, const std::string& title, std::string* number);
    // After a recall: the next waiting request becomes pending and its text
    // is given; empty when none waits (the queue is then cleared).
    std::string takeNextRequest();
    std::string pendingNumber() const { return pending_; }
    uint32_t clearRecallQueue();
    // Adds the polling time to a pending request's wait; past the time-out
    // the request and the queue are dropped and reported.
    uint32_t checkModification(uint32_t elapsedMs);
    void setTimeoutReport(TimeoutReport report) { timeoutReport_ = std::move(report); }
    void setObserver(ListObserver observer) { observer_ = std::move(observer); }
    // The scene number a step leads to from the current scene among 1.00 to
    // 999.99; empty when there is none.
    std::string resolveStep(const std::string& step) const;

    // 0 none, 1 a scene was recalled, 2 a scene was stored.
    uint32_t getLastSceneOperation() const { return lastSceneOperation_; }
    // 0 none, 1 a scene was removed, 2 a scene was copied.
    uint32_t getLastListOperation() const { return lastListOperation_; }
    // The files of the scene folder that no list position names, the
    // initial scene and the recall undo aside; removed only on request.
    uint32_t collectUnusedFiles();
    uint32_t removeUnusedFiles() { return list_.removeUnusedFiles(); }

    // A global paste into the scene of a slot: 0x8000000F for a slot
    // without scene, 0x80000014 for the initial scene, else as the item's
    // applyData (the scene's file is rewritten only on success).
    uint32_t applyItemData(const SceneSlot& slot, GlobalPasteSettingData* source, uint32_t option);

    SceneList& list() { return list_; }

    // Follows the scene folder for changes made elsewhere (another task, a
    // peer console's folder sync). They arrive at checkModification, on the
    // caller's thread: scenes are taken over as syncWithDirectory does, and a
    // recall-undo file written there becomes the recall undo. Following the
    // folder never deletes or writes a file. 0x80000000 when the folder
    // cannot be watched; a second start changes nothing.
    uint32_t startWatching();
    uint32_t stopWatching();
    bool isWatching() const { return folderView_.isWatching(); }

    // Asks that the console's state be taken whole again before the recall
    // undo is offered (after a change that bypassed the scene fields' change
    // keys, such as a show load): until processRecallUndo has run, the recall
    // undo is refused and a recall keeps no undo. recompute: the undo is then
    // offered only when data are kept; otherwise it is offered again. 0 once the
    // request is recorded: a caller that checks the answer must not take a
    // recorded request for a failed one.
    uint32_t requestRecallUndoCapture(bool recompute);
    // Run periodically by the list's owner: a requested whole capture, else
    // the changes since the last one; then a recall-undo file that changed
    // while the capture was pending is read.
    uint32_t processRecallUndo();
    // 0 when recallUndo would find data to bring back; 0x80000000 while a
    // capture is pending or no undo is kept.
    uint32_t testRecallUndo() const;

    // The export size of the console's scene information (the whole
    // "SceneInfo" memory); 0x80000000 without it.
    uint32_t getInfoDataSize(uint32_t* size) const;
    // Whether a recall may be sent now: the engine is not synchronising with
    // a peer, and every connected target unit other than this one has its
    // scenes in step. False when the console's "Property" memory cannot
    // tell.
    bool isRecallPathReady() const;
    // "Scene/RecallUndoEnabled" of the "Status" memory; false without it.
    bool isRecallUndoEnabled() const;
    // The summary of every listed scene's information in the console status
    // ("Scene/Info" at a position per scene, the numbers, and
    // "Scene/InfoIndex" with the positions in use): a scene keeps its
    // position while it stays listed, and a position freed goes to the next
    // new scene. Rebuilt whenever the list changes; nothing without the
    // summary's memory.
    uint32_t updateInfoSummary();
    static constexpr uint32_t kSummaryPositions = 1000;

    // Reads a scene's data ahead of its recall and keeps them, within a
    // limit per kind (0-3: 4, 5, 4 and the rest of 13 in all): a full kind
    // lets its oldest scene's data go. mode must be 1; an unknown number
    // answers 0; a file name over 40 characters 0x80000001; a read that
    // abort stopped keeps nothing and answers 0x80000013. force reads a kept
    // scene again.
    uint32_t prefetchItem(bool force, uint32_t kind, const std::string& number, uint32_t mode,
                          const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer);
    // Keeps of a kind only the scenes among keepNumbers (the newest last);
    // the others' data go.
    uint32_t trimPrefetched(uint32_t kind, const std::vector<std::string>& keepNumbers);
    // Whether a scene's data are held for its recall.
    bool isPrefetched(const std::string& number) const;

private:
    SceneItemImplForNimbus* itemOf(const SceneSlot& slot) const;
    MMS::IField* infoOf(const SceneSlot& slot) const;
    // Reads a scene whole, changes it and writes its file (the old one is
    // replaced only once the new one is complete); on failure the scene
    // keeps what its file holds.
    uint32_t editItem(const SceneSlot& slot, const std::function<uint32_t(SceneItemImplForNimbus*)>& change);
    bool busy() const { return !pending_.empty(); }
    void notify(uint32_t action, const SceneSlot& slot = {})
    {
        if (action == kInfoChanged || action == kStoreEnded || action == kListChanged || action == kListReread)
            updateInfoSummary();
        if (observer_)
            observer_(action, slot);
    }

    FieldCollection* collection_;
    std::string folder_;
    SceneList::InfoFieldMaker makeInfo_;
    SceneList list_;
    std::unique_ptr<MMS::IField> initialInfo_;
    std::unique_ptr<SceneItemImplForNimbus> initial_;
    std::unique_ptr<MMS::IField> undoInfo_;
    std::unique_ptr<SceneItemImplForNimbus> undo_;
    uint32_t undoKey_;
    RecallUndoCache undoCache_;
    // The isolate settings of the console's setup memory; without that
    // memory the recall undo brings back every channel.
    Isolate isolate_;
    bool isolateReady_ = false;
    SceneSlot undoSource_;
    bool undoAvailable_ = false;
    uint32_t lastSceneOperation_ = 0;
    uint32_t lastListOperation_ = 0;
    SceneSlot current_;
    // The scene whose data the last information edit left loaded.
    SceneSlot edited_;
    std::string pending_;
    std::deque<std::string> queue_;
    uint32_t pendingMs_ = 0;
    TimeoutReport timeoutReport_;
    ListObserver observer_;

    // The folder watch: changes seen during one poll are taken over together
    // once the poll is done.
    FILECACHE::Result onTreeChanged(int code, const char* fileName) override;
    uint32_t takeFolderChanges();
    uint32_t readRecallUndoFile();
    // The summary position of each summarised scene, by its file.
    std::map<std::string, uint32_t> summaryPositions_;
    uint32_t summarySearchStart_ = 0;
    uint32_t ownUnitId_ = 0;
    std::unique_ptr<PrefetchedSceneList> prefetched_;
    void releasePrefetched(const std::string& number);
    enum CaptureFlag : uint32_t { kCaptureKeep = 1, kCaptureRecompute = 2, kUndoFileChanged = 4 };
    FILECACHE::VDir folderView_{false};
    bool folderOpen_ = false;
    uint32_t captureFlags_ = 0;
    std::vector<std::pair<int, std::string>> folderChanges_;
    // The next scene's file, read while the recalled one is in use (last, so
    // that its worker ends before anything else of the list goes).
    void readNextAhead(const SceneSlot& recalled);
    // Stops a read ahead of fileName: the file layer refuses to remove or
    // replace a file that is open, so the read must end before the list
    // changes the file.
    void stopReadingAhead(const std::string& fileName);
    SceneReadAhead readAhead_;
};

} // namespace MMSFUNC
