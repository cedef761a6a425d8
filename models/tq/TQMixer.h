// The TQ model object: its console memory (current values, libraries and
// collections, the Coral rack) and its file codec.
//
// Record layouts other than the scene's are this program's design; their
// records are read back only from files this program wrote (ownFile), and
// from any other file refused and counted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordKinds.h"
#include "TQ.h"
#include "mixport/IModelNotes.h"
#include "mixport/IModelTrace.h"
#include "TQConsole.h"
#include "TQParameters.h"

namespace tq {

inline constexpr int kSceneMin = 1;
inline constexpr int kSceneMax = 300;
inline constexpr int kNameLists = 9;

// The file category of a library, -1 for none.
int LibraryCategory(int library);
// The library of a file category, -1 for none (TQ::LookupLibrary).
int LookupLibrary(int category);

class TQMixer final : public IMixer, public IModelNotes, public IModelTrace {
public:
    TQMixer();
    ~TQMixer() override;

    void Destroy() override;
    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    std::string GetMixerId() override { return "TQ"; }

    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter*, IConversionDescription*) override { return nullptr; }
    bool IsOutputParameter(IParameter* parameter) override;
    bool IsStereoParameter(IParameter*) override { return false; }
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;

    void SetCurrentSceneMemory(int scene) override;
    void SetCurrentSceneMemory() override;
    void StoreCurrentSceneMemory(int scene) override;
    void PreConversionSetup() override {}
    void PostConversionSetup() override;

    unsigned GetCollectionDataSize() override;
    std::vector<int> GetCollectionsToSave() override { return {int(kCurrentMemoryCollection)}; }
    bool GetCollectionData(int collection, void* buffer, unsigned* size) override;
    std::vector<int> GetLibrariesToSave() override;
    int GetLibraryMin(int libraryIndex) override;
    int GetLibraryMax(int libraryIndex) override;
    bool LibraryHasValidData(int scene) override { return LibraryHasValidData(0, scene); }
    bool LibraryHasValidData(int libraryIndex, int entry) override;
    bool LibraryIsReadOnly(int libraryIndex, int entry) override;
    bool GetLibraryData(int scene, void* buffer, unsigned* size) override { return GetLibraryData(0, scene, buffer, size); }
    bool GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool SetCurrentData(const void* record, unsigned size) override;
    int GetSceneLibraryMin() override { return kSceneMin; }
    int GetSceneLibraryMax() override { return kSceneMax; }
    bool SceneLibraryHasData(int scene) override { return LibraryHasValidData(0, scene); }
    unsigned GetLibraryDataSize(int libraryIndex) override;

    bool AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record) override;
    void CacheCurrentData(int category, const void* record, unsigned size) override;
    const std::vector<LibData>& GetCachedCurrentData() override { return cached_; }
    int LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description) override;
    int LibraryIndexToCategoryId(int libraryIndex) override;
    IDataDecoder* CreateDecoder() override;
    IDataEncoder* CreateEncoder() override;

    std::string GetTitle(int category, int entry) override;
    std::string GetTitle(int scene) override { return GetTitle(16, scene); }
    void SetTitle(const std::string& title, int category, int entry) override;
    void SetTitle(const std::string& title, int scene) override { SetTitle(title, 16, scene); }
    std::string GetComment(int category, int entry) override;
    std::string GetComment(int scene) override { return GetComment(16, scene); }
    void SetComment(const std::string& comment, int category, int entry) override;
    void SetComment(const std::string& comment, int scene) override { SetComment(comment, 16, scene); }
    bool GetProtect(int scene) override;
    void SetProtect(bool protect, int scene) override;
    DateTime GetDateTime(int scene) override;
    void SetDateTime(DateTime dateTime, int scene) override;
    std::string GetLinkFileName(int scene) override;
    void SetLinkFileName(const std::string& name, int scene) override;
    void SetCurrentMixerMemory() override {}
    void StoreCurrentMixerMemory() override {}

    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    void ResetMixerMemory(IConversionDescription* description) override;
    int GetLibraryPreset(int category) override;
    // A Coral rack entry is recalled into and stored from rack slot 0.
    int GetLibraryStagingIndex(int category) override;
    void SetCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int otherCategory,
                                 int* result) override;
    void StoreCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int value) override;
    std::vector<int> GetLibrariesToConvert() override;
    int GetDynamicsCh(int channelKind) override { return channelKind; }
    // A graphic EQ entry converted into this memory mounts its rack by its
    // own type, which comes before its switches and gains.
    void PreLibraryConversionSetup() override {}
    void PostLibraryConversionSetup() override {}

    void LoadData(const QString&) override {}
    void SaveData(const QString&, const QString&) override {}

    int GetNameParameterNum() override { return kNameLists; }
    void GetNameParameterList(int list, QStringList& names) override;
    void SetNameParameterList(const QStringList& names) override;
    void GetSceneList(unsigned&, unsigned*) override {}

    // What was read or written only in part since the last call: scenes of a
    // newer layout read by their known part, library entries that could not
    // be carried over, each named.
    std::vector<std::string> TakeLeftOut() override;

    // The trace asked for: the lines of this library's console software
    // (its rack's parameter memory) and the model's own.
    void SetTraceSink(Sink sink, void* context) override;

    // Set by the decoder: the file being read was written by this program.
    void SetReadingOwnFile(bool own) { ownFile_ = own; }
    // Scene records read from a newer layout (read by their known part,
    // counted apart and named in TakeLeftOut).
    int NewerSceneRecords() const { return newerScenes_; }

