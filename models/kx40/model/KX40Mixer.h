// The KX40 model object. Unlike the other models it keeps no memory image of
// its own: every value, scene and library entry lives in the console software
// it reaches through a Kx40Console, and this object translates the engine's
// numbering and rules into console requests.
#pragma once

#include <array>
#include <set>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

#include "Kx40Console.h"
#include "mixport/IMixer.h"
#include "mixport/IModelNotes.h"

namespace kx40 {

class KX40Mixer final : public IMixer, public IModelNotes {
public:
    // Making the object does not wait for the console: Ready does, and
    // throws MixerException* when the console does not come up (a
    // half-started console would answer every later request with nothing).
    // LoadData, SaveData and PreConversionSetup get ready themselves when
    // Ready was not called. Every wait on the console ends with its answer,
    // a failure it reports or its stall; none ends by the clock alone.
    explicit KX40Mixer(Kx40::Kx40Console& console);
    // The same over a console the object owns: the program's model lives as
    // long as the engine keeps it, so its console goes with it.
    explicit KX40Mixer(std::unique_ptr<Kx40::Kx40Console> console);
    ~KX40Mixer() override;
    // The cached records' buffers and the console state are this object's alone.
    KX40Mixer(const KX40Mixer&) = delete;
    KX40Mixer& operator=(const KX40Mixer&) = delete;

    void Destroy() override;
    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    std::string GetMixerId() override;
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
    bool IsOutputParameter(IParameter*) override { return false; }
    bool IsStereoParameter(IParameter* parameter) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;

    void SetCurrentSceneMemory(int scene) override;
    void SetCurrentSceneMemory() override;
    void StoreCurrentSceneMemory(int scene) override;
    void PreConversionSetup() override;
    void PostConversionSetup() override;

    unsigned GetCollectionDataSize() override { return 0; }
    std::vector<int> GetCollectionsToSave() override { return {}; }
    bool GetCollectionData(int, void*, unsigned*) override { return false; }
    std::vector<int> GetLibrariesToSave() override { return {}; }
    int GetLibraryMin(int) override { return 0; }
    int GetLibraryMax(int libraryIndex) override;
    bool LibraryHasValidData(int scene) override;
    bool LibraryHasValidData(int libraryIndex, int entry) override;
    bool LibraryIsReadOnly(int, int) override { return false; }
    bool GetLibraryData(int, void*, unsigned*) override { return false; }
    bool GetLibraryData(int, int, void*, unsigned*) override { return false; }
    bool GetCurrentData(int, int, void*, unsigned*) override { return false; }
    bool SetCurrentData(const void*, unsigned) override { return false; }
    int GetSceneLibraryMin() override { return 0; }
    int GetSceneLibraryMax() override { return 300; }
    bool SceneLibraryHasData(int scene) override;
    unsigned GetLibraryDataSize(int) override { return 0; }

    bool AddCurrentData(std::uint16_t, std::int16_t, unsigned, const void*) override { return false; }
    void CacheCurrentData(int category, const void* record, unsigned size) override;
    const std::vector<LibData>& GetCachedCurrentData() override { return cachedCurrentData_; }
    int LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description) override;
    int LibraryIndexToCategoryId(int libraryIndex) override;
    IDataDecoder* CreateDecoder() override;
    IDataEncoder* CreateEncoder() override;

