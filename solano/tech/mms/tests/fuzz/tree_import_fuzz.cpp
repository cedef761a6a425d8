// Feeds arbitrary bytes to the import of export data, whole-tree and at an
// address, in place and on a copy. Damaged data must be refused without
// reading or writing outside the buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DescriptorLoader.h"
#include "RootList.h"
#include "fuzz_layout.h"

namespace {

struct Fixture {
    MMS::Result result = 0;
    MMS::RootList list{&result};
    MMS::RootListDefinitionTarget target{list};
    MMS::Root* root = nullptr;
    Fixture()
    {
        std::string text(mmsfuzz::kMixingLayout);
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
