// The monitor's module over the model setting ("model"): which device this
// process is, its execution mode and surface model, and the model file.
#include "PlatformModules.h"

#include <cstring>

#include "ModelSetting.h"
#include "ModuleSupport.h"
#include "krnl_services.h"

namespace DebugMonitorModule {

namespace {

constexpr int kParameterError = int(0x80000002u);
constexpr int kNoController = int(0x80000003u);

const char* const kSurfaceModels[] = {"TL-V40", "TL-V40-K", "TLE-V4", "TL-V6", "TL-V2"};
// The board-type table: the console's four CPU boards, and the answer of
// any other machine, this one included.
const char* const kBoardNames[] = {"CPU-A", "CPU-B", "CPU-C", "CPU-D", "UNKNOWN"};
constexpr uint32_t kBoardType = 4;

MODELSETTING::ModelSettingController*& keptController()
{
    static MODELSETTING::ModelSettingController* controller = nullptr;
    return controller;
}

int modelInit(int, char**)
{
    keptController() = &MODELSETTING::ModelSettingController::getInstance();
    return 0;
}

int modelFile(int argc, char** argv)
{
    if (argc < 2) {
        dbgc_puts("file load\n");
        dbgc_puts("file save\n");
        return 0;
    }
    MODELSETTING::ModelSettingController* controller = keptController();
    if (controller == nullptr)
        return kNoController;
    uint32_t result = uint32_t(kParameterError);
    if (std::strcmp(argv[1], "load") == 0)
        result = controller->load();
    else if (std::strcmp(argv[1], "save") == 0)
        result = controller->save();
    dbgPrint("%s() = %x\n", argv[1], result);
    return 0;
}

int modelSet(int argc, char** argv)
{
    if (argc < 3) {
        dbgc_puts("set execmode [Console|Editor]\n");
        dbgc_puts("set modeltype [TL-V40|TL-V40-K|TLE-V4|TL-V6|TL-V2]\n");
        return 0;
    }
    MODELSETTING::ModelSettingController* controller = keptController();
    if (controller == nullptr)
        return kNoController;
    uint32_t result = uint32_t(kParameterError);
    if (std::strcmp(argv[1], "execmode") == 0)
        result = controller->setExecMode(argv[2]);
    else if (std::strcmp(argv[1], "modeltype") == 0)
        result = controller->setModelType(argv[2]);
    dbgPrint("%s() = %x\n", argv[1], result);
    return 0;
}

int modelIs(int, char**)
{
    const MODELSETTING::ModelSettingController* controller = keptController();
    if (controller == nullptr)
        return kNoController;
    dbgPrint("ModelFileLoaded = %d\n", int(controller->isLoaded()));
    dbgPrint("CdriveFbwfProtected = %d\n", int(controller->isWriteFilterOn()));
    for (uint32_t type = 0; type < 5; ++type)
        dbgPrint("%s = %d\n", kSurfaceModels[type], int(controller->isConsoleModel(type)));
    dbgPrint("Console = %d\n", int(controller->isConsoleMode()));
    dbgPrint("Editor = %d\n", int(controller->isEditorMode()));
    dbgPrint("Board Type = %s\n", kBoardNames[kBoardType]);
    return 0;
}

const ListedCommand kModelRows[] = {
    {"?", nullptr, "Print this help."},
    {"init", modelInit, "Initialize"},
    {"file", modelFile, "File Load/Save"},
    {"set", modelSet, "Set Parameter"},
    {"is", modelIs, "Check Parameter"},
    {nullptr, nullptr, nullptr},
};

} // namespace

int modelModule(int argc, char** argv)
{
    static const ListedModule kModule{kModelRows, "Module Command help -----------------\n", "%-15s:", ": ",
                                      reportLogResult};
    return runListedModule(kModule, argc, argv);
}

} // namespace DebugMonitorModule
