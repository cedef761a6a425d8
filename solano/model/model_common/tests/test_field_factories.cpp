// The field factories of the scene and library items: each finds its
// descriptor in the unit folder before the common one and makes its fields
// from it; without the descriptor it makes none.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"
#include "field_factories.h"
#include "plfu_paths.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string sceneInfo(const char* title)
{
    return std::string(R"(<function name="SceneInfo" stringsize="64"><collections><collection name="Info">)"
                       R"(<parameter name="Title" type="string"><maximum>16</maximum><default>)")
           + title + "</default></parameter></collection></collections></function>";
}

std::string title(MMS::IField* field)
{
    OVariant value;
    const uint32_t indices[2] = {};
    if (field->getPrm(&value, nullptr, "Root", "Info/Title", 10, indices, 2, false, 0) & 0x80000000u)
        return "(none)";
    return value.getString() ? value.getString() : "";
}

} // namespace

TEST(FieldFactories, MakeFieldsFromTheDescriptorFound)
{
    const fs::path root = fs::temp_directory_path() / ("factories-" + std::to_string(getpid()));
    fs::remove_all(root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root.string()));
    char working[PLFU_PATH_SIZE] = "";
    ASSERT_EQ(plfu_getWorkingFolder(working, sizeof working), 0u);
    fs::create_directories(working);
    const fs::path unit = root / "unit", common = root / "common";
    fs::create_directories(unit);
    writeFile(common / "mms_SceneInfo.xml", sceneInfo("common"));
    fs::copy_file(fs::path(MIXPORT_DESCRIPTORS) / "mms_PresetInfo.xml", common / "mms_PresetInfo.xml");
    ASSERT_EQ(plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, unit.c_str()), 0u);
    ASSERT_EQ(plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, common.c_str()), 0u);

    // The unit folder's descriptor is the one taken.
    writeFile(unit / "mms_SceneInfo.xml", sceneInfo("unit"));
    MMSFUNC::FieldFactory& scenes = PlatformConstants::sceneInfoFieldFactory();
    MMS::IField* scene = scenes.createField("Root", nullptr, false);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(title(scene), "unit");
    EXPECT_EQ(scenes.destroyField(scene), 0u);

    MMSFUNC::FieldFactory& presets = PlatformConstants::presetInfoFieldFactory();
    MMS::IField* preset = presets.createField("Root", nullptr, false);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(presets.destroyField(preset), 0u);

    // Without the descriptor in either folder there is no field.
    fs::remove(unit / "mms_SceneInfo.xml");
    fs::remove(common / "mms_SceneInfo.xml");
    EXPECT_EQ(scenes.createField("Root", nullptr, false), nullptr);
    fs::remove_all(root);
}
