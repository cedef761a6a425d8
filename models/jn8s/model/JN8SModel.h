#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JN8SCodec.h"
#include "mixport/IMixer.h"
#include "mixport/IModelNotes.h"

namespace jn8s {

class CElement;
class CLibraryBase;
class CCollectionBase;
class MemoryStore;
class CPortRuleTable;

// What sets one model on the JN8S geometry apart: its id, its file format and
// the converter factory it makes for another model.
struct ModelFamily {
    std::string id;
    const FileFormat& format;
    // A new factory towards the model with this id, or null for none.
    IParameterConverterFactory* (*factoryFor)(const std::string& otherId);
};

const ModelFamily& JN8SFamily();

// A console model on the JN8S memory behind IMixer: one complete JN8S console
// memory, its files, scenes and libraries, and the converter factory towards
// the other model of a conversion. What it could not read it names
// (IModelNotes).
class JN8SModel : public IMixer, public IModelNotes {
public:
    explicit JN8SModel(const ModelFamily& family);

    // The channel mask every memory operation of the model passes.
    static constexpr unsigned kMask = 2047;

    void Destroy() override;
    IParameterConverter* GetConverter(const std::string& name, IMixer* other, IConversionDescription* description,
                                      bool libraryConvert) override;
    std::string GetMixerId() override;
    IParameter* CreateParameter(const std::string& name) override;
    void LookupParameterRanges(const std::string& name, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
    bool IsOutputParameter(IParameter* parameter) override;
    bool IsStereoParameter(IParameter* parameter) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;
    void SetCurrentSceneMemory(int scene) override;
    void SetCurrentSceneMemory() override;
    void StoreCurrentSceneMemory(int scene) override;
    void PreConversionSetup() override {}
    void PostConversionSetup() override {}
    unsigned GetCollectionDataSize() override;
    std::vector<int> GetCollectionsToSave() override;
    bool GetCollectionData(int collection, void* buffer, unsigned* size) override;
    std::vector<int> GetLibrariesToSave() override;
    int GetLibraryMin(int libraryIndex) override;
    int GetLibraryMax(int libraryIndex) override;
    bool LibraryHasValidData(int scene) override;
    bool LibraryHasValidData(int libraryIndex, int entry) override;
    bool LibraryIsReadOnly(int libraryIndex, int entry) override;
    bool GetLibraryData(int scene, void* buffer, unsigned* size) override;
    bool GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool SetCurrentData(const void* record, unsigned size) override;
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
    std::string GetComment(int category, int entry) override;
    std::string GetComment(int scene) override;
    void SetComment(const std::string& comment, int category, int entry) override;
    void SetComment(const std::string& comment, int scene) override;
    bool GetProtect(int scene) override;
    void SetProtect(bool protect, int scene) override;
    DateTime GetDateTime(int scene) override;
    void SetDateTime(DateTime dateTime, int scene) override;
    std::string GetLinkFileName(int) override { return {}; }
    void SetLinkFileName(const std::string&, int) override {}
    void SetCurrentMixerMemory() override;
    void StoreCurrentMixerMemory() override {}
    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    void ResetMixerMemory(IConversionDescription* description) override;
    int GetLibraryPreset(int category) override;
    void SetCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int otherCategory,
                                 int* result) override;
    void StoreCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int value) override;
    std::vector<int> GetLibrariesToConvert() override;
    int GetDynamicsCh(int channelKind) override;
    void PreLibraryConversionSetup() override;
    void PostLibraryConversionSetup() override;
    void LoadData(const QString&) override {}
    void SaveData(const QString&, const QString&) override {}
    int GetNameParameterNum() override { return 0; }
    void GetNameParameterList(int, QStringList&) override {}
    void SetNameParameterList(const QStringList&) override {}
    void GetSceneList(unsigned& count, unsigned*) override { count = 0; }

    std::vector<std::string> TakeLeftOut() override;

    // The memory, for the model's own tests.
    MemoryStore& Store() { return *store_; }
    static const char* CatIdToString(int category);

private:
    ~JN8SModel() override;

    CLibraryBase* Library(int libraryIndex) const;
    CLibraryBase* LookupLibrary(int category) const;
    CCollectionBase* LookupCollection(int category) const;
    CElement* Element(unsigned id) const;
    CElement* ElementOf(IParameter* parameter, int index, int subIndex) const;
    // The element of id when it holds the channel index and parameter subIndex.
    CElement* ElementAt(int id, int index, int subIndex) const;
    // A write of a rack's mount type that keeps the rack's effect.
    unsigned SetRackOfEffect(CElement& rack, CElement& effects, int index, int value, int subIndex);
    int ParameterIdStringToMixerId(const std::string& name) const;
    bool ClippedRanges(const std::string& name, int& element, int& firstIndex, int& lastIndex, int& firstSubIndex,
                       int& lastSubIndex) const;
    [[noreturn]] void Fail(const char* message, unsigned status) const;
    std::string ReadTitle(CLibraryBase* library, int entry);
    void WriteTitle(CLibraryBase* library, std::string& title, int entry);
    std::string ReadComment(CLibraryBase* library, int entry);
    void WriteComment(CLibraryBase* library, const std::string& comment, int entry);
    // Names, once, the user entries of a library of the file that the
    // conversion does not take.
    void NoteNotConverted(int libraryIndex);

    const ModelFamily& family_;
    int savedMixPair_ = 0;
    int savedMatrixPair_ = 0;
    bool libraryConversion_ = false;
    std::unique_ptr<CPortRuleTable> guard_;  // outlives the memory that asks it
    std::unique_ptr<MemoryStore> store_;
    std::vector<LibData> cached_;
    std::unique_ptr<IParameterConverterFactory> factory_;
    std::vector<std::string> leftOut_;
    bool readFromFile_ = false;
    bool noted_[11] = {};
};

}  // namespace jn8s
