// What the parts of the scene item share: the scene file's constants and the
// small file helpers its reading, writing and information code all use.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "scenelist/SceneItem.h"

namespace FILECACHE {
class MBDF;
}

namespace MMSFUNC::sceneitem {

inline constexpr uint32_t kSceneVersion = 0x5203010A;
// The compression level of every block of a scene file this program writes.
inline constexpr uint8_t kSceneLevel = 6;
inline constexpr uint32_t kSetupField = 4;
inline constexpr uint32_t kOverlayField = 5;

uint32_t len(const char* s);
// The time a store stamps (see SceneItemImplForNimbus::setClock).
std::time_t clockNow();
// The field index of a scene field block's sub-name; the Coral rack's older
// tag is also taken.
uint32_t sceneFieldOfTag(const std::string& tag);
uint32_t fileFailure(uint32_t code);
// Which file a path names and when it was last written: a file replaced or
// written over since shows another.
bool fileStampOf(const std::string& path, SceneItemImplForNimbus::FileStamp* stamp);
// A link in the scene folder may lead anywhere: it is never read through.
bool isLink(const std::string& path);
// Opens a scene file for a read made ahead of its item: not a link, its stamp
// taken before, the container read (whole and checked, or only its headers)
// and of the scene kind. False leaves the file to the item's own read, which
// answers it as ever.
bool readSceneFileAhead(const std::string& path, bool whole, const FILECACHE::AbortFlag* abort,
                        FILECACHE::MBDF& container, SceneItemImplForNimbus::FileStamp* before);
// After such a read: not aborted, and the file still the one whose stamp was
// taken before it (its stamp now in *after).
bool stillAsReadAhead(const std::string& path, const SceneItemImplForNimbus::FileStamp& before,
                      const FILECACHE::AbortFlag* abort, SceneItemImplForNimbus::FileStamp* after);

} // namespace MMSFUNC::sceneitem
