#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mixport/IMixer.h"
#include "mixport_test/NullMixer.h"

// A model for the factory tests: it knows every label (except those marked
// unknown), keeps values by (label, index, sub-index) and gives each label
// the range the test sets.
class FakeModel : public mixport_test::NullMixer {
public:
    explicit FakeModel(std::string id) : NullMixer(std::move(id)) {}

    std::set<std::string> unknown;
    std::map<std::string, std::pair<int, int>> limits;  // label -> min, max
    std::map<std::tuple<std::string, int, int>, int> values;
    std::vector<std::string> writes;  // "label index sub=value"
    std::map<int, int> categories;    // library index -> category

    int value(const std::string& label, int index = 0, int sub = 0) const;

    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    int GetMaxValue(IParameter* parameter, int index, int subIndex) override;
    int GetMinValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;
    int LibraryIndexToCategoryId(int index, IConversionDescription*) override { return LibraryIndexToCategoryId(index); }
    int LibraryIndexToCategoryId(int index) override {
        auto it = categories.find(index);
        return it == categories.end() ? -1 : it->second;
    }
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
