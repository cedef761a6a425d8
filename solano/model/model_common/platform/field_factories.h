// The two field factories of the scene and library items: each makes fields
// from one descriptor file found in the descriptor folders (the unit folder
// first, then the common one). Single instances, made when the program
// loads; the descriptor is read when the first field is asked for.
#pragma once

namespace MMSFUNC {
class FieldFactory;
}

namespace PlatformConstants {

// "PresetInfo" from "mms_PresetInfo.xml": the preset information of library items.
MMSFUNC::FieldFactory& presetInfoFieldFactory();
// "SceneInfo" from "mms_SceneInfo.xml": the scene information of scene items.
MMSFUNC::FieldFactory& sceneInfoFieldFactory();

} // namespace PlatformConstants
