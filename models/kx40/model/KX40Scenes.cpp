// Scenes live in the console's scene list; the engine's numbers are
// hundredths on the reading side and whole scenes on the writing side.
#include <algorithm>
#include <cstdio>
#include <set>

#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "Kx40Parameters.h"
#include "utilities/Exceptions.h"

namespace kx40 {
namespace {

enum SceneKey {
    kProtect = 3,
    kTitle = 4,
    kComment = 5,
    kSongFilePath = 16,
    kYear = 20,  // then month, day, hour, minute, second
};

constexpr std::size_t kTitleCapacity = 16;
constexpr std::size_t kCommentCapacity = 128;
constexpr int kHighestScene = 99999;

}  // namespace

std::string KX40Mixer::sceneName(int hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

void KX40Mixer::SetCurrentSceneMemory(int scene) {
    switchOffRecallFilters();
    if (avoidedScene_ == -1 && scene != 0)
        avoidCurrentSceneMemory();
    SetCurrentSceneMemoryInternal(scene);
    SetStinPairValue();
    forgetNotesOfTheMemory();
}

void KX40Mixer::SetCurrentSceneMemory() {
    switchOffRecallFilters();
    if (avoidedScene_ != -1)
        SetCurrentSceneMemoryInternal(avoidedScene_);
    SetStinPairValue();
    forgetNotesOfTheMemory();
}

void KX40Mixer::forgetNotesOfTheMemory() {
    brokenPairsNamed_.clear();
    splitPairsNamed_.clear();
    effRackNoAValid_ = effRackNoBValid_ = false;
}

void KX40Mixer::StoreCurrentSceneMemory(int scene) {
    if (scene != 0)
        SetDynamicsDefaultValue();
    StoreCurrentSceneMemoryInternal(scene * 100);
}

void KX40Mixer::SetCurrentSceneMemoryInternal(int scene) {
    closeWrites();
    dropResetJournal();
    const std::string name = sceneName(scene);
    // A scene whose file the show does not hold whole is never asked of the
    // console, which would only wait for a recall that cannot end.
    if (const auto unreadable = unreadableScenes_.find(name); unreadable != unreadableScenes_.end()) {
        // The initial scene only resets the memory before a scene or an
        // entry is recalled over it; its loss was named with the load.
        if (scene == 0)
            return;
        fail("Failed to recall scene library " + name + ": " + unreadable->second);
    }
    requirePlatform(("Failed to recall scene library " + name).c_str());
    if (!setRackAllocationRecallSafe(0))
        note("The rack allocation's recall-safe switch could not be switched off before recalling scene " + name);
    setGEQRacksParameter();
    setPluginRacksParameter();
    console_.setFinished(Kx40::WaitProcessing::Recall, false);
    const Kx40::ConsoleResult sent = console_.recallScene(name);
    if (!sent.ok())
        fail("Failed to recall scene library " + name + ": " + sent.message, static_cast<int>(sent.code));
    waitFor(Kx40::WaitProcessing::Recall, ("Failed to recall scene library " + name).c_str());
}

void KX40Mixer::StoreCurrentSceneMemoryInternal(int scene) {
    closeWrites();
    // Scenes are converted after a full reset each.
    dropResetJournal();
    libraryEntryStored_ = false;
    const std::string name = sceneName(scene);
    requirePlatform(("Failed to store library " + name).c_str());
    setGEQRacksParameter();
    setPluginRacksParameter();
    console_.setFinished(Kx40::WaitProcessing::Store, false);
    const Kx40::ConsoleResult sent = console_.storeScene(static_cast<uint32_t>(scene));
    if (!sent.ok())
        fail("Failed to store library " + name + ": " + sent.message, static_cast<int>(sent.code));
    waitFor(Kx40::WaitProcessing::Store, ("Failed to store library " + name).c_str());
}

// The loaded current memory is kept as a spare scene so that it can be
// converted last. The spare never takes a number that holds a scene: with
// very many scenes the highest one would otherwise be overwritten and then
// converted with the wrong content.
void KX40Mixer::avoidCurrentSceneMemory() {
    if (avoidedScene_ != -1)
        return;
    std::vector<uint32_t> numbers;
    const Kx40::ConsoleResult listed = console_.sceneNumbers(numbers);
    if (!listed.ok())
        fail("The loaded current memory could not be set aside: " + listed.message, static_cast<int>(listed.code));
    const std::set<uint32_t> taken(numbers.begin(), numbers.end());
    uint32_t largest = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i)
        largest = std::max(largest, numbers[i]);

    int chosen = -1;
    if (numbers.size() < 2 || largest == 0)
        chosen = kHighestScene;
    else if (largest < static_cast<uint32_t>(kHighestScene))
        chosen = static_cast<int>(largest) + 1;
    if (chosen != -1 && taken.count(static_cast<uint32_t>(chosen)))
        chosen = -1;
    for (int n = kHighestScene - 1; chosen == -1 && n >= 1; --n)
        if (!taken.count(static_cast<uint32_t>(n)) && !console_.sceneHasValidData(sceneName(n)))
            chosen = n;
    if (chosen == -1)
        fail("The loaded current memory could not be set aside: every scene number is taken");

    avoidedScene_ = chosen;
    StoreCurrentSceneMemoryInternal(chosen);
    SetCurrentSceneMemory(0);
}

bool KX40Mixer::LibraryHasValidData(int scene) { return console_.sceneHasValidData(sceneName(scene)); }

bool KX40Mixer::SceneLibraryHasData(int scene) {
    if (scene == avoidedScene_)
        return false;
    return LibraryHasValidData(scene);
}

void KX40Mixer::GetSceneList(unsigned& count, unsigned* numbers) {
    const unsigned room = count;
    count = 0;
    std::vector<uint32_t> list;
    const Kx40::ConsoleResult r = console_.sceneNumbers(list);
    if (!r.ok())
        fail("The scene list of the KX40 console could not be read: " + r.message, static_cast<int>(r.code));
    if (!numbers)
        return;
    const std::size_t kept = std::min<std::size_t>(list.size(), room);
    std::copy_n(list.begin(), kept, numbers);
    count = static_cast<unsigned>(kept);
    if (list.size() > kept)
        note(std::to_string(list.size() - kept) + " scenes of the show beyond the first " + std::to_string(room) +
             " could not be listed");
}

// ---- scene information ----

std::string KX40Mixer::readSceneText(int key, int scene, std::size_t capacity, const char* what) {
    flushSceneInfo();
    int32_t number = 0;
    std::string text;
    const Kx40::ConsoleResult r = console_.getSceneInfo(key, sceneName(scene), number, text, capacity);
    if (!r.ok())
        fail(std::string("The ") + what + " of scene " + sceneName(scene) + " could not be read: " + r.message,
             static_cast<int>(r.code));
    if (text.size() > capacity)
        text.resize(capacity);
    return text;
}

int KX40Mixer::readSceneNumber(int key, int scene, const char* what) {
    flushSceneInfo();
    int32_t number = 0;
    std::string text;
    const Kx40::ConsoleResult r = console_.getSceneInfo(key, sceneName(scene), number, text, 0);
    if (!r.ok())
        fail(std::string("The ") + what + " of scene " + sceneName(scene) + " could not be read: " + r.message,
             static_cast<int>(r.code));
    return number;
}

// The model object lives for one conversion: its writes of scene information
// are only ever seen through the console after a flush, which every other
// way to the console makes first, so a reader sees what it saw when each
// value was written at once.
void KX40Mixer::queueSceneInfo(int scene, const char* what, Kx40::SceneInfoWrite write) {
    const std::string name = sceneName(scene * 100);
    if (!console_.hasPlatform())
        fail(std::string("The ") + what + " of scene " + name +
             " could not be written: the KX40 console software is not running");
    if (pendingInfoScene_ != scene || pendingInfo_.empty()) {
        flushSceneInfo();
        // What can be known now fails now, on the part that was asked.
        if (!console_.sceneHasValidData(name))
            fail(std::string("The ") + what + " of scene " + name +
                 " could not be written: the console's scene list holds no such scene");
    }
    pendingInfoScene_ = scene;
    pendingInfo_.emplace_back(what, std::move(write));
}

void KX40Mixer::flushSceneInfo() {
    if (pendingInfo_.empty())
        return;
    const std::string name = sceneName(pendingInfoScene_ * 100);
    std::vector<std::pair<std::string, Kx40::SceneInfoWrite>> pending;
    pending.swap(pendingInfo_);
    std::vector<Kx40::SceneInfoWrite> writes;
    writes.reserve(pending.size());
    for (const auto& [what, write] : pending)
        writes.push_back(write);
    std::vector<std::size_t> failed;
    const Kx40::ConsoleResult r = console_.setSceneInfoValues(name, writes, failed);
    if (r.ok() && failed.empty())
        return;
    if (failed.empty())
        for (std::size_t i = 0; i < writes.size(); ++i)
            failed.push_back(i);
    // Each part once, in the order it was written (the time stamp is six values).
    std::vector<std::string> parts;
    for (std::size_t i : failed)
        if (i < pending.size() && std::find(parts.begin(), parts.end(), pending[i].first) == parts.end())
            parts.push_back(pending[i].first);
    for (const std::string& what : parts)
        note("The " + what + " of scene " + name + " could not be written: " + r.message);
}

std::string KX40Mixer::GetTitle(int scene) { return readSceneText(kTitle, scene, kTitleCapacity, "title"); }
std::string KX40Mixer::GetComment(int scene) { return readSceneText(kComment, scene, kCommentCapacity, "comment"); }
std::string KX40Mixer::GetLinkFileName(int scene) {
    return readSceneText(kSongFilePath, scene, kCommentCapacity, "linked file name");
}
bool KX40Mixer::GetProtect(int scene) { return readSceneNumber(kProtect, scene, "protection") != 0; }

void KX40Mixer::SetTitle(const std::string& title, int scene) {
    queueSceneInfo(scene, "title", {kTitle, true, 0, title});
}
void KX40Mixer::SetComment(const std::string& comment, int scene) {
    queueSceneInfo(scene, "comment", {kComment, true, 0, comment});
}
void KX40Mixer::SetLinkFileName(const std::string& name, int scene) {
    queueSceneInfo(scene, "linked file name", {kSongFilePath, true, 0, name});
}
void KX40Mixer::SetProtect(bool protect, int scene) {
    queueSceneInfo(scene, "protection", {kProtect, false, protect ? 1 : 0, {}});
}

namespace {

// A time stamp as the user reads it: "1999-03-05 10:20:30".
std::string stampWords(const int (&parts)[6]) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts[0], parts[1], parts[2], parts[3], parts[4],
                  parts[5]);
    return text;
}

