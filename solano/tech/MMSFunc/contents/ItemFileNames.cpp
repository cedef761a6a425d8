#include "contents/ItemFileNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FileAccessor.h"
#include "VDir.h"
#include "address/MMSAddress.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

ItemFileState itemFileState(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !FILECACHE::isBareFileName(name.c_str()))
        return ItemFileState::kUnknown;
    struct stat st {};
    if (::lstat(FILECACHE::joinPath(folder.c_str(), name.c_str()).c_str(), &st) == 0)
        return S_ISLNK(st.st_mode) ? ItemFileState::kLink : ItemFileState::kPresent;
    return errno == ENOENT ? ItemFileState::kMissing : ItemFileState::kUnknown;
}

uint32_t clearMissingFileNames(const MMSAddress* names, const MMSAddress* second, const FILECACHE::VDir& cache)
{
    constexpr uint32_t kFailure = 0x80000000u;
    if (names == nullptr)
        return kFailure;
    std::vector<OVariant> nameValues, secondValues;
    if (names->getValues(MMSAddress::kValue, &nameValues) != 0)
        return kFailure;
    if (second != nullptr && second->getValues(MMSAddress::kValue, &secondValues) != 0)
        return kFailure;

    std::vector<std::string> texts;
    for (const OVariant& v : nameValues) {
        uint8_t isText = 0;
        const char* text = v.getString(&isText);
        texts.push_back(isText && text != nullptr ? text : "");
    }
    const std::string folder = cache.getPath();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty() || itemFileState(folder, texts[i]) != ItemFileState::kMissing)
            continue;
        nameValues[i] = OVariant("", 0);
        if (i < secondValues.size())
            secondValues[i] = OVariant("", 0);
    }
    if (names->setValues(nameValues) != 0)
        return kFailure;
    if (second != nullptr && second->setValues(secondValues) != 0)
        return kFailure;
    return 0;
}

} // namespace MMSFUNC
