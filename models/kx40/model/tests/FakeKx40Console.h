// A console that answers at once: parameter memory as an address -> value
// map, a scene list, library lists, and finished flags that a request sets
// as soon as it is made. Every request is recorded, and each kind of
// request can be told to fail, so the model's rules and its error paths run
// without booting the console software.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kx40Console.h"

namespace kx40_test {

class FakeKx40Console : public Kx40::Kx40Console {
public:
    // Holds the addresses the model itself touches around a conversion (the
    // rack allocation switch, Coral and GEQ rack leaves, relations of the
    // stereo input pairs, surround bus assignments, the name paths), each
    // with a default, and the initial scene "0.00".
    FakeKx40Console();

    bool hasPlatform() const override { return platform; }
    Kx40::ConsoleResult waitUntilReady() override;
    Kx40::ConsoleResult waitForDeviceControl() override;
    Kx40::ConsoleResult setFinished(Kx40::WaitProcessing kind, bool value) override;
    Kx40::ConsoleResult waitFinished(Kx40::WaitProcessing kind) override;
    Kx40::ConsoleResult loadFile(const std::string& folder, const std::string& name) override;
    Kx40::ConsoleResult saveFile(const std::string& folder, const std::string& name) override;
    std::filesystem::path initialLoadDataFile() const override { return initialLoadData; }
    Kx40::ShowFileReport checkShowFile(const std::string& path) override;
    std::string lastLoadProblem() override { return loadProblem; }
    Kx40::ConsoleResult getValue(const std::string& address, OVariant& out) override;
    // Ids name the address's place in a table of the resolved addresses; a
    // read by them sees the memory as it is then, so an address since taken
    // out of the memory (or made unreadable) gives NotFound.
    Kx40::ConsoleResult findValueIds(const std::string& address, Kx40::ValueIds& ids) override;
    Kx40::ConsoleResult getValueByIds(const Kx40::ValueIds& ids, OVariant& out) override;
    Kx40::ConsoleResult setValue(const std::string& address, const OVariant& value) override;
    Kx40::ConsoleResult setValueByIds(const Kx40::ValueIds& ids, const OVariant& value) override;
    Kx40::ConsoleResult getMinValue(const std::string& address, OVariant& out) override;
    Kx40::ConsoleResult getMaxValue(const std::string& address, OVariant& out) override;
    Kx40::ConsoleResult getDefaultValue(const std::string& address, OVariant& out) override;
    Kx40::ConsoleResult sceneNumbers(std::vector<uint32_t>& numbers) override;
    bool sceneHasValidData(const std::string& sceneName) override;
    Kx40::ConsoleResult recallScene(const std::string& sceneName) override;
    Kx40::ConsoleResult storeScene(uint32_t number) override;
    Kx40::ConsoleResult getSceneInfo(int key, const std::string& sceneName, int32_t& number, std::string& text,
                                     std::size_t capacity) override;
    Kx40::ConsoleResult setSceneInfoNumber(int key, const std::string& sceneName, int32_t number) override;
    Kx40::ConsoleResult setSceneInfoText(int key, const std::string& sceneName, const std::string& text) override;
    // Recorded as "sceneinfo N.NN" (one rewrite of the scene's file); failNext
    // "sceneinfo" fails the whole write, "info" the next single value.
    Kx40::ConsoleResult setSceneInfoValues(const std::string& sceneName, const std::vector<Kx40::SceneInfoWrite>& writes,
                                           std::vector<std::size_t>& failed) override;
    Kx40::ConsoleResult libraryTitle(int type, int item, std::string& title, std::size_t capacity) override;
    Kx40::ConsoleResult setLibraryTitle(int type, int item, const std::string& title) override;
    Kx40::ConsoleResult libraryPresetType(int type, int item, std::string& presetType) override;
    Kx40::ConsoleResult libraryItemHasData(int type, int item, bool& hasData) override;
    Kx40::ConsoleResult recallEQ(int eqKind, int item, const std::string& channelKind,
                                 const std::string& presetType) override;
    Kx40::ConsoleResult storeEQ(int eqKind, int item, const std::string& channelKind, const std::string& title,
                                const std::string& typeText) override;
    Kx40::ConsoleResult recallPEQonGEQ(int item, const std::string& presetType) override;
    Kx40::ConsoleResult storePEQonGEQ(int item, const std::string& title, const std::string& typeText) override;
    Kx40::ConsoleResult recallDynamics(int item, const std::string& channelKind, bool deEsser,
                                       const std::string& presetType) override;
    Kx40::ConsoleResult storeDynamics(int item, const std::string& channelKind, bool deEsser, const std::string& title,
                                      const std::string& typeText) override;
    Kx40::ConsoleResult recallGEQ(int item, const std::string& presetType) override;
    Kx40::ConsoleResult storeGEQ(int item, const std::string& title, const std::string& typeText,
                                 int nonZeroBands) override;
    Kx40::ConsoleResult recallChannel(int chKind, int item, const std::string& channelKind) override;
    Kx40::ConsoleResult storeChannel(int chKind, int item, const std::string& channelKind,
                                     const std::string& title) override;
    Kx40::ConsoleResult recallEffect(int libraryType, int item, int coralRack) override;
    Kx40::ConsoleResult storeEffect(int libraryType, int item, int coralRack, const std::string& title) override;
    std::optional<Kx40::PluginTypeInfo> pluginType(const std::string& name) const override;
    void openConversionWrites() override { ++writesDepth; ++writesOpened; }
    Kx40::ConsoleResult closeConversionWrites() override;
    // The image is a copy of every address's current value.
    Kx40::ConsoleResult keepMemoryImage(Kx40::MemoryImage& image) override;
    Kx40::ConsoleResult compareMemoryImage(const Kx40::MemoryImage& image, bool& same) override;
    Kx40::ConsoleResult reset() override;