// What both sides hold: the engine's time stamp counts years from 2000, a
// KX40 scene's year goes to 9999; months 1-12, days 1-31 and a time of day.
// A part outside them would wrap into a date that never was.
bool storable(const int (&parts)[6]) {
    return parts[0] >= 2000 && parts[0] <= 9999 && parts[1] >= 1 && parts[1] <= 12 && parts[2] >= 1 &&
           parts[2] <= 31 && parts[3] >= 0 && parts[3] <= 23 && parts[4] >= 0 && parts[4] <= 59 && parts[5] >= 0 &&
           parts[5] <= 59;
}

}  // namespace

// Every part is read even after one fails, so the log names each; the call
// then fails as a whole rather than hand on a half stamp.
DateTime KX40Mixer::GetDateTime(int scene) {
    flushSceneInfo();
    int parts[6] = {};
    std::string failed;
    for (int i = 0; i < 6; ++i) {
        int32_t number = 0;
        std::string text;
        const Kx40::ConsoleResult r = console_.getSceneInfo(kYear + i, sceneName(scene), number, text, 0);
        if (r.ok())
            parts[i] = number;
        else
            failed += (failed.empty() ? "" : ", ") + std::to_string(i);
    }
    if (!failed.empty())
        fail("The time stamp of scene " + sceneName(scene) + " could not be read (parts " + failed + ")");
    // A date before 2000, or a month or day of 0, is refused rather than
    // wrapped into the year 65535.
    if (!storable(parts))
        fail("the KX40 time stamp " + stampWords(parts) + " is no date the other console stores (from 2000 on)");
    DateTime stamp;
    stamp.year = static_cast<std::uint16_t>(parts[0] - 2000);
    stamp.month = static_cast<std::uint16_t>(parts[1] - 1);
    stamp.day = static_cast<std::uint16_t>(parts[2] - 1);
    stamp.hour = static_cast<std::uint16_t>(parts[3]);
    stamp.minute = static_cast<std::uint16_t>(parts[4]);
    stamp.second = static_cast<std::uint16_t>(parts[5]);
    return stamp;
}

void KX40Mixer::SetDateTime(DateTime stamp, int scene) {
    const int parts[6] = {stamp.year + 2000, stamp.month + 1, stamp.day + 1, stamp.hour, stamp.minute, stamp.second};
    if (!storable(parts))
        fail("the time stamp " + stampWords(parts) + " is no date a KX40 scene stores");
    for (int i = 0; i < 6; ++i)
        queueSceneInfo(scene, "time stamp", {kYear + i, false, parts[i], {}});
}

}  // namespace kx40