    std::string GetTitle(int category, int entry) override;
    std::string GetTitle(int scene) override;
    void SetTitle(const std::string& title, int category, int entry) override;
    void SetTitle(const std::string& title, int scene) override;
    std::string GetComment(int, int) override { return {}; }
    std::string GetComment(int scene) override;
    void SetComment(const std::string&, int, int) override {}
    void SetComment(const std::string& comment, int scene) override;
    bool GetProtect(int scene) override;
    void SetProtect(bool protect, int scene) override;
    DateTime GetDateTime(int scene) override;
    void SetDateTime(DateTime dateTime, int scene) override;
    std::string GetLinkFileName(int scene) override;
    void SetLinkFileName(const std::string& name, int scene) override;
    void SetCurrentMixerMemory() override {}
    void StoreCurrentMixerMemory() override {}

    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return converterFactory_.get(); }
    void ResetMixerMemory(IConversionDescription* description) override;
    int GetLibraryPreset(int) override { return 0; }
    // A Coral rack entry is recalled into and stored from Coral rack 12.
    int GetLibraryStagingIndex(int category) override;
    void SetCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int otherCategory,
                                 int* result) override;
    void StoreCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int kind) override;
    // One console request stores the entry under its title; a refused
    // request (nothing stored) answers false, and the engine stores the entry
    // untitled and sets its title as for any model.
    bool StoreTitledLibraryMemory(std::string otherMixerId, int category, int entry, int kind,
                                  const std::string& title) override;
    std::vector<int> GetLibrariesToConvert() override;
    int GetDynamicsCh(int) override { return 0; }
    void PreLibraryConversionSetup() override {}
    void PostLibraryConversionSetup() override {}

    // Checks the show file while the console boots and keeps the report
    // for LoadData, which takes it only for the same file unchanged. Never
    // throws for the file: LoadData reports its problems as always.
    void PrepareSource(const QString& path) override;
    void Ready() override;
    void LoadData(const QString& path) override;
    void SaveData(const QString& folder, const QString& fileName) override;

    int GetNameParameterNum() override { return 9; }
    void GetNameParameterList(int list, QStringList& names) override;
    void SetNameParameterList(const QStringList& names) override;
    void GetSceneList(unsigned& count, unsigned* numbers) override;

    std::vector<std::string> TakeLeftOut() override;

    // ---- public helpers of the Parts ----
    int GetDefaultValue(IParameter* parameter, int index, int subIndex);
    void SetDynamicsDefaultValue();
    void SetDynamicsDefaultValue(const std::string& name, const std::string& typeName, int typeValue);
    void GetNameParameter(const std::string& name, QStringList& names);
    void SetStrValue(const QString& name, int index, const QString& text);
    void GetStrValue(const QString& name, int index, QString& result);

    // Source reads that failed since construction; the converters this model
    // hands out compare it before and after a position is read.
    unsigned long failedReads() const { return failedReads_; }
    // Source reads of positions the KX40 holds no value for (a parameter of an
    // effect rack without a plug-in): the converters write nothing for them.
    unsigned long absentReads() const { return absentReads_; }

    // ---- rack packing and search (exposed for their own tests) ----
    // Allocation map of a Coral rack: 0 free, 2 head of a plug-in, 1 covered.
    // Empty map (all 0) and false when the rack is out of range or a plug-in
    // name is unknown (the positions after it stay 0).
    bool getPluginRackAllocation(std::array<unsigned char, 16>& map, int rack);
    void getEffRackNo(bool kindA);
    void setEffRackNo(bool kindA);
    const std::array<int, 8>& effRackNo(bool kindA) const { return kindA ? effRackNoA_ : effRackNoB_; }
    const std::array<int, 8>& effSlotNo(bool kindA) const { return kindA ? effSlotNoA_ : effSlotNoB_; }
    void setGEQRacksParameter();
    void setPluginRacksParameter();

