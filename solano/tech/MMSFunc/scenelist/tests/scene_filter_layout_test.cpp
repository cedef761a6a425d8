// A focus filter stored in a scene fits only the layout it was made from:
// the layout filter kept for the test follows the console's field layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ExportDataAccessor.h"
#include "filters/AbstractFilter.h"
#include "scenelist/SceneFilterLayout.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

std::vector<uint8_t> filterOf(FieldCollection& console, uint32_t field, bool initialBit)
{
    AbstractFilter filter;
    EXPECT_EQ(filter.create(&console, field, initialBit), 0u);
    return std::vector<uint8_t>(filter.getData(), filter.getData() + filter.getSize());
}

bool fits(FieldCollection& console, uint32_t field, const std::vector<uint8_t>& bytes)
{
    return storedFilterFitsLayout(&console, field, bytes.data(), uint32_t(bytes.size()));
}

} // namespace

TEST(SceneFilterLayout, AStoredFilterFitsOnlyTheLayoutItWasMadeFrom)
{
    forgetLayoutFilters();
    Console a;
    const std::vector<uint8_t> own = filterOf(a, 3, true);
    ASSERT_FALSE(own.empty());
    // Asked twice: the second answer comes from the kept layout filter.
    EXPECT_TRUE(fits(a, 3, own));
    EXPECT_TRUE(fits(a, 3, own));
    EXPECT_FALSE(fits(a, 3, std::vector<uint8_t>(own.begin(), own.end() - 1)));

    // Same length, one record name changed: refused.
    std::vector<uint8_t> renamed = own;
    uint8_t* block = nullptr;
    uint32_t blockLength = 0;
    const char* rootId = nullptr;
    ASSERT_EQ(mms_getRootBlock(&block, &blockLength, &rootId, renamed.data(), uint32_t(renamed.size()), 0), 0u);
    uint8_t *values = nullptr, *top = nullptr;
    ASSERT_EQ(mms_findExportedRoot(&values, &top, block, blockLength, nullptr), 0u);
    top[48 + 8] ^= 0x20;  // the first parameter record's name
    EXPECT_FALSE(fits(a, 3, renamed));
    // Another version text in a root's header, records as they are: fits.
    std::vector<uint8_t> otherVersion = own;
    ASSERT_EQ(mms_getRootBlock(&block, &blockLength, &rootId, otherVersion.data(), uint32_t(otherVersion.size()), 0),
              0u);
    ASSERT_EQ(std::memcmp(block, "MMS", 3), 0);
    block[32] ^= 0x01;
    EXPECT_TRUE(fits(a, 3, otherVersion));

    // A console whose field has another layout: the first console's filter
    // does not fit it (the kept layout filter is not taken for it), its own
    // does, and the first console's still fits the first console.
    Console b;
    b.fields[3] = load(descriptorText("TarnProcessing.xml"), "Processing");
    const std::vector<uint8_t> other = filterOf(b, 3, false);
    ASSERT_FALSE(other.empty());
    EXPECT_FALSE(fits(b, 3, own));
    EXPECT_TRUE(fits(b, 3, other));
    EXPECT_FALSE(fits(a, 3, other));
    EXPECT_TRUE(fits(a, 3, own));

    // A field the console lacks takes no filter.
    a.missing = 3;
    EXPECT_FALSE(fits(a, 3, own));
}
