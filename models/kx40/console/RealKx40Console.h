// The console seam over the console software that runs inside the program:
// the first object boots it (once per process), and every object empties
// the console's working folder (the process's own area) as it starts, then
// talks to the running software through its GUI-side platform interface,
// its model data, the scene list, the library functions and device
// control's parameter links. An object holds the console for its thread's
// conversion from its making to its end (Kx40Host::ConsoleTurn).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ConsoleBoot.h"
#include "Kx40Console.h"

namespace Kx40 {

class RealKx40Console : public Kx40Console {
public:
    // Waits for the console's turn (onWaitForTurn runs first when another
    // thread's conversion holds it) and boots the console when it is not up
    // yet, returning once its tasks run; waitUntilReady waits for the rest of
    // its start, and no request is served before it succeeded (hasPlatform is
    // false until then). startError() tells what failed.
    explicit RealKx40Console(const std::function<void()>& onWaitForTurn = {});
    ~RealKx40Console() override;
    RealKx40Console(const RealKx40Console&) = delete;
    RealKx40Console& operator=(const RealKx40Console&) = delete;

    // Empty while the console starts or runs; what failed otherwise (after
    // waitUntilReady, also a stall in the rest of the start).
    const std::string& startError() const { return startError_; }

    bool hasPlatform() const override;
    ConsoleResult waitUntilReady() override;
    ConsoleResult waitForDeviceControl() override;

    ConsoleResult setFinished(WaitProcessing kind, bool value) override;
    ConsoleResult waitFinished(WaitProcessing kind) override;

    ConsoleResult loadFile(const std::string& folderUtf8, const std::string& nameUtf8) override;
    ConsoleResult saveFile(const std::string& folderUtf8, const std::string& nameUtf8) override;
    std::filesystem::path initialLoadDataFile() const override;
    ShowFileReport checkShowFile(const std::string& pathUtf8) override;
    std::string lastLoadProblem() override;

    ConsoleResult getValue(const std::string& address, OVariant& out) override;
    ConsoleResult findValueIds(const std::string& address, ValueIds& ids) override;
    ConsoleResult getValueByIds(const ValueIds& ids, OVariant& out) override;
    ConsoleResult setValue(const std::string& address, const OVariant& value) override;
    ConsoleResult setValueByIds(const ValueIds& ids, const OVariant& value) override;
    ConsoleResult getMinValue(const std::string& address, OVariant& out) override;
    ConsoleResult getMaxValue(const std::string& address, OVariant& out) override;
    ConsoleResult getDefaultValue(const std::string& address, OVariant& out) override;

    ConsoleResult sceneNumbers(std::vector<uint32_t>& numbers) override;
    bool sceneHasValidData(const std::string& sceneName) override;
    ConsoleResult recallScene(const std::string& sceneName) override;
    ConsoleResult storeScene(uint32_t number) override;
    ConsoleResult getSceneInfo(int key, const std::string& sceneName, int32_t& number, std::string& text,
                               std::size_t capacity) override;
    ConsoleResult setSceneInfoNumber(int key, const std::string& sceneName, int32_t number) override;
    ConsoleResult setSceneInfoText(int key, const std::string& sceneName, const std::string& text) override;
    ConsoleResult setSceneInfoValues(const std::string& sceneName, const std::vector<SceneInfoWrite>& writes,
                                     std::vector<std::size_t>& failed) override;

    ConsoleResult libraryTitle(int libraryType, int item, std::string& title, std::size_t capacity) override;
    ConsoleResult setLibraryTitle(int libraryType, int item, const std::string& title) override;
    ConsoleResult libraryPresetType(int libraryType, int item, std::string& presetType) override;
    ConsoleResult libraryItemHasData(int libraryType, int item, bool& hasData) override;
    ConsoleResult recallEQ(int eqKind, int item, const std::string& channelKind,
                           const std::string& presetType) override;
    ConsoleResult storeEQ(int eqKind, int item, const std::string& channelKind, const std::string& title,
                          const std::string& typeText) override;
    ConsoleResult recallPEQonGEQ(int item, const std::string& presetType) override;
    ConsoleResult storePEQonGEQ(int item, const std::string& title, const std::string& typeText) override;
    ConsoleResult recallDynamics(int item, const std::string& channelKind, bool deEsser,
                                 const std::string& presetType) override;
    ConsoleResult storeDynamics(int item, const std::string& channelKind, bool deEsser, const std::string& title,
                                const std::string& typeText) override;
    ConsoleResult recallGEQ(int item, const std::string& presetType) override;
    ConsoleResult storeGEQ(int item, const std::string& title, const std::string& typeText, int nonZeroBands) override;
    ConsoleResult recallChannel(int chKind, int item, const std::string& channelKind) override;
    ConsoleResult storeChannel(int chKind, int item, const std::string& channelKind, const std::string& title) override;
    ConsoleResult recallEffect(int libraryType, int item, int coralRack) override;
    ConsoleResult storeEffect(int libraryType, int item, int coralRack, const std::string& title) override;

    std::optional<PluginTypeInfo> pluginType(const std::string& name) const override;

    void openConversionWrites() override;
    ConsoleResult closeConversionWrites() override;

    ConsoleResult keepMemoryImage(MemoryImage& image) override;
    ConsoleResult compareMemoryImage(const MemoryImage& image, bool& same) override;

    ConsoleResult reset() override;

private:
    class LinksScope;

    ConsoleResult valueQuery(const std::string& address, OVariant& out, int which);
    // Before the conversion waits for the console: every task has been told
    // of every value written so far.
    void tellTasksOfWrites();

    Kx40Host::ConsoleTurn turn_;
    std::string startError_;
    std::unique_ptr<LinksScope> links_;
    int openWrites_ = 0;
};

} // namespace Kx40
