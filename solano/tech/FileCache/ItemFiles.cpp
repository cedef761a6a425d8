#include "ItemFiles.h"

#include <cstring>

#include "Field.h"
#include "MmsResult.h"
#include "Root.h"
#include "VDir.h"
#include "fsw.h"
#include "olib_OVariant.h"
#include "olib_md5.h"

namespace MMSFUNC {

using namespace FILECACHE;

Result digestOfData(const void* bytes, uint32_t length, uint8_t* digest, uint32_t digestSize)
{
    if (bytes == nullptr || length == 0 || digest == nullptr || digestSize < kDigestSize)
        return kBadArgument;
    OLIB_MD5_CTX context;
    olib_md5Init(&context);
    olib_md5Update(&context, bytes, length);
    olib_md5Final(digest, &context);
    return kOk;
}

Result digestOfFile(const char* path, uint32_t pathLength, uint8_t* digest, uint32_t digestSize)
{
    if (path == nullptr || pathLength == 0 || pathLength >= 1024 || digest == nullptr || digestSize < kDigestSize)
        return kBadArgument;
    const std::string name(path, strnlen(path, pathLength));
    int32_t handle = FSW_INVALID_HANDLE;
    if (fsw_open(&handle, name.c_str(), FSW_MODE_READ | FSW_MODE_EXISTING) != FSW_OK)
        return kDiskFull;  // 0x80000009: the file cannot be opened
    OLIB_MD5_CTX context;
    olib_md5Init(&context);
    uint8_t chunk[128];
    Result result = kOk;
    for (;;) {
        uint32_t got = 0;
        const Result r = fsw_read(chunk, &got, sizeof chunk, &handle);
        if (r == 1)
            break;
        if (r != FSW_OK) {
            result = kIoError;
            break;
        }
        olib_md5Update(&context, chunk, got);
    }
    uint8_t value[kDigestSize];
    olib_md5Final(value, &context);
    if (fsw_close(&handle) != FSW_OK && result == kOk)
        result = kIoError;
    if (result == kOk)
        std::memcpy(digest, value, kDigestSize);
    return result;
}

Result defineSameRoots(MMS::IField* target, MMS::IField* source)
{
    uint32_t count = 0;
    if (target == nullptr || source == nullptr || MMS::isFailure(source->getRootNum(&count)))
        return kFailed;
    Result result = target->beginDefinition();
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        if (MMS::isFailure(source->getRootId(id, i)))
            return kFailed;
        MMS::RootMemoryInfo info;
        result = source->getMemoryInfoById(&info, id, nullptr, nullptr, 0);
        if (MMS::isFailure(result))
            return result;
        // The source is held while its layout is copied; a refused hold
        // fails the definition rather than copying unguarded.
        MMS::IMutex* mutex = source->getMutex();
        if (mutex != nullptr && MMS::isFailure(result = mutex->lock()))
            return result;
        result = target->defineRootByCopy(id, &info);
        if (mutex != nullptr)
            mutex->unlock();
        if (MMS::isFailure(result))
            return result;
    }
    return target->endDefinition(true);
}

bool isListedItemFile(const VDirTreeItem& item, const std::vector<OVariant>* excludedNames, bool leaveFixed)
{
    if (item.getKind() != VDirTreeItem::kFile)
        return false;
    const std::string& name = item.getName();
    if (excludedNames != nullptr) {
        for (const OVariant& excluded : *excludedNames) {
            const char* text = excluded.getString();
            if (text != nullptr && name == text)
                return false;
        }
    }
    return !(leaveFixed && (name == kInitialSceneFile || name == kRecallUndoSceneFile));
}

Result collectItemFiles(std::vector<std::string>& names, const VDir& cache, const std::vector<OVariant>* excludedNames,
                        bool leaveFixed)
{
    names.clear();
    for (const auto& item : cache)
        if (isListedItemFile(*item, excludedNames, leaveFixed))
            names.push_back(item->getName());
    return kOk;
}

// A name is dropped from the list whether its file went or not, so that a
// caller going one by one comes to the end; the answer says whether it went.
Result removeItemFiles(std::vector<std::string>& names, VDir& cache)
{
    Result result = kOk;
    while (!names.empty()) {
        const Result r = cache.removeItem(names.back().c_str(), false);
        if (result == kOk)
            result = r;
        names.pop_back();
    }
    return result;
}

Result removeFirstItemFile(std::vector<std::string>& names, VDir& cache)
{
    if (names.empty())
        return kOk;
    const Result r = cache.removeItem(names.front().c_str(), false);
    names.erase(names.begin());
    return r;
}

Result clearMissingFileNames(std::vector<std::string>& names, std::vector<std::string>* second, const VDir& cache)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        bool present = false;
        for (const auto& item : cache)
            present = present || (item->getKind() == VDirTreeItem::kFile && item->getName() == names[i]);
        if (present)
            continue;
        names[i].clear();
        if (second != nullptr && i < second->size())
            (*second)[i].clear();
    }
    return kOk;
}

const ChannelRoot* libraryChannelRoots(int libraryKind, uint32_t* count)
{
    static const ChannelRoot all[] = {{"InputChannel", 0}, {"Mix", 0}, {"Matrix", 0}, {"Stereo", 1}};
    static const ChannelRoot inputs[] = {{"InputChannel", 0}};
    static const ChannelRoot mixes[] = {{"Mix", 0}, {"Stereo", 1}};
    static const ChannelRoot matrices[] = {{"Matrix", 0}};
    const ChannelRoot* rows = nullptr;
    uint32_t n = 0;
    switch (libraryKind) {
    case 8:
    case 9:
        rows = all;
        n = 4;
        break;
    case 10:
        rows = inputs;
        n = 1;
        break;
    case 11:
        rows = mixes;
        n = 2;
        break;
    case 12:
        rows = matrices;
        n = 1;
        break;
    default:
        break;
    }
    if (count != nullptr)
        *count = n;
    return rows;
}

}  // namespace MMSFUNC