    // ---- the fake's state, open to the tests ----
    struct Value {
        OVariant current;
        OVariant initial;
        int min = -32768;
        int max = 32767;
    };
    std::map<std::string, Value> memory;  // by address, marker components cut off
    // Adds (or replaces) an address with a default; the value starts at it.
    void define(const std::string& address, const OVariant& initial, int min = -32768, int max = 32767);
    void put(const std::string& address, const OVariant& value);  // defines when absent
    int integer(const std::string& address) const;                 // -99999 when absent
    std::string text(const std::string& address) const;           // "<none>" when absent

    struct Scene {
        std::map<std::string, OVariant> memory;  // the current memory when stored
        std::string title, comment, songFile;
        int protect = 0;
        int stamp[6] = {2000, 1, 1, 0, 0, 0};
        bool valid = true;
    };
    std::map<uint32_t, Scene> scenes;  // by hundredths
    // A library item: its preset type, title and the memory it holds.
    struct Item {
        std::string presetType, title;
        bool hasData = true;
    };
    std::map<std::pair<int, int>, Item> libraries;  // (library type, item)
    std::set<int> libraryTypes;                    // lists that exist

    std::map<std::string, Kx40::PluginTypeInfo> pluginTypes;

    // What was asked, in order: "load <folder>/<name>", "save ...", "recall 1.00",
    // "store 2.51", "recallEQ 0 4 InputChannel", "storeEffect 30 0 0", ...
    std::vector<std::string> requests;
    // Every store that carries a title is refused (nothing stored).
    bool refuseTitledStores = false;
    // Set before a request: the next request of that word fails as given.
    std::map<std::string, Kx40::ConsoleStatus> failNext;
    // A link of the console's: a write of the first address gives the
    // second (an address of its own) the same value.
    std::map<std::string, std::string> linked;
    // Addresses whose reads or writes fail.
    std::set<std::string> unreadable, unwritable;

    bool platform = true;
    bool ready = true;
    bool finishRequests = true;  // false: requests never report their end (the console stalls)
    bool flags[4] = {false, false, false, false};
    int resolutions = 0;  // findValueIds calls that gave ids
    int readsByIds = 0;   // getValueByIds calls that gave a value
    int writesByIds = 0;  // setValueByIds calls that wrote
    bool refuseIds = false;  // setValueByIds refuses every ids (as after the model data was rebuilt)
    int writesByText = 0; // setValue calls that wrote
    int writesDepth = 0;
    int writesOpened = 0;
    int resets = 0;
    std::filesystem::path initialLoadData;
    // What a save writes into the file it is asked for.
    std::string savedContent = "KX40 show";
    // A load of this file name fails on the console side, for this reason.
    std::string failingLoad;
    std::string loadProblem;
    // What a look at a show file finds, by the file's name (sound when absent).
    std::map<std::string, Kx40::ShowFileReport> showFiles;
    // The files looked at and the waits for the console, in their order:
    // "check PATH" and "ready".
    std::vector<std::string> looks;
    // The number of requests made before each wait for the console.
    std::vector<std::size_t> requestsBeforeReady;

    // Strips what follows the parameter node: "/72-87", "/PR", variant numbers.
    static std::string normalise(const std::string& address);

private:
    Kx40::ConsoleResult refused(const std::string& word);
    void finish(Kx40::WaitProcessing kind);
    void write(Value& target, const std::string& key, const OVariant& value);
    std::vector<std::string> resolved_;  // by id
    bool lastSaveFailed_ = false;
    bool lastLoadFailed_ = false;
};

}  // namespace kx40_test