private:
    enum class Wait { Load, Save, Recall, Store };

    // Console access with the model's own error handling.
    bool readValue(const QString& address, OVariant& out);
    bool readValue(const std::string& address, OVariant& out);
    bool writeValue(const QString& address, const OVariant& value, const char* what);
    bool writeValue(const std::string& address, const OVariant& value, const char* what);
    std::string readText(const QString& address, bool* ok = nullptr);
    std::string readText(const std::string& address, bool* ok = nullptr);
    void note(const std::string& text);
    // Names once a plug-in that a read of the written file puts into an
    // earlier engine rack than the one it came from.
    void noteMovedRack(bool kindA, const std::string& plugin, int from, int to);
    [[noreturn]] void fail(const std::string& message, int code = 0);
    void requirePlatform(const char* what);
    void waitFor(Kx40::WaitProcessing kind, const char* what);
    void openWrites();
    void closeWrites();

    // Readiness: waits for the console and resets it once; a failure is
    // kept and thrown again by every later call.
    void ensureReady();
    enum class Readiness { Waiting, Ready, Failed };
    Readiness readiness_ = Readiness::Waiting;
    std::string readyFailure_;
    int readyFailureCode_ = 0;

    // Files.
    void LoadInitialData();
    // A show file's check made ahead of its load, with the file's identity
    // at the time: a file changed since is checked again.
    struct FileIdentity {
        unsigned long long device = 0, inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        long long changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct EarlyCheck {
        std::string path;  // absolute, as the check was given it
        FileIdentity identity;
        Kx40::ShowFileReport report;
    };
    std::optional<EarlyCheck> earlyCheck_;
    static std::optional<FileIdentity> identityOf(const std::string& path);
    // The check of the show file at the absolute path: the early one where it
    // is of this very file, unchanged; a new one otherwise.
    Kx40::ShowFileReport checkSourceFile(const std::string& absolutePath);
    // shown: the file in the user's words, for the error texts.
    void loadOne(const QString& path, const std::string& shown);

    // Scenes.
    void SetCurrentSceneMemoryInternal(int scene);
    void StoreCurrentSceneMemoryInternal(int scene);
    void avoidCurrentSceneMemory();
    static std::string sceneName(int hundredths);
    std::string readSceneText(int key, int scene, std::size_t capacity, const char* what);
    int readSceneNumber(int key, int scene, const char* what);
    // A scene's information values wait here and go to the console together
    // (flushSceneInfo). The console rewrites a scene's whole file for every
    // value it is handed, and a conversion hands it ten of them one after
    // another.
    void queueSceneInfo(int scene, const char* what, Kx40::SceneInfoWrite write);
    // Hands the waiting values to the console in one write. Called before
    // anything that could see them (a recall, a store, a save, a load, a read
    // of scene information, the end of the writes) and before the notes are
    // taken; a value the console did not write becomes a note naming the
    // scene and the part, so a late failure is never lost.
    void flushSceneInfo();

    // Recall filters: off while the model reads by recalling, the show's own
    // settings back before a file is written.
    void switchOffRecallFilters();
    bool restoreRecallFilters(std::string* failed);
    void forgetRecallFilters();

    // Libraries.
    void InitChName();
    bool setRackAllocationRecallSafe(int on);
    void recallEffectEntry(int type, int category, int entry);
    // The library list whose item entry - 1 SetTitle names.
    int titleListOf(int category);
    // Stores the current memory as the entry, with the title when one is
    // given. True when stored; false when nothing was stored: the category
    // or kind has no KX40 library, or, with a title, the console refused the
    // request or the title would go to another list than the entry.
    bool storeLibraryEntry(int category, int entry, int kind, const std::string* title);

    // Reset between library entries. After a full reset (a recall of the
    // initial scene) that follows a stored entry, every address the model
    // writes is kept once with the value it held right after the reset; the
    // next reset writes those values back instead of recalling the scene
    // again. Any other change of the memory (a recall, a load, a write whose
    // consequences reach other addresses) drops what was kept, and the next
    // reset is a full one.
    struct KeptResetValue {
        std::string address;
        OVariant value;        // as the full reset left it
        Kx40::ValueIds ids;    // empty where the console gave none
        unsigned long written; // the last entry (window) that wrote it
    };
    struct ResetJournal {
        bool recording = false;
        // Every address written since the full reset; all but those of the
        // current window hold their kept value again.
        std::vector<KeptResetValue> kept;
        std::unordered_map<std::string, std::size_t> seen;
        std::vector<std::size_t> dirty;  // written in this window, in the order first written
        unsigned long window = 1;
        // The whole current memory as the full reset left it: what a link
        // or console rule changed beyond the kept addresses shows here.
        Kx40::MemoryImage image;
    };
    // Before a write of the address (a no-op unless recording).
    void keepResetValue(const std::string& address);
    // Stops recording and forgets what was kept.
    void dropResetJournal();
    // Puts back what was kept; false (recording dropped) when nothing was
    // kept, a value could not be written or did not read back as kept, or
    // the memory then differs from the full reset's in any byte.
    bool restoreKeptResetValues();
    ResetJournal resetJournal_;
    // The last thing stored was a library entry: the reset after it may be
    // the partial one.
    bool libraryEntryStored_ = false;
    // Full resets and partial ones made since construction (for the tests).
    unsigned long fullResets_ = 0;
    unsigned long partialResets_ = 0;

    // The last library entry read was a dynamics entry recalled over the
    // initial scene: its preset type, the stereo pairs read at that reset
    // and the memory as its recall left it.
    struct DynamicsOverReset {
        std::string presetType;
        std::array<int, 16> stinPairs{};
        Kx40::MemoryImage image;
    };
    std::optional<DynamicsOverReset> dynamicsOverReset_;
    // True when the next dynamics entry, of this preset type, may be
    // recalled over the last one without the initial scene in between.
    bool dynamicsResetSpared(const std::optional<DynamicsOverReset>& last, const std::string& presetType);
    // Dynamics entries recalled without the initial scene before them (for
    // the tests), and whether that shortcut is taken at all.
    unsigned long sparedDynamicsResets_ = 0;
    bool spareDynamicsResets_ = true;

public:
    unsigned long fullResets() const { return fullResets_; }
    unsigned long partialResets() const { return partialResets_; }
    unsigned long sparedDynamicsResets() const { return sparedDynamicsResets_; }
    // Off: every dynamics entry is recalled over the initial scene (the long
    // way, for the tests that compare the two).
    void setSpareDynamicsResets(bool on) { spareDynamicsResets_ = on; }

private:

    // Values.
    QString coralAddress(const std::string& name, int index, bool& skip);
    void stageAndPack(const std::string& name, int index);
    void SetStinPairValue();
    bool pairIntact(int index, int own, int partner) const;
    // A value read from the console as the engine's number: a text through
    // the parameter's value list, 0 for a value of another type.
    // The parameter's value list is given by its number (as enumListOf gives
    // it), kept with the parameter's reads.
    static int valueAsInt(int enumList, const OVariant& value);
    int rangeValue(IParameter* parameter, int index, Kx40::ConsoleResult (Kx40::Kx40Console::*get)(const std::string&, OVariant&),
                   const char* message);

    // Racks.
    int pluginSlotSize(const std::string& name) const;
    bool isEffectPluginAt(int rack, int slot);
    bool isCoralPluginAt(int rack, int slot);
    bool isQ58PluginAt(int rack, int slot);
    bool setGEQParameter(int rack);
    bool setPluginRackParameter(int rack, int slot);

    // Declared before the reference so that it outlives every use of it.
    std::unique_ptr<Kx40::Kx40Console> ownedConsole_;
    Kx40::Kx40Console& console_;

    // What a read needs to know of an engine parameter, worked out at its
    // first read: the rules that apply to it and its addresses by index, so
    // that the tens of thousands of reads a scene take neither search the
    // name nor build the address text again.
    // An address read again and again: its text and, from its first read,
    // the console's node ids for it, so that later reads (the same address
    // in every scene) skip the console's look-up of the text. What a read
    // looks at first (whether the text was made and the ids asked for, and
    // the ids) leads; the text, wanted only where there are no ids, follows.
    struct KeptRead {
        bool made = false;      // the address text was built (readAddress)
        bool resolved = false;  // the ids were asked for (they stay empty where the console gave none)
        Kx40::ValueIds ids;
        std::string address;
    };
    struct ReadName {
        std::string name;
        bool automixer = false;
        bool inputChannel = false;
        bool panType = false;
        bool geq = false;
        bool coral = false;
        bool pluginName = false;
        int enumList = -1;  // the parameter's value list, -1 for none
        std::vector<KeptRead> addresses;  // by index; empty until first asked
        // A Coral rack parameter's address by engine index, with the rack and
        // slot it was built for.
        struct PluginRead {
            int rack = -1;
            int slot = -1;
            bool made = false;
            KeptRead read;
        };
        std::vector<PluginRead> plugins;
    };
    ReadName& readName(IParameter* parameter);
    // The kept read of a (parameter, index). A reference stays good until the
    // next call for the same parameter (which may grow its table).
    KeptRead& readAddress(ReadName& kind, int index);
    // The kept address of a Coral rack parameter at the rack and slot given
    // (read by its text). A reference stays good as readAddress's does.
    KeptRead& pluginAddress(ReadName& kind, int index, int rack, int slot);
    // Reads by the kept ids; by the address text where the console gave
    // none or no longer takes them (those are asked for again next time).
    bool readValue(KeptRead& read, OVariant& out);
    std::string readText(KeptRead& read, bool* ok = nullptr);
    void nameSplitPair(ReadName& kind, int even);
    // The parameter's entry without a search where the same object was seen
    // before; otherwise (or where another label's object took a freed one's
    // address) by readNameSlow.
    ReadName& readNameSlow(IParameter* parameter, const std::string& name);
    std::unordered_map<const IParameter*, ReadName> readNames_;
    // The entries of the parameter objects read lately, by the object's
    // address (each still checked against its label).
    struct SeenRead {
        const IParameter* parameter = nullptr;
        ReadName* kind = nullptr;
    };
    static constexpr std::size_t kSeenReads = 256;
    std::array<SeenRead, kSeenReads> seenReads_{};
    KeptRead unkeptAddress_;
    KeptRead geqRack0Type_;

    std::array<int, 16> stinPairValues_;
    // Broken stereo input pairs already named for the scene being read (by
    // their even channel).
    std::set<int> brokenPairsNamed_;
    // A library entry is being read (since its recall, until the next scene
    // recall or reset): its reads name no stereo pair, broken or split.
    bool readingLibraryEntry_ = false;
    // Stereo input pairs whose two channels' gains or delays differ, already
    // named for the scene being read.
    std::set<std::string> splitPairsNamed_;
    // After the memory was replaced (a recall, a reset): the pairs named and
    // the effect racks found belong to the memory before.
    void forgetNotesOfTheMemory();
    std::vector<LibData> cachedCurrentData_;
    std::unique_ptr<IParameterConverterFactory> converterFactory_;
    std::string otherId_;
    int avoidedScene_ = -1;
    // Scenes of the loaded show whose file cannot be recalled ("N.NN", the
    // initial scene "0.00" too), with the reason; none is asked of the console.
    std::map<std::string, std::string> unreadableScenes_;
    // Library list -> entries of the loaded show whose file is missing or
    // damaged: never read, as their loss was named with the load.
    std::map<int, std::set<int>> unreadableEntries_;
    bool dynamicsDefaultsIdle_ = true;
    bool firstReset_ = true;
    std::array<int, 8> effRackNoA_, effSlotNoA_, effRackNoB_, effSlotNoB_;
    bool effRackNoAValid_ = false;
    bool effRackNoBValid_ = false;
    // Staging of a target's racks belongs to this object alone.
    bool effRackMappingDoneA_ = false;
    bool effRackMappingDoneB_ = false;
    bool writesOpen_ = false;
    // The waiting scene information: the scene (whole number) and each value
    // with the part of the scene's description it belongs to.
    int pendingInfoScene_ = -1;
    std::vector<std::pair<std::string, Kx40::SceneInfoWrite>> pendingInfo_;
    // The filter switches turned off for reading, with the values they had.
    std::vector<std::pair<std::string, int>> switchedOffFilters_;
    bool recallFiltersOff_ = false;

    unsigned long failedReads_ = 0;
    unsigned long absentReads_ = 0;
    std::vector<std::string> notes_;
    std::set<std::string> movedNoted_;
    // The console's range of each address written with a number, asked once.
    bool withinRange(const std::string& address, int value, std::string* range);
    std::pair<int, int> rangeOf(const std::string& address);
    std::unordered_map<std::string, std::pair<int, int>> ranges_;
    // A scene writes the same plain positions again and again: each one's
    // address and range are made once a run, reached by its parameter and
    // index instead of building and hashing the address text per value.
    // From its first write on, a slot also keeps the console's node ids of its
    // address, so that later writes skip the console's look-up of the text.
    struct WriteSlot {
        std::string address;
        std::pair<int, int> range{1, 0};
        bool made = false;
        Kx40::ValueIds ids;
        bool resolved = false;  // the ids were asked for (they stay empty where the console gave none)
    };
    // What a write needs to know of an engine parameter, worked out at its
    // first write (it depends on the name alone).
    struct ParameterSlots {
        std::string name;
        std::vector<WriteSlot> byIndex;
        bool kindKnown = false;
        bool relation = false;     // a Mix or Matrix signal relation
        bool surroundAssign = false;
        bool geq = false;
        bool geqHalved = false;    // a GEQ rack value kept once per two engine indices
        bool geqType = false;
        bool automixer = false;
        bool coral = false;
        bool mayHaveText = false;  // the parameter has a value list
        const char* linked = nullptr;
    };
    ParameterSlots& writeName(const IParameter* parameter, const std::string& name);
    WriteSlot* plainSlot(ParameterSlots& known, int index);
    // Writes by the slot's kept ids; by the address text where the console
    // gave none or the write by ids failed (the ids are asked for again next
    // time), and then the text decides.
    bool writeValue(WriteSlot& slot, const OVariant& value);
    std::unordered_map<const IParameter*, ParameterSlots> slots_;
    std::pair<const IParameter*, ParameterSlots*> lastWrite_{nullptr, nullptr};
    KeptRead geqWriteType_[2];  // the types of GEQ racks 0 and 4, read while writing
};

}  // namespace kx40