private:
    // The engine's Coral rack channels 12-19 are the rack's slots 0-7.
    static constexpr int kFirstCoralChannel = 12;

    vega::CLibraryBase* LibraryOf(int library) const;
    vega::CLibraryBase* LibraryOfCategory(int category) const { return LibraryOf(LookupLibrary(category)); }
    // A decoded record brought into the current layout of its kind (older
    // scenes upgraded against this model's memory, designed layouts of
    // foreign files refused), as the chunk list or plain record to store.
    // entry: the entry the record is for (CurrentCopyEntry for the current
    // scene), to name it. The rack part of an entry that has one is checked
    // whole here, so that a refused entry leaves the entry as it was.
    bool PrepareRecord(int library, int entry, const uint8_t* data, uint32_t size, std::vector<uint8_t>* out);
    bool RecallCurrentScene(const uint8_t* data, uint32_t size);
    // Where a library entry lies in the current memory when converted with
    // the other model: the record variant and the channel. False when this
    // memory has no place for it (why: the reason, for the user).
    bool EntryPlace(const std::string& otherId, int category, int value, uint32_t* variant, uint32_t* channel,
                    std::string* why);
    // Mounts what a library recall into the current memory needs at the channel.
    void PrepareRack(int category, uint32_t variant, uint32_t channel);
    // After a read, recall or reset wrote the rack memory.
    void FollowRack();
    void NoteEntry(int category, int entry, const std::string& what);
    // As the source of a conversion to a model without a Coral rack: names
    // the plug-ins of the memory just recalled, which go nowhere.
    void NoteCoralRackLeftOut();
    // As the source of a conversion: names a title the current memory's
    // record holds, which no conversion carries.
    void NoteCurrentTitleLeftOut(const uint8_t* data, uint32_t size);
    // As the source of a conversion: names each balance a scene or the
    // current memory stores that its recall dropped (a mix that is not
    // paired). stored: the balance the memory holds for a mix.
    void NoteUnpairedBalances(const std::function<bool(uint32_t mix, int32_t* value)>& stored);
    // The current memory record of a file's data in this model's layout, as
    // a scene entry is stored, so that its values read as a scene's do
    // (GetValueInRecord of the scene list). False when it cannot be read.
    bool ImportCurrentRecord(const uint8_t* data, uint32_t size, std::vector<uint8_t>* record);
    // As the target of a conversion: names each bus type written into this
    // memory that the TQ's rules did not keep (a pair of mixes shares one).
    void NoteBusTypesNotKept();
    void Trace(const std::string& line) const;
    int RackValue(int slot, int param);
    void SetRackValue(int slot, int param, int value);

    std::unique_ptr<TQConsole> console_;
    std::vector<std::string> notes_;
    // Library entries (category << 16 | entry) this memory refused as a
    // conversion's target: their titles have nowhere to go either.
    std::vector<uint32_t> refusedEntries_;
    std::vector<LibData> cached_;
    bool ownFile_ = false;
    int newerScenes_ = 0;
    std::string otherId_;
    // The current memory's title was named for the conversion to otherId_.
    bool currentTitleNamed_ = false;
    // The bus types a conversion wrote into the memory, by mix (-1: none).
    static constexpr uint32_t kMixes = 24;
    static constexpr uint32_t kMixBusTypeElement = 39;
    std::array<int, kMixes> busTypesWritten_;
    std::unique_ptr<IParameterConverterFactory> factory_;
    Sink traceSink_ = nullptr;
    void* traceContext_ = nullptr;
};

} // namespace tq
