// The console's library lists. A library recall asked for from outside
// device control is not carried out where it is asked: the locking
// communicator in front of the list hands it to device control through the
// library recall mailbox, and the list remembers it as in flight, refusing
// stores into itself until the recall completes, the list is refreshed, or
// 20 seconds of polling pass. Once attached to the console's fields and
// preset folder, the entries are the kind's real library list (preset files
// numbered through the name list); a list left unattached (a kind without a
// list of its own) keeps nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleSceneList.h"

namespace MMSFUNC {
class RecursiveMutex;
class FieldFactory;
class ISceneFilterImpl;
class LibraryListForNimbus;
}

namespace DeviceControl {

class LibraryListForNimbusConsole : public IConsoleLibraryList {
public:
    static constexpr uint32_t kRecallTimeoutMs = 20000;

    LibraryListForNimbusConsole(int32_t kind, const char* title);
    ~LibraryListForNimbusConsole() override;

    // Binds the list to the kind's folder below presetRoot ("Preset/<kind
    // short name>"; none for the built-in kinds) and the console's fields.
    // A kind without a list of its own answers 0x80000000 and stays as it was.
    uint32_t attach(MMSFUNC::FieldCollection* fields, const char* presetRoot, MMSFUNC::FieldFactory* infoFactory,
                    MMSFUNC::ISceneFilterImpl* recallFilter);
    // The same with the folder of the entries given whole (ignored for the
    // built-in kinds).
    uint32_t attachFolder(MMSFUNC::FieldCollection* fields, const char* folder, MMSFUNC::FieldFactory* infoFactory,
                          MMSFUNC::ISceneFilterImpl* recallFilter);
    MMSFUNC::LibraryListForNimbus* entries() const { return entries_.get(); }
    // What the last recall of an entry could not carry (named one text
    // each); empty before the list is attached.
    std::vector<std::string> lastRecallLeftOut() const;

    uint32_t getStoredItemCount() override;
    int32_t libraryKind() override { return kind_; }
    uint32_t removeUnreferencedFiles() override;
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override;
    uint32_t getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text, uint32_t size) override;
    uint32_t itemDigest(const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* digest) override;
    // 0x80000006 while a recall is in flight.
    uint32_t store(const char* number, const char* kindText, const char* title,
                   const std::map<std::string, OVariant>& placeholders, const char* presetType,
                   const char* presetOption) override;
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* kindText,
                    const std::map<std::string, OVariant>& placeholders, const char* presetType, uint8_t firstFlag,
                    uint8_t secondFlag, MMSFUNC::DataHash* digest, MMSFUNC::FieldCollection* fields) override;
    uint32_t refresh() override;
    uint32_t checkModificationAfter(uint32_t elapsedMs) override;
    uint32_t stopWatching() override;
    uint32_t startWatching() override;
    uint32_t updateListInfo() override { return 0; }

    // The entry operations the library store and recall engine uses, on the
    // attached list (0x80000000 before it is attached). A store waits for a
    // recall in flight as above; a recall settles it as above.
    uint32_t store(const char* number, const char* channelType, uint32_t, const char* title, uint32_t,
                   const MMSFUNC::LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t,
                   uint32_t, uint32_t, uint32_t) override;
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryChannelMap* map, const char* secondName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t loadItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t writeItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, const OVariant& value, uint32_t sender) override;
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, OVariant* value, uint32_t* result) override;
    uint32_t getItemFileName(const MMSFUNC::ListItemHandle& handle, std::string* name) override;

    uint32_t markPendingRecall(const char* number, const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* hash);
    const char* getPendingRecall() const { return pending_.empty() ? nullptr : pending_.c_str(); }
    uint32_t clearPendingRecall();
    uint32_t waitedMs() const { return waited_; }
    // The in-flight state as it is, to be put back when a new recall is refused.
    struct PendingState {
        std::string number;
        MMSFUNC::DataHash hash;
        uint32_t waited = 0;
    };
    PendingState pendingState() const { return {pending_, pendingHash_, waited_}; }
    void restorePendingState(const PendingState& state)
    {
        pending_ = state.number;
        pendingHash_ = state.hash;
        waited_ = state.waited;
    }

private:
    int32_t kind_;
    std::string title_;
    std::unique_ptr<MMSFUNC::LibraryListForNimbus> entries_;
    std::string pending_;
    MMSFUNC::DataHash pendingHash_;
    uint32_t waited_ = 0;
};

// The locking decorator whose recall hands the request to device control.
class LibraryListForNimbusConsoleWithCommunicator : public IConsoleLibraryList {
public:
    LibraryListForNimbusConsoleWithCommunicator(LibraryListForNimbusConsole* inner, MMSFUNC::RecursiveMutex* mutex)
        : inner_(inner), mutex_(mutex)
    {
    }

    uint32_t getStoredItemCount() override;
    int32_t libraryKind() override { return inner_ ? inner_->libraryKind() : -1; }
    uint32_t removeUnreferencedFiles() override;
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override;
    uint32_t getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text, uint32_t size) override;
    uint32_t itemDigest(const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* digest) override;
    uint32_t store(const char* number, const char* kindText, const char* title,
                   const std::map<std::string, OVariant>& placeholders, const char* presetType,
                   const char* presetOption) override;
    // Marks the item in flight and puts the request into the library recall
    // mailbox; 0x80000000 when another request waits there.
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* kindText,
                    const std::map<std::string, OVariant>& placeholders, const char* presetType, uint8_t firstFlag,
                    uint8_t secondFlag, MMSFUNC::DataHash* digest, MMSFUNC::FieldCollection* fields) override;
    uint32_t refresh() override;
    uint32_t checkModificationAfter(uint32_t elapsedMs) override;
    uint32_t stopWatching() override;
    uint32_t startWatching() override;
    uint32_t updateListInfo() override;

    // The engine's entry operations under the lock; its recall is handed to
    // device control like the one above.
    uint32_t store(const char* number, const char* channelType, uint32_t, const char* title, uint32_t,
                   const MMSFUNC::LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t,
                   uint32_t, uint32_t, uint32_t) override;
    uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryChannelMap* map, const char* secondName, uint32_t, uint32_t,
                    const MMSFUNC::LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t loadItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t writeItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, const OVariant& value, uint32_t sender) override;
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key, const uint32_t* indices,
                         uint32_t count, OVariant* value, uint32_t* result) override;
    uint32_t getItemFileName(const MMSFUNC::ListItemHandle& handle, std::string* name) override;

    bool isPendingRecall(const char* number);
    bool hasRecallInFlight() override;
    uint32_t clearPendingRecall();
    LibraryListForNimbusConsole* inner() const { return inner_; }

private:
    template <class Call>
    uint32_t locked(Call call);
    LibraryListForNimbusConsole* inner_;
    MMSFUNC::RecursiveMutex* mutex_;
};

} // namespace DeviceControl
