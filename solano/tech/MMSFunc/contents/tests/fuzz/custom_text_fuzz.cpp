// Damaged custom-library texts through the reader, into the field data of a
// small mixing tree: names (kind 10) and an input EQ (kind 0).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "FieldData.h"
#include "FieldImpl.h"
#include "contents/CustomLibraryText.h"

namespace {

class OneField : public MMSFUNC::FieldCollection {
public:
    explicit OneField(MMS::IField* f) : field_(f) {}
    MMS::IField* getField(uint32_t n) override { return n == 0 ? field_ : nullptr; }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }

private:
    MMS::IField* field_;
};

struct Tree {
    std::unique_ptr<MMS::Field> field = std::make_unique<MMS::Field>(nullptr, nullptr);
    std::unique_ptr<OneField> collection;
    MMSFUNC::FieldData whole;
    Tree()
    {
        const std::string folder = CONTENTS_TEST_DATA;
        mms_loadDefinitionXml(field.get(), "Mixing", 7, "Mixing", 7, folder.c_str(), uint32_t(folder.size() + 1),
                              "mixing-small.xml", 17, MMS::kFinishReady, nullptr, 0);
        collection = std::make_unique<OneField>(field.get());
        whole.exportFrom(field.get(), nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree tree;
    const std::string text(reinterpret_cast<const char*>(data), size);
    MMSFUNC::PlaceholderMap map;
    MMSFUNC::setPlaceholder(&map, "#AllInput", "72");
    MMSFUNC::setPlaceholder(&map, "#Ch", "3");
    MMSFUNC::setPlaceholder(&map, "#BankNo", "1");
    MMSFUNC::setPlaceholder(&map, "#AllBand", "3");
    for (uint32_t kind : {10u, 0u}) {
        std::vector<MMSFUNC::FieldData> fieldData(MMSFUNC::kFieldCount);
        fieldData[0] = tree.whole;
        MMSFUNC::LibraryFilterSet* none = nullptr;
        MMSFUNC::readCustomLibraryText(text.c_str(), uint32_t(text.size()), kind, tree.collection.get(), &fieldData,
                                       none, "InputChannel", "", map, false);
    }
    return 0;
}
