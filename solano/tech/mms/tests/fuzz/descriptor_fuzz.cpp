// Fuzz target: the descriptor loader over any text, with the console's
// symbols, into a root list whose memory comes from a bounded allocator (a
// descriptor may ask for more memory than there is; that must be refused,
// not crash). A root that loads is exported, which walks its whole layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "RootList.h"
#include "SharedMemWrapper.h"

namespace {

// Hands out at most 8 MiB per block and 32 MiB in all per input.
class BoundedAllocator : public MMS::IMemAllocator {
public:
    void* allocate(size_t bytes) override
    {
        if (bytes > (8u << 20) || used_ + bytes > (32u << 20))
            return nullptr;
        void* p = std::calloc(1, bytes);
        if (p)
            used_ += bytes;
        return p;
    }
    void release(void* address) override { std::free(address); }

private:
    size_t used_ = 0;
};

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    BoundedAllocator memory;
    MMS::Result created = 0;
    MMS::RootList list(&created, &memory, &memory, &memory);
    MMS::RootListDefinitionTarget target(list);
    MMS::DescriptorLoadReport report;
    for (const uint32_t mode : {uint32_t(MMS::kFinishReady), uint32_t(MMS::kFinishReady | MMS::kLoadStrict)}) {
        const char* rootId = mode & MMS::kLoadStrict ? "Strict" : "Loose";
        const MMS::Result r = mms_loadDefinitionXmlText(&target, nullptr, 0, rootId, 24, text.c_str(),
                                                        static_cast<uint32_t>(text.size()), mode, kSymbols, 2,
                                                        &report);
        MMS::Root* root = list.find(rootId);
        if (MMS::isFailure(r) || root == nullptr)
            continue;
        uint32_t exportSize = 0;
        if (MMS::isFailure(root->getExportDataSizeFast(&exportSize, nullptr, 0, false)) || exportSize > (16u << 20))
            continue;
        std::vector<uint8_t> out(exportSize);
        uint32_t written = 0;
        root->exportElementsFast(out.data(), exportSize, &written, nullptr, nullptr, nullptr, 0, false, false, false,
                                 MMS::kOrderHost, 0, nullptr, 0);
        if (written > exportSize)
            std::abort();
    }
    return 0;
}
