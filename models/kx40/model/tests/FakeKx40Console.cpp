#include "FakeKx40Console.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "Kx40NamingData.h"

namespace kx40_test {
namespace {

using Kx40::ConsoleResult;
using Kx40::ConsoleStatus;

ConsoleResult notFound(const std::string& what) { return ConsoleResult::failure(ConsoleStatus::NotFound, 0x80000000u, what); }

uint32_t sceneNumberOf(const std::string& name) {
    unsigned whole = 0, hundredths = 0;
    if (std::sscanf(name.c_str(), "%u.%2u", &whole, &hundredths) != 2)
        return 0xFFFFFFFFu;
    return whole * 100 + hundredths;
}

bool isMarker(const std::string& part) {
    if (part == "PR" || part == "OnOff")
        return true;
    if (part.empty())
        return false;
    for (char c : part)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    return true;
}

}  // namespace

std::string FakeKx40Console::normalise(const std::string& address) {
    std::vector<std::string> parts;
    std::stringstream in(address);
    std::string part;
    while (std::getline(in, part, '/'))
        parts.push_back(part);
    while (parts.size() > 2 && isMarker(parts.back()))
        parts.pop_back();
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string p = parts[i];
        if (p.size() > 2 && p.compare(p.size() - 2, 2, ":0") == 0)
            p.resize(p.size() - 2);
        if (i)
            out += '/';
        out += p;
    }
    return out;
}

FakeKx40Console::FakeKx40Console() {
    define("/Setup/RackAllocation:0/RecallSafe:0/On:0", OVariant(1));
    for (int r = 0; r < 24; ++r)
        for (int s = 0; s < 16; ++s) {
            const std::string base = "/CoralRack/CoralRack2:" + std::to_string(r) + "/PlugIn:" + std::to_string(s);
            define(base + "/PluginName:0", OVariant("", 0));
            define(base + "/SlotSize:0", OVariant(0));
            define(base + "/ItemNum:0", OVariant(0));
            define(base + "/LR:0/Parameter:0/Value:0", OVariant(0));
            define(base + "/LR:0/Bypass:0", OVariant(0));
            define(base + "/LR:0/LibraryName", OVariant("", 0));
            define(base + "/LR:1/LibraryName", OVariant("", 0));
        }
    for (int r = 0; r < 48; ++r) {
        const std::string base = "/Mixing/GEQRack2:" + std::to_string(r);
        define(base + "/Type:0", OVariant("", 0));
        define(base + "/SlotSize:0", OVariant(0));
        define(base + "/ItemNum:0", OVariant(0));
        define(base + "/AB:0/PEQ:0/Type:0", OVariant("8BandPEQ", 16));
        for (int b = 0; b < 31; ++b)
            define(base + "/AB:0/GEQ:0/Band:" + std::to_string(b) + "/Gain:0", OVariant(0));
    }
    for (int i = 0; i < 144; ++i) {
        const std::string ch = "/Mixing/InputChannel:" + std::to_string(i);
        define(ch + "/Signal/Relation", OVariant(i >= 72 && i <= 87 ? (i % 2 ? 1 : 128) : 0));
        define(ch + "/Label:0/Name:0", OVariant("", 0));
        define(ch + "/PEQ:0/Bank:0/Type:0", OVariant("Type I", 16));
        for (int d = 0; d < 2; ++d)
            define(ch + "/Dynamics:" + std::to_string(d) + "/Bank:0/Type:0", OVariant("GATE", 16));
    }
    for (const char* kind : {"Mix", "Matrix", "Stereo", "DCA", "Mute"})
        for (int i = 0; i < 72; ++i) {
            const std::string ch = std::string("/Mixing/") + kind + ":" + std::to_string(i);
            define(ch + "/Label:0/Name:0", OVariant("", 0));
            define(ch + "/Signal/Relation", OVariant(0));
            define(ch + "/PEQ:0/Bank:0/Type:0", OVariant("Type I", 16));
            define(ch + "/Dynamics:0/Bank:0/Type:0", OVariant("KX Comp", 16));
        }
    for (int i = 0; i < 4; ++i)
        define("/Mixing/Stereo:" + std::to_string(i) + "/Mono:0", OVariant(0), 0, 2);
    for (int k = 0; k < 6; ++k)
        define("/Mixing/Surround:0/BusAssign:" + std::to_string(k) + "/Assign:0", OVariant(0x02000000));

    for (int i = 0; i < 64; ++i)
        for (const char* leaf : {"Group", "Bypass", "Override", "ChMode", "ChModePreset", "Weight"})
            define("/Mixing/TollandAutomixer:0/Channel:" + std::to_string(i) + "/" + leaf, OVariant(0));
    define("/Mixing/InputChannel:0/PEQ/Select", OVariant(1));
    define("/Mixing/Mix:0/PEQ/Select", OVariant(1));
    scenes[0] = Scene{};
    libraryTypes = {0, 1, 2, 3, 6, 7};
    for (int t = 29; t <= 80; ++t)
        libraryTypes.insert(t);
    for (const auto& [name, slots, instances] : std::vector<std::tuple<std::string, int, int>>{
             {"Reverb", 4, 1}, {"Stereo Delay", 4, 1}, {"VRB-Q", 8, 1}, {"Gate Reverb", 2, 1}, {"Chorus", 2, 1},
             {"Comp538", 2, 2}, {"Q58 Dual", 1, 2}, {"Q58 St", 1, 1}, {"Lum-3C Dual", 1, 2}, {"Flange", 16, 1},
             {"Echo", 1, 1}})
        pluginTypes[name] = Kx40::PluginTypeInfo{name, 2, 2, instances, slots};
    // Every other effect and Coral plug-in the model can name takes two slots.
    for (int list : {14, 16}) {
        const kx40::data::EnumList& rows = kx40::data::kEnumLists[list];
        for (std::size_t i = 0; i < rows.size; ++i)
            if (rows.rows[i].text && *rows.rows[i].text && !pluginTypes.count(rows.rows[i].text))
                pluginTypes[rows.rows[i].text] = Kx40::PluginTypeInfo{rows.rows[i].text, 2, 2, 1, 2};
    }
}

