#include "field_factories.h"

#include "FieldCollection.h"
#include "platform_constants.h"
#include "plfu_paths.h"

namespace {

// The folder routine is the descriptor search itself: the folder that holds
// the file, or an empty text and a failure when neither folder does.
MMSFUNC::FieldFactory g_presetInfo(PlatformConstants::kPresetInfoField.fieldName,
                                   PlatformConstants::kPresetInfoField.descriptorFile, plfu_findDescriptorFile);
MMSFUNC::FieldFactory g_sceneInfo(PlatformConstants::kSceneInfoField.fieldName,
                                  PlatformConstants::kSceneInfoField.descriptorFile, plfu_findDescriptorFile);

} // namespace

MMSFUNC::FieldFactory& PlatformConstants::presetInfoFieldFactory()
{
    return g_presetInfo;
}

MMSFUNC::FieldFactory& PlatformConstants::sceneInfoFieldFactory()
{
    return g_sceneInfo;
}
