// What the KX40 initial data hold and where: the backup files of a freshly
// started console (which memory goes into which file under which block
// name) and the fields of the initial scene image. Shared by the tool that
// makes the files and the tests that read them back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kx40data {

inline constexpr const char* kShowFileName = "initialLoadData.KX40ALL";
inline constexpr const char* kSceneFileName = "InitialSceneData.dms";
// The version word of backup files for program version R3.01k.
inline constexpr uint32_t kBackupVersion = 0x9980806Bu;

// Backup kinds 0-4: the show-file item whose folder holds the file, and the
// file (the first of the two each kind alternates between).
inline const char* backupFolderKey(uint32_t kind)
{
    static const char* const keys[5] = {"Current", "SceneList", "Setup", "LibraryList", "Current"};
    return kind < 5 ? keys[kind] : "";
}
inline const char* backupFileName(uint32_t kind)
{
    static const char* const names[5] = {"CurrentParam_1", "SceneList_1", "SetupParam_1", "LibraryList_1",
                                         "Status_1"};
    return kind < 5 ? names[kind] : "";
}

struct BackupBlock {
    std::string blockName;   // unit prefix and memory tag
    const char* descriptor;  // the memory's descriptor file
    uint32_t kind;           // backup kind
};

// Every memory's block, in the order a backup file holds them: the console's
// memories, engines 0 and 1, the I/O racks of both networks, the CSIO units.
// The card memories have no block: with no card fitted they hold no root.
inline std::vector<BackupBlock> backupBlocks()
{
    struct Row {
        const char* code;
        const char* descriptor;
        uint32_t kind;
    };
    static const Row console[] = {{"stup", "ConsoleSetup.xml", 2},   {"cach", "Cache.xml", 1},
                                  {"cs", "Console.xml", 4},          {"cst", "ConsoleStatus.xml", 4},
                                  {"cvl", "ConsoleVolatile.xml", 4}, {"cpp", "ConsoleProperty.xml", 4}};
    static const Row engine[] = {
        {"mix", "Mixing.xml", 0},         {"stup", "Setup.xml", 2},         {"proc", "Processing.xml", 0},
        {"corl", "CoralRack.xml", 0},     {"ovly", "Overlay.xml", 2},       {"bkup", "Backup.xml", 2},
        {"sinf", "mms_SceneInfo.xml", 0}, {"slst", "mms_SceneList.xml", 1}, {"llst", "mms_PresetList.xml", 3},
        {"pp", "Property.xml", 4},        {"sn", "SnakeNetwork.xml", 4},    {"cn", "ConsoleNetwork.xml", 4},
        {"ri", "RemoteInfo.xml", 4},      {"st", "Status.xml", 4},          {"vl", "Volatile.xml", 4},
        {"tg", "Trigger.xml", 4},         {"sst", "mms_SceneStatus.xml", 4}};
    static const Row rack[] = {{"stup", "TarnSetup.xml", 2},
                               {"proc", "TarnProcessing.xml", 0},
                               {"bkup", "TarnBackup.xml", 2},
                               {"st", "TarnStatus.xml", 4}};
    static const Row csio[] = {{"stup", "LocalIOSetup.xml", 2},
                               {"proc", "LocalIOProcessing.xml", 0},
                               {"bkup", "LocalIOBackup.xml", 2},
                               {"st", "LocalIOStatus.xml", 4}};
    std::vector<BackupBlock> out;
    char prefix[24];
    for (const Row& r : console)
        out.push_back({r.code, r.descriptor, r.kind});
    for (int e = 0; e < 2; ++e)
        for (const Row& r : engine) {
            std::snprintf(prefix, sizeof prefix, "EN%02d/", e);
            out.push_back({std::string(prefix) + r.code, r.descriptor, r.kind});
        }
    for (int network = 0; network < 2; ++network)
        for (int unit = 0; unit < 12; ++unit)
            for (const Row& r : rack) {
                std::snprintf(prefix, sizeof prefix, "TARN%d%02d/", network, unit);
                out.push_back({std::string(prefix) + r.code, r.descriptor, r.kind});
            }
    for (int unit = 0; unit < 2; ++unit)
        for (const Row& r : csio) {
            std::snprintf(prefix, sizeof prefix, "CSIO%02d/", unit);
            out.push_back({std::string(prefix) + r.code, r.descriptor, r.kind});
        }
    return out;
}

struct SceneField {
    std::string tag;
    const char* descriptor;
    const char* rootId;
};

inline SceneField sceneInfoField()
{
    return {"BAN", "mms_SceneInfo.xml", "SceneInfo"};
}

// The 29 scene memories in field order: the engine's mixing, plug-in racks
// and processing, the 24 I/O racks' processing, the two CSIO units'.
inline std::vector<SceneField> sceneFields()
{
    std::vector<SceneField> out = {{"BAM", "Mixing.xml", "Mixing"},
                                   {"BAA", "CoralRack.xml", "CoralRack"},
                                   {"BAP", "Processing.xml", "Processing"}};
    for (int i = 0; i < 24; ++i)
        out.push_back({std::string("C") + char('A' + i) + "P", "TarnProcessing.xml", "Processing"});
    out.push_back({"HAP", "LocalIOProcessing.xml", "Processing"});
    out.push_back({"HBP", "LocalIOProcessing.xml", "Processing"});
    return out;
}

} // namespace kx40data
