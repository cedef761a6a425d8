#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mixport/IMixer.h"

// A model for the factory tests: it knows every label (except those marked
// unknown), keeps values by (label, index, sub-index) and gives each label
// the range the test sets.
class FakeModel : public IMixer {
public:
    explicit FakeModel(std::string id) : id_(std::move(id)) {}

    std::set<std::string> unknown;
    std::map<std::string, std::pair<int, int>> limits;  // label -> min, max
    std::map<std::tuple<std::string, int, int>, int> values;
    std::vector<std::string> writes;  // "label index sub=value"

    int value(const std::string& label, int index = 0, int sub = 0) const;

    std::string GetMixerId() override { return id_; }
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;

    // Not used by the factories.
    void Destroy() override {}
    IParameterConverter* GetConverter(const std::string&, IMixer*, IConversionDescription*, bool) override {
        return nullptr;
    }
    IConverterIterator* CreateIterator(IParameter*, IConversionDescription*) override { return nullptr; }
    bool IsOutputParameter(IParameter*) override { return false; }
    bool IsStereoParameter(IParameter*) override { return false; }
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
    std::map<int, int> categories;  // library index -> category
    int LibraryIndexToCategoryId(int index, IConversionDescription*) override { return LibraryIndexToCategoryId(index); }
    int LibraryIndexToCategoryId(int index) override {
        auto it = categories.find(index);
        return it == categories.end() ? -1 : it->second;
    }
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

// A request with an option map and a source file type.
class FakeDescription : public IConversionDescription, public IConversionSource {
public:
    std::map<std::string, int> options;
    std::string sourceType = "JN8";
    bool hasSource = true;

    IConversionSource* source() override { return hasSource ? this : nullptr; }
    int targetCount() override { return 0; }
    IConversionTarget* target(int) override { return nullptr; }
    int fromScene() override { return 0; }
    int toScene() override { return 0; }
    int option(QString key) override;
    void setLibraryConvert(bool) override {}
    void setCategory(int) override {}
    std::wstring path() override { return L""; }
    std::string type() override { return sourceType; }
};

// What a factory does with one source name, the way a model's GetConverter
// asks it, and the value it writes at one position.
struct Outcome {
    bool converts = false;          // a converter was made
    std::string target;             // its target name
    std::optional<int> written;     // the value written at the position, if any
};

// Runs one source name through the factory; the value is written at
// (index, 0) of the target when the converter lets it through. Dependencies
// of the source model are read from `source`.
Outcome RunFactory(IParameterConverterFactory& factory, const std::string& name, FakeModel& source, FakeModel& target,
            IConversionDescription* description, int value, int index = 0, bool libraryConvert = false);