void FakeKx40Console::define(const std::string& address, const OVariant& initial, int min, int max) {
    Value& v = memory[normalise(address)];
    v.current = initial;
    v.initial = initial;
    v.min = min;
    v.max = max;
}

void FakeKx40Console::put(const std::string& address, const OVariant& value) {
    const std::string key = normalise(address);
    if (!memory.count(key))
        define(address, value);
    memory[key].current = value;
}

int FakeKx40Console::integer(const std::string& address) const {
    const auto it = memory.find(normalise(address));
    return it == memory.end() ? -99999 : static_cast<int32_t>(it->second.current.getInteger());
}

std::string FakeKx40Console::text(const std::string& address) const {
    const auto it = memory.find(normalise(address));
    if (it == memory.end() || it->second.current.getType() != OVariant::TYPE_STRING)
        return "<none>";
    return it->second.current.getString();
}

ConsoleResult FakeKx40Console::refused(const std::string& word) {
    const auto it = failNext.find(word);
    if (it == failNext.end())
        return ConsoleResult::success();
    const ConsoleStatus status = it->second;
    failNext.erase(it);
    return ConsoleResult::failure(status, 0x80000000u, "the console refused " + word);
}

void FakeKx40Console::finish(Kx40::WaitProcessing kind) {
    if (finishRequests)
        flags[static_cast<int>(kind)] = true;
}

ConsoleResult FakeKx40Console::waitUntilReady() {
    looks.push_back("ready");
    requestsBeforeReady.push_back(requests.size());
    return ready && platform ? ConsoleResult::success()
                             : ConsoleResult::failure(ConsoleStatus::Stalled, 0, "Create SceneListReady stalled");
}

