#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mixport/IMixer.h"

namespace mixport_test {

// A console model that does nothing: every operation answers "none", "no" or
// zero. Test fakes derive from it and override only what their tests use.
class NullMixer : public IMixer {
public:
    explicit NullMixer(std::string id = {}) : id_(std::move(id)) {}

    void Destroy() override {}
    IParameterConverter* GetConverter(const std::string&, IMixer*, IConversionDescription*, bool) override {
        return nullptr;
    }
    std::string GetMixerId() override { return id_; }
    IParameter* CreateParameter(const std::string&) override { return nullptr; }
    void LookupParameterRanges(const std::string&, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override {
        firstIndex = lastIndex = firstSubIndex = lastSubIndex = 0;
    }
    IConverterIterator* CreateIterator(IParameter*, IConversionDescription*) override { return nullptr; }
    bool IsOutputParameter(IParameter*) override { return false; }
    bool IsStereoParameter(IParameter*) override { return false; }
    int GetValue(IParameter*, int, int) override { return 0; }
    int GetMaxValue(IParameter*, int, int) override { return 0; }
    int GetMinValue(IParameter*, int, int) override { return 0; }
    void SetValue(IParameter*, int, int, int) override {}
    void SetCurrentSceneMemory(int) override {}
    void SetCurrentSceneMemory() override {}
    void StoreCurrentSceneMemory(int) override {}
    void PreConversionSetup() override {}
    void PostConversionSetup() override {}
    unsigned GetCollectionDataSize() override { return 0; }
    std::vector<int> GetCollectionsToSave() override { return {}; }
    bool GetCollectionData(int, void*, unsigned*) override { return false; }
    std::vector<int> GetLibrariesToSave() override { return {}; }
    int GetLibraryMin(int) override { return 0; }
    int GetLibraryMax(int) override { return 0; }
    bool LibraryHasValidData(int) override { return false; }
    bool LibraryHasValidData(int, int) override { return false; }
    bool LibraryIsReadOnly(int, int) override { return false; }
    bool GetLibraryData(int, void*, unsigned*) override { return false; }
    bool GetLibraryData(int, int, void*, unsigned*) override { return false; }
    bool GetCurrentData(int, int, void*, unsigned*) override { return false; }
    bool SetCurrentData(const void*, unsigned) override { return false; }
    int GetSceneLibraryMin() override { return 0; }
    int GetSceneLibraryMax() override { return 0; }
    bool SceneLibraryHasData(int) override { return false; }
    unsigned GetLibraryDataSize(int) override { return 0; }
    bool AddCurrentData(std::uint16_t, std::int16_t, unsigned, const void*) override { return false; }
    void CacheCurrentData(int, const void*, unsigned) override {}
    const std::vector<LibData>& GetCachedCurrentData() override { return cached_; }
    int LibraryIndexToCategoryId(int, IConversionDescription*) override { return -1; }
    int LibraryIndexToCategoryId(int) override { return -1; }
    IDataDecoder* CreateDecoder() override { return nullptr; }
    IDataEncoder* CreateEncoder() override { return nullptr; }
    std::string GetTitle(int, int) override { return {}; }
    std::string GetTitle(int) override { return {}; }
    void SetTitle(const std::string&, int, int) override {}
    void SetTitle(const std::string&, int) override {}
    std::string GetComment(int, int) override { return {}; }
    std::string GetComment(int) override { return {}; }
    void SetComment(const std::string&, int, int) override {}
    void SetComment(const std::string&, int) override {}
    bool GetProtect(int) override { return false; }
    void SetProtect(bool, int) override {}
    DateTime GetDateTime(int) override { return {}; }
    void SetDateTime(DateTime, int) override {}
    std::string GetLinkFileName(int) override { return {}; }
    void SetLinkFileName(const std::string&, int) override {}
    void SetCurrentMixerMemory() override {}
    void StoreCurrentMixerMemory() override {}
    void initParameterConverterFactory(IMixer*) override {}
    IParameterConverterFactory* GetParameterConverterFactory() override { return nullptr; }
    void ResetMixerMemory(IConversionDescription*) override {}
    int GetLibraryPreset(int) override { return 0; }
    void SetCurrentLibraryMemory(std::string, int, int, int, int*) override {}
    void StoreCurrentLibraryMemory(std::string, int, int, int) override {}
    std::vector<int> GetLibrariesToConvert() override { return {}; }
    int GetDynamicsCh(int) override { return 0; }
    void PreLibraryConversionSetup() override {}
    void PostLibraryConversionSetup() override {}
    void LoadData(const QString&) override {}
    void SaveData(const QString&, const QString&) override {}
    int GetNameParameterNum() override { return 0; }
    void GetNameParameterList(int, QStringList&) override {}
    void SetNameParameterList(const QStringList&) override {}
    void GetSceneList(unsigned& count, unsigned*) override { count = 0; }

private:
    std::string id_;
    std::vector<LibData> cached_;
};

}  // namespace mixport_test
