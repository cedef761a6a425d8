#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Kx3bMemory.h"
#include "mixport/IMixer.h"
#include "mixport/IModelNotes.h"

namespace kx3b {

// The KX3B model: the KX3B console memory behind IMixer, with its parameter
// table, scenes, libraries, file codec and converter factories. Not copyable:
// it owns its memory and the cached records. It names the library entries of
// a file it read that no conversion takes (IModelNotes).
class KX3BModel final : public IMixer, public IModelNotes {
public:
    KX3BModel();
    ~KX3BModel() override;
    KX3BModel(const KX3BModel&) = delete;
    KX3BModel& operator=(const KX3BModel&) = delete;

    static const char* const kMixerId;

    void Destroy() override;
    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    std::string GetMixerId() override { return kMixerId; }
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
    bool IsOutputParameter(IParameter* parameter) override;
    bool IsStereoParameter(IParameter*) override { return false; }
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;

    void SetCurrentSceneMemory(int scene) override;
    void SetCurrentSceneMemory() override;
    void StoreCurrentSceneMemory(int scene) override;
    void PreConversionSetup() override;
    void PostConversionSetup() override;

    unsigned GetCollectionDataSize() override;
    std::vector<int> GetCollectionsToSave() override { return {0}; }
    bool GetCollectionData(int collection, void* buffer, unsigned* size) override;
    std::vector<int> GetLibrariesToSave() override { return {0, 1, 2, 11, 3, 4, 5, 6, 9, 10, 7, 8}; }
    int GetLibraryMin(int libraryIndex) override;
    int GetLibraryMax(int libraryIndex) override;
    bool LibraryHasValidData(int scene) override { return LibraryHasValidData(0, scene); }
    bool LibraryHasValidData(int libraryIndex, int entry) override;
    bool LibraryIsReadOnly(int libraryIndex, int entry) override;
    bool GetLibraryData(int scene, void* buffer, unsigned* size) override { return GetLibraryData(0, scene, buffer, size); }
    bool GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) override;
    bool SetCurrentData(const void* record, unsigned size) override;
    int GetSceneLibraryMin() override { return GetLibraryMin(0); }
    int GetSceneLibraryMax() override { return GetLibraryMax(0); }
    bool SceneLibraryHasData(int scene) override { return LibraryHasValidData(scene); }
    unsigned GetLibraryDataSize(int libraryIndex) override;

    bool AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void* record) override;
    void CacheCurrentData(int category, const void* record, unsigned size) override;
    const std::vector<LibData>& GetCachedCurrentData() override { return cache_; }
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
    void SetCurrentMixerMemory() override {}
    void StoreCurrentMixerMemory() override {}

    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    void ResetMixerMemory(IConversionDescription* description) override;
    int GetLibraryPreset(int category) override;
    void SetCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int otherCategory,
                                 int* result) override;
    void StoreCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int value) override;
    std::vector<int> GetLibrariesToConvert() override { return {3, 4, 5, 6, 10, 7, 8}; }
    int GetDynamicsCh(int) override { return 0; }
    void PreLibraryConversionSetup() override;
    void PostLibraryConversionSetup() override;

    void LoadData(const QString&) override {}
    void SaveData(const QString&, const QString&) override {}
    int GetNameParameterNum() override { return 0; }
    void GetNameParameterList(int, QStringList&) override {}
    void SetNameParameterList(const QStringList&) override {}
    void GetSceneList(unsigned& count, unsigned*) override { count = 0; }

    std::vector<std::string> TakeLeftOut() override;

    // Library and category numbering.
    static int CategoryIdToLibraryIndex(int category);
    static const char* CategoryName(int category);
    CLibraryBase* LookupLibrary(int category);
    CCollectionBase* LookupCollection(int category);

    // Records of the file that could not be carried over (refused by the
    // memory, or of a kind the model does not hold).
    unsigned NotCarriedOver() const { return notCarriedOver_; }

    CMixerMemory& Memory() { return *memory_; }
    // The mix, matrix and stereo dynamics and EQ elements.
    static bool IsOutputElement(int element);

private:
    CLibraryBase* Library(int index);
    CElement& ElementOf(IParameter* parameter);
    [[noreturn]] static void NoElement(IParameter* parameter);
    int Read(int element, int channel, int parameter);
    void Write(int element, int channel, int parameter, int value);
    void SetAllLibraryLinks(int value);
    void AutoStoreLinkedLibrary(int library, int linkElement);
    void RecallScene(int scene, const char* message);
    // Names, once, the user entries of a library of the file that no
    // conversion takes.
    void NoteNotConverted(int libraryIndex);

    std::unique_ptr<MemoryStore> store_;
    // The store's memory, which stays where it is for the model's life.
    CMixerMemory* memory_;
    int savedMixPair_ = 0;
    int savedMatrixPair_ = 0;
    int savedNames_[4] = {};
    bool libraryMode_ = false;
    std::vector<LibData> cache_;
    std::unique_ptr<IParameterConverterFactory> factory_;
    unsigned notCarriedOver_ = 0;
    bool readFromFile_ = false;
    bool noted_[12] = {};
    std::vector<std::string> leftOut_;
};

}  // namespace kx3b