ConsoleResult FakeKx40Console::waitForDeviceControl() { return refused("devctrl"); }

ConsoleResult FakeKx40Console::setFinished(Kx40::WaitProcessing kind, bool value) {
    if (!platform)
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u, "no platform");
    flags[static_cast<int>(kind)] = value;
    if (kind == Kx40::WaitProcessing::Recall)
        flags[static_cast<int>(Kx40::WaitProcessing::Load)] = value;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::waitFinished(Kx40::WaitProcessing kind) {
    if (!platform)
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u, "no platform");
    bool& flag = flags[static_cast<int>(kind)];
    const bool done = flag || (kind == Kx40::WaitProcessing::Recall && flags[0]);
    if (!done)
        return ConsoleResult::failure(ConsoleStatus::Stalled, 0, "the console made no progress");
    flag = false;
    if (kind == Kx40::WaitProcessing::Recall)
        flags[0] = false;
    if (kind == Kx40::WaitProcessing::Save && lastSaveFailed_)
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "the console could not write the file");
    if (kind == Kx40::WaitProcessing::Load && lastLoadFailed_)
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "the console's load failed (0x80000000)");
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::loadFile(const std::string& folder, const std::string& name) {
    requests.push_back("load " + folder + "/" + name);
    if (ConsoleResult r = refused("load"); !r.ok())
        return r;
    lastLoadFailed_ = name == failingLoad;
    if (!lastLoadFailed_)
        put("/Setup/RackAllocation:0/RecallSafe:0/On:0", OVariant(1));
    finish(Kx40::WaitProcessing::Load);
    return ConsoleResult::success();
}

Kx40::ShowFileReport FakeKx40Console::checkShowFile(const std::string& path) {
    looks.push_back("check " + path);
    const auto found = showFiles.find(std::filesystem::path(path).filename().string());
    return found == showFiles.end() ? Kx40::ShowFileReport{} : found->second;
}

