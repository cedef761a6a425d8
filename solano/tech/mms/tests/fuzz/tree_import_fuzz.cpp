// Feeds arbitrary bytes to the import of export data, whole-tree and at an
// address, in place and on a copy. Damaged data must be refused without
// reading or writing outside the buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DescriptorLoader.h"
#include "RootList.h"

namespace {

const char* kDescriptor = R"(<function name="Mixing" stringsize="64"><collections>
  <parameter name="Scene" type="uint16_t"><maximum>999</maximum><default>1</default></parameter>
  <parameter name="Title" type="string"><maximum>16</maximum><default>Untitled</default></parameter>
  <collection name="InputChannel" arraysize="4">
    <parameter name="Level" type="int16_t"><minimum>-9600</minimum><maximum>1000</maximum><default>0</default></parameter>
    <parameter name="On" type="bit"><default>1</default></parameter>
    <parameter name="Solo" type="bit" arraysize="3"><default>0</default></parameter>
    <parameter name="Name" type="string"><maximum>8</maximum><default>ch</default></parameter>
    <parameter name="Pan" type="float"><minimum>-1</minimum><maximum>1</maximum><default>0</default></parameter>
    <collection name="Bank" arraysize="2">
      <parameter name="Freq" type="uint32_t"><default>1000</default></parameter>
      <parameter name="Q" type="int8_t"><default>0</default></parameter>
    </collection>
  </collection>
</collections></function>)";

struct Fixture {
    MMS::Result result = 0;
    MMS::RootList list{&result};
    MMS::RootListDefinitionTarget target{list};
    MMS::Root* root = nullptr;
    Fixture()
    {
        std::string text(kDescriptor);
        mms_loadDefinitionXmlText(&target, nullptr, 0, "Mixing", 6, text.c_str(), static_cast<uint32_t>(text.size()),
                                  MMS::kFinishReady, nullptr, 0);
        root = list.find("Mixing");
        root->registerTask(0, 1, 1, 0, 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    MMS::Root* root = fixture.root;
    if (!root || size > (1u << 20))
        return 0;
    uint32_t length = static_cast<uint32_t>(size);
    std::vector<uint8_t> copy(data, data + size);
    root->importDataById(copy.data(), length, nullptr, 0, nullptr, nullptr, 0, 3, 0x10, {}, nullptr);
    uint32_t ids[1] = {2};
    uint32_t indices[1] = {1};
    root->importDataCopyById(data, length, nullptr, 0, ids, indices, 1, 3, 0, {}, nullptr);
    root->importDataCopyById(data, length, data, length, nullptr, nullptr, 0, 3, 0, {}, nullptr);
    root->isSameLayout(data, length);
    return 0;
}
