#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mixport/IMixer.h"
#include "mixport/IModelNotes.h"
#include "mixport/IModelTrace.h"
#include "mixport_test/NullMixer.h"

// A scriptable console model for the engine's tests; what it does not
// script answers as the null model does. Its state lives in a
// shared FakeState, so a test can read what the engine did after the engine
// has destroyed the model.
namespace testing_support {

struct FakeLibrary {
    int index = 0;
    int category = 0;                 // plain category
    int requestCategory = -2;         // category for the request; -2: same as plain
    int min = 0;
    int max = 0;
    std::set<int> withData;
    std::set<int> readOnly;
    unsigned dataSize = 8;
};

struct FakeRecord {
    std::uint16_t category = 0;
    std::int16_t libraryIndex = 0;
    std::vector<unsigned char> bytes;
};

struct FakeState {
    std::string id = "TQ";
    // Calls in order, e.g. "SetCurrentSceneMemory(3)", "StoreCurrentSceneMemory(1)".
    std::vector<std::string> journal;
    bool destroyed = false;

    // Scenes.
    int sceneMin = 1;
    int sceneMax = 300;
    std::set<int> scenesWithData;
    std::vector<unsigned> sceneList;  // KX40 scene list (x.yy * 100)
    unsigned sceneListRoomSeen = 0;

    // Parameters: labels the model serves, with index and sub-index ranges.
    struct Range {
        int first = 0, last = 0, subFirst = 0, subLast = 0;
        bool output = false;
    };
    std::map<std::string, Range> parameters;
    std::set<std::string> unknownLabels;  // GetConverter throws ParameterNotFoundException
    std::set<std::string> refusedLabels;  // SetValue throws MixerException
    std::set<std::string> libraryOnlyLabels;  // served only in library mode
    std::map<std::tuple<std::string, int, int>, int> values;
    // Every position GetValue was asked for.
    std::set<std::tuple<std::string, int, int>> read;
    // Makes a special converter for a label; null: the plain copy.
    std::function<IParameterConverter*(const std::string& label, IMixer* self, IMixer* other)> converterFor;
    std::vector<std::string> convertedLabels;
    // Every label handed to GetConverter, in order, with the library mode.
    struct Asked {
        std::string label;
        bool libraryMode;
    };
    std::vector<Asked> asked;
    // Called for every label handed to GetConverter.
    std::function<void(const std::string& label)> onAsked;
    // Called with the other model and the request GetConverter is handed.
    std::function<void(IMixer* other, IConversionDescription* request)> onRequest;

    // Libraries.
    std::vector<FakeLibrary> libraries;
    std::map<int, int> presets;  // category -> preset entries
    std::map<int, int> staging;  // category -> index its entries are staged at (else 0)
    std::set<int> refuseLibraryEntry;  // SetCurrentLibraryMemory answers -1 for these entries

    // Files.
    std::vector<FakeRecord> records = {{80, 0, {8, 0}}};  // what the decoder yields
    bool decoderStarts = true;
    bool decoderFindsNewerVersion = false;
    int decoderDamagedAfter = -1;  // Next throws DecodeException after this many records
    int failRecallOfScene = -1;  // SetCurrentSceneMemory(scene) throws MixerException
    std::set<int> refusedRecordIndexes;  // AddCurrentData refuses these (position in records)
    int throwOnLibraryEncode = -1;       // encoder throws EncodeException at this library index
    std::set<int> unreadableEntries;     // GetLibraryData and GetCurrentData fail for these entries
    std::set<int> unreadableCollections; // GetCollectionData fails for these collections
    unsigned collectionSize = 16;
    std::vector<int> collections = {80, 81};
    std::vector<std::string> encoded;    // what the encoder was given, in order
    // pieceSize > 0: the encoder hands its file over as pieceCount pieces of
    // pieceSize bytes, counted in piecesHanded, and throws EncodeException
    // when about to hand piece number throwAtPiece (1 the first).
    int pieceSize = 0;
    int pieceCount = 0;
    int throwAtPiece = 0;
    int piecesHanded = 0;
    int loadedBytes = -1;
    QString loadedPath;
    QString savedFolder, savedName;
    int nameLists = 0;