ConsoleResult FakeKx40Console::saveFile(const std::string& folder, const std::string& name) {
    requests.push_back("save " + name);
    if (ConsoleResult r = refused("save"); !r.ok())
        return r;
    lastSaveFailed_ = false;
    if (ConsoleResult r = refused("save-reply"); !r.ok()) {
        lastSaveFailed_ = true;
        // A console that fails may still leave a partial file behind.
        std::ofstream(folder + "/" + name) << "partial";
    } else {
        std::ofstream(folder + "/" + name) << savedContent;
    }
    finish(Kx40::WaitProcessing::Save);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getValue(const std::string& address, OVariant& out) {
    const std::string key = normalise(address);
    const auto it = memory.find(key);
    if (it == memory.end() || unreadable.count(key))
        return notFound(address);
    out = it->second.current;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::findValueIds(const std::string& address, Kx40::ValueIds& ids) {
    ids = Kx40::ValueIds{};
    const std::string key = normalise(address);
    if (!memory.count(key) || unreadable.count(key))
        return notFound(address);
    const auto known = std::find(resolved_.begin(), resolved_.end(), key);
    ids.words = {uint32_t(known - resolved_.begin())};
    if (known == resolved_.end())
        resolved_.push_back(key);
    ids.owner = this;
    ++resolutions;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getValueByIds(const Kx40::ValueIds& ids, OVariant& out) {
    out = OVariant();
    if (ids.owner != this || ids.words.size() != 1 || ids.words[0] >= resolved_.size())
        return ConsoleResult::failure(ConsoleStatus::Refused, 0, "ids of another console");
    const std::string& key = resolved_[ids.words[0]];
    const auto it = memory.find(key);
    if (it == memory.end() || unreadable.count(key))
        return notFound(key);
    out = it->second.current;
    ++readsByIds;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setValue(const std::string& address, const OVariant& value) {
    const std::string key = normalise(address);
    const auto it = memory.find(key);
    if (it == memory.end())
        return notFound(address);
    if (unwritable.count(key))
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "refused");
    write(it->second, key, value);
    ++writesByText;
    return ConsoleResult::success();
}

void FakeKx40Console::write(Value& target, const std::string& key, const OVariant& value) {
    target.current = value;
    if (const auto link = linked.find(key); link != linked.end())
        if (const auto follower = memory.find(link->second); follower != memory.end())
            follower->second.current = value;
}

ConsoleResult FakeKx40Console::keepMemoryImage(Kx40::MemoryImage& image) {
    auto copy = std::make_shared<std::map<std::string, OVariant>>();
    for (const auto& [address, value] : memory)
        (*copy)[address] = value.current;
    image.owner = this;
    image.bytes = std::move(copy);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::compareMemoryImage(const Kx40::MemoryImage& image, bool& same) {
    same = false;
    if (image.empty() || image.owner != this)
        return ConsoleResult::failure(ConsoleStatus::Refused, 0, "no image of this console");
    const auto& copy = *static_cast<const std::map<std::string, OVariant>*>(image.bytes.get());
    same = copy.size() == memory.size();
    auto b = memory.begin();
    for (auto a = copy.begin(); same && a != copy.end(); ++a, ++b)
        same = a->first == b->first && a->second == b->second.current;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setValueByIds(const Kx40::ValueIds& ids, const OVariant& value) {
    if (refuseIds || ids.owner != this || ids.words.size() != 1 || ids.words[0] >= resolved_.size())
        return ConsoleResult::failure(ConsoleStatus::Refused, 0, "ids of another console");
    const std::string& key = resolved_[ids.words[0]];
    const auto it = memory.find(key);
    if (it == memory.end())
        return notFound(key);
    if (unwritable.count(key))
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "refused");
    write(it->second, key, value);
    ++writesByIds;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getMinValue(const std::string& address, OVariant& out) {
    const auto it = memory.find(normalise(address));
    if (it == memory.end())
        return notFound(address);
    out = OVariant(it->second.min);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getMaxValue(const std::string& address, OVariant& out) {
    const auto it = memory.find(normalise(address));
    if (it == memory.end())
        return notFound(address);
    out = OVariant(it->second.max);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getDefaultValue(const std::string& address, OVariant& out) {
    const auto it = memory.find(normalise(address));
    if (it == memory.end())
        return notFound(address);
    out = it->second.initial;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::sceneNumbers(std::vector<uint32_t>& numbers) {
    numbers.clear();
    for (const auto& [number, scene] : scenes)
        numbers.push_back(number);
    return ConsoleResult::success();
}

bool FakeKx40Console::sceneHasValidData(const std::string& name) {
    const auto it = scenes.find(sceneNumberOf(name));
    return it != scenes.end() && it->second.valid;
}

ConsoleResult FakeKx40Console::recallScene(const std::string& name) {
    requests.push_back("recall " + name);
    if (ConsoleResult r = refused("recall"); !r.ok())
        return r;
    const auto it = scenes.find(sceneNumberOf(name));
    if (it == scenes.end())
        return ConsoleResult::failure(ConsoleStatus::NotFound, 0x80000003u, "no scene " + name);
    for (const auto& [address, value] : it->second.memory)
        memory[address].current = value;
    finish(Kx40::WaitProcessing::Recall);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::storeScene(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%u.%02u", number / 100, number % 100);
    requests.push_back(std::string("store ") + name);
    if (ConsoleResult r = refused("store"); !r.ok())
        return r;
    Scene& scene = scenes[number];
    scene.memory.clear();
    for (const auto& [address, value] : memory)
        scene.memory[address] = value.current;
    scene.valid = true;
    finish(Kx40::WaitProcessing::Store);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::getSceneInfo(int key, const std::string& sceneName, int32_t& number, std::string& text,
                                            std::size_t capacity) {
    const auto it = scenes.find(sceneNumberOf(sceneName));
    if (it == scenes.end() || refused("info").status != ConsoleStatus::Ok)
        return notFound(sceneName);
    const Scene& s = it->second;
    switch (key) {
    case 3: number = s.protect; break;
    case 4: text = s.title.substr(0, capacity); break;
    case 5: text = s.comment.substr(0, capacity); break;
    case 16: text = s.songFile.substr(0, capacity); break;
    default:
        if (key >= 20 && key <= 25) {
            number = s.stamp[key - 20];
            break;
        }
        return notFound("key " + std::to_string(key));
    }
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setSceneInfoNumber(int key, const std::string& sceneName, int32_t number) {
    const auto it = scenes.find(sceneNumberOf(sceneName));
    if (it == scenes.end() || refused("info").status != ConsoleStatus::Ok)
        return notFound(sceneName);
    if (key == 3)
        it->second.protect = number;
    else if (key >= 20 && key <= 25)
        it->second.stamp[key - 20] = number;
    else
        return notFound("key " + std::to_string(key));
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setSceneInfoText(int key, const std::string& sceneName, const std::string& text) {
    const auto it = scenes.find(sceneNumberOf(sceneName));
    if (it == scenes.end() || refused("info").status != ConsoleStatus::Ok)
        return notFound(sceneName);
    if (key == 4)
        it->second.title = text;
    else if (key == 5)
        it->second.comment = text;
    else if (key == 16)
        it->second.songFile = text;
    else
        return notFound("key " + std::to_string(key));
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setSceneInfoValues(const std::string& sceneName,
                                                 const std::vector<Kx40::SceneInfoWrite>& writes,
                                                 std::vector<std::size_t>& failed) {
    failed.clear();
    requests.push_back("sceneinfo " + sceneName);
    if (ConsoleResult r = refused("sceneinfo"); !r.ok()) {
        for (std::size_t i = 0; i < writes.size(); ++i)
            failed.push_back(i);
        return r;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Kx40::SceneInfoWrite& w = writes[i];
        const ConsoleResult r =
            w.isText ? setSceneInfoText(w.key, sceneName, w.text) : setSceneInfoNumber(w.key, sceneName, w.number);
        if (!r.ok())
            failed.push_back(i);
    }
    return failed.empty() ? ConsoleResult::success() : notFound(sceneName);
}

ConsoleResult FakeKx40Console::libraryTitle(int type, int item, std::string& title, std::size_t capacity) {
    const auto it = libraries.find({type, item});
    if (it == libraries.end())
        return notFound("item");
    title = it->second.title.substr(0, capacity);
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::setLibraryTitle(int type, int item, const std::string& title) {
    requests.push_back("setLibraryTitle " + std::to_string(type) + " " + std::to_string(item) + " " + title);
    const auto it = libraries.find({type, item});
    if (it == libraries.end())
        return notFound("item");
    it->second.title = title;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::libraryPresetType(int type, int item, std::string& presetType) {
    const auto it = libraries.find({type, item});
    if (it == libraries.end())
        return notFound("item");
    presetType = it->second.presetType;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::libraryItemHasData(int type, int item, bool& hasData) {
    if (!libraryTypes.count(type))
        return notFound("library");
    const auto it = libraries.find({type, item});
    hasData = it != libraries.end() && it->second.hasData;
    return ConsoleResult::success();
}

#define FAKE_RECALL(word, text)                                       \
    requests.push_back(std::string(word) + " " + (text));             \
    if (ConsoleResult r = refused(word); !r.ok())                     \
        return r;                                                     \
    return ConsoleResult::success()

// A titled store is named so in its request text (an untitled one as before)
// and may be refused on its own; the item takes the title.
#define FAKE_STORE(word, text, type, item)                                                       \
    requests.push_back(std::string(word) + " " + (text) + (title.empty() ? "" : " titled " + title)); \
    if (!title.empty() && refuseTitledStores)                                                    \
        return ConsoleResult::failure(Kx40::ConsoleStatus::Refused, 0, "titled store refused");  \
    if (ConsoleResult r = refused(word); !r.ok())                                                \
        return r;                                                                                \
    libraries[{(type), (item)}] = Item{"", title};                                               \
    finish(Kx40::WaitProcessing::Store);                                                         \
    return ConsoleResult::success()

ConsoleResult FakeKx40Console::recallEQ(int eqKind, int item, const std::string& channelKind, const std::string& p) {
    FAKE_RECALL("recallEQ", std::to_string(eqKind) + " " + std::to_string(item) + " " + channelKind + " " + p);
}
ConsoleResult FakeKx40Console::storeEQ(int eqKind, int item, const std::string& channelKind, const std::string& title,
                                       const std::string& typeText) {
    FAKE_STORE("storeEQ", std::to_string(eqKind) + " " + std::to_string(item) + " " + channelKind + " " + typeText,
               eqKind, item);
}
ConsoleResult FakeKx40Console::recallPEQonGEQ(int item, const std::string& p) {
    FAKE_RECALL("recallPEQonGEQ", std::to_string(item) + " " + p);
}
ConsoleResult FakeKx40Console::storePEQonGEQ(int item, const std::string& title, const std::string& typeText) {
    FAKE_STORE("storePEQonGEQ", std::to_string(item) + " " + typeText, 1, item);
}
ConsoleResult FakeKx40Console::recallDynamics(int item, const std::string& channelKind, bool deEsser,
                                              const std::string& p) {
    FAKE_RECALL("recallDynamics",
                std::to_string(item) + " " + channelKind + " " + (deEsser ? "de-esser" : "-") + " " + p);
}
ConsoleResult FakeKx40Console::storeDynamics(int item, const std::string& channelKind, bool deEsser,
                                             const std::string& title, const std::string& typeText) {
    FAKE_STORE("storeDynamics",
               std::to_string(item) + " " + channelKind + " " + (deEsser ? "de-esser" : "-") + " " + typeText, 2,
               item);
}
ConsoleResult FakeKx40Console::recallGEQ(int item, const std::string& p) {
    FAKE_RECALL("recallGEQ", std::to_string(item) + " " + p);
}
ConsoleResult FakeKx40Console::storeGEQ(int item, const std::string& title, const std::string& typeText, int bands) {
    FAKE_STORE("storeGEQ", std::to_string(item) + " " + typeText + " " + std::to_string(bands), 3, item);
}
ConsoleResult FakeKx40Console::recallChannel(int chKind, int item, const std::string& channelKind) {
    FAKE_RECALL("recallCh", std::to_string(chKind) + " " + std::to_string(item) + " " + channelKind);
}
ConsoleResult FakeKx40Console::storeChannel(int chKind, int item, const std::string& channelKind,
                                            const std::string& title) {
    FAKE_STORE("storeCh", std::to_string(chKind) + " " + std::to_string(item) + " " + channelKind, chKind, item);
}
ConsoleResult FakeKx40Console::recallEffect(int type, int item, int rack) {
    FAKE_RECALL("recallEffect", std::to_string(type) + " " + std::to_string(item) + " " + std::to_string(rack));
}
ConsoleResult FakeKx40Console::storeEffect(int type, int item, int rack, const std::string& title) {
    FAKE_STORE("storeEffect", std::to_string(type) + " " + std::to_string(item) + " " + std::to_string(rack), type,
               item);
}

std::optional<Kx40::PluginTypeInfo> FakeKx40Console::pluginType(const std::string& name) const {
    const auto it = pluginTypes.find(name);
    if (it == pluginTypes.end())
        return std::nullopt;
    return it->second;
}

ConsoleResult FakeKx40Console::closeConversionWrites() {
    if (writesDepth > 0)
        --writesDepth;
    return ConsoleResult::success();
}

ConsoleResult FakeKx40Console::reset() {
    ++resets;
    for (bool& f : flags)
        f = false;
    writesDepth = 0;
    return ConsoleResult::success();
}

}  // namespace kx40_test