    // Notes on what the model read or wrote only in part: each call that
    // names a note here adds its text, handed out by the next TakeLeftOut.
    // Keys: "Add(<category> <index>)", "SetCurrentSceneMemory(<scene>)",
    // "StoreCurrentLibraryMemory(<category> <entry>)", "Finish".
    std::map<std::string, std::string> notesOn;
    std::vector<std::string> pendingNotes;
    int notesTaken = 0;
    // The trace sink the engine attached, and the line the model writes on
    // every scene recall while one is attached.
    IModelTrace::Sink traceSink = nullptr;
    int traceSinkCalls = 0;
    // Library entries whose store throws MixerException ("Failed to store library").
    std::set<int> failStoreOfEntry;
    // The model stores an entry with its title in one step (else it answers
    // that it cannot), except for these entries, whose titled store it
    // refuses without storing anything.
    bool titledStores = false;
    std::set<int> refuseTitledStoreOfEntry;
    // Library entries whose recall throws MixerException.
    std::set<int> failRecallOfEntry;
    // Scenes whose store throws MixerException.
    std::set<int> failStoreOfScene;

    FakeLibrary* library(int index);
    void note(const std::string& key) {
        const auto it = notesOn.find(key);
        if (it != notesOn.end())
            pendingNotes.push_back(it->second);
    }
    int value(const std::string& label, int index, int subIndex) const;
};

class FakeMixer : public mixport_test::NullMixer, public IModelNotes, public IModelTrace {
public:
    explicit FakeMixer(std::shared_ptr<FakeState> state);

    void Destroy() override;
    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    std::string GetMixerId() override;
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    bool IsOutputParameter(IParameter* p) override { return p->IsOutputParameter(); }
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;
    void SetCurrentSceneMemory(int scene) override;
    void SetCurrentSceneMemory() override;
    void StoreCurrentSceneMemory(int scene) override;
    void PreConversionSetup() override;
    void PostConversionSetup() override;
    unsigned GetCollectionDataSize() override;
    std::vector<int> GetCollectionsToSave() override;
    bool GetCollectionData(int collection, void* buffer, unsigned* size) override;
    std::vector<int> GetLibrariesToSave() override;
    int GetLibraryMin(int libraryIndex) override;
    int GetLibraryMax(int libraryIndex) override;
    bool LibraryHasValidData(int libraryIndex, int entry) override;
    bool LibraryIsReadOnly(int libraryIndex, int entry) override;
    bool GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool SetCurrentData(const void*, unsigned) override { return true; }
    int GetSceneLibraryMin() override;
    int GetSceneLibraryMax() override;
    bool SceneLibraryHasData(int scene) override;
    unsigned GetLibraryDataSize(int libraryIndex) override;
    bool AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record) override;
    void CacheCurrentData(int category, const void* record, unsigned size) override;
    const std::vector<LibData>& GetCachedCurrentData() override { return cached_; }
    int LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description) override;
    int LibraryIndexToCategoryId(int libraryIndex) override;
    IDataDecoder* CreateDecoder() override;
    IDataEncoder* CreateEncoder() override;
    std::string GetTitle(int category, int entry) override;
    std::string GetTitle(int scene) override;
    void SetTitle(const std::string& title, int category, int entry) override;
    void SetTitle(const std::string& title, int scene) override;
    std::string GetComment(int scene) override;
    void SetComment(const std::string& comment, int scene) override;
    bool GetProtect(int scene) override;
    void SetProtect(bool protect, int scene) override;
    DateTime GetDateTime(int scene) override;
    void SetDateTime(DateTime dateTime, int scene) override;
    std::string GetLinkFileName(int scene) override;
    void SetLinkFileName(const std::string& name, int scene) override;
    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    void ResetMixerMemory(IConversionDescription* description) override;
    int GetLibraryPreset(int category) override;
    int GetLibraryStagingIndex(int category) override;
    void SetCurrentLibraryMemory(std::string otherId, int category, int entry, int otherCategory,
                                 int* result) override;
    void StoreCurrentLibraryMemory(std::string otherId, int category, int entry, int value) override;
    bool StoreTitledLibraryMemory(std::string otherId, int category, int entry, int value,
                                  const std::string& title) override;
    std::vector<int> GetLibrariesToConvert() override;
    void PreLibraryConversionSetup() override;
    void PostLibraryConversionSetup() override;
    void LoadData(const QString& path) override;
    void SaveData(const QString& folder, const QString& fileName) override;
    int GetNameParameterNum() override;
    void GetNameParameterList(int list, QStringList& names) override;
    void SetNameParameterList(const QStringList& names) override;
    void GetSceneList(unsigned& count, unsigned* numbers) override;
    std::vector<std::string> TakeLeftOut() override;
    void SetTraceSink(Sink sink, void* context) override;

private:
    ~FakeMixer() override;
    void log(const std::string& entry) { state_->journal.push_back(entry); }

    std::shared_ptr<FakeState> state_;
    std::unique_ptr<IParameterConverterFactory> factory_;
    void* traceContext_ = nullptr;
    std::vector<LibData> cached_;
};

}  // namespace testing_support
