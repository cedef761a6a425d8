#include "ShowFileCheck.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "FileAccessor.h"
#include "LibraryKind.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "Field.h"
#include "config/SelectedItemLoaderForNimbus.h"
#include "olib_OVariant.h"
#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneList.h"
#include "scenelist/SceneNumber.h"

namespace MMSFUNC {

namespace {

using FILECACHE::MBDF;

// Item files the check reads inside (memory copies, lists, scenes, library
// entries) are held whole while they are looked at, one at a time (the lists
// until they are compared); one that inflates past kLargestItemFile is
// damaged and is never held whole.
constexpr size_t kLargestInspectedItem = kLargestItemFile;

// One "#FILE" block of an item, as the loader would extract it.
struct ItemFile {
    std::string block;           // describeBlock's words
    std::string problem;         // why its contents are no sound container, empty when they are
    std::vector<uint8_t> image;  // the contents of a list copy, kept for the comparison
};

// The item's files by stored name, first block only.
using ItemFiles = std::map<std::string, ItemFile>;

void registerBlockKinds()
{
    FILECACHE::MBDFTopBlock::registerFactory();
    FILECACHE::MBDFEndBlock::registerFactory();
    FILECACHE::MBDFFileBlock::registerFactory();
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    MBDFMMSMFieldBlock::registerFactory();
    MBDFMMSFacadeBlock::registerFactory();
}

// Decodes the block's contents as the loader's extraction does (the stream
// must end where its stored bytes end) into image when keep is set. Kept
// contents that grow past kLargestInspectedItem stop the reading: image is
// emptied and tooLarge set.
FILECACHE::Result readItem(MBDF& container, MBDF::iterator it, FILECACHE::MBDFFileBlock& block, bool keep,
                           std::vector<uint8_t>& image, bool& tooLarge)
{
    tooLarge = false;
    // An empty file is stored without contents (not even an empty stream):
    // the loader writes it empty without reading anything.
    if (!block.isDirectory() && block.getDataLength() == 0)
        return FILECACHE::kOk;
    FILECACHE::FileAccessor file;
    FILECACHE::Result r = container.seekToBlock(&file, it);
    FILECACHE::MBDFFileBlock::StreamSlot slot;
    if (r == FILECACHE::kOk)
        r = block.openStream(slot, file);
    if (r != FILECACHE::kOk)
        return r;
    std::vector<uint8_t> chunk(64 * 1024);
    // The stored length is the size of plain contents and a first guess for
    // deflated ones; the image then grows as a vector does.
    if (keep)
        image.reserve(std::min<size_t>(block.getDataLength(), kLargestInspectedItem));
    for (;;) {
        uint32_t count = 0;
        r = block.readStream(chunk.data(), &count, uint32_t(chunk.size()), file, slot.get());
        if (r != FILECACHE::kOk || count == 0)
            break;
        if (keep && image.size() + count > kLargestInspectedItem) {
            tooLarge = true;
            image = {};
            break;
        }
        if (keep)
            image.insert(image.end(), chunk.begin(), chunk.begin() + count);
    }
    const FILECACHE::Result closed = block.closeStream(slot, file);
    return r != FILECACHE::kOk ? r : closed;
}

// Why an item file's contents are no sound container of the type, or empty.
// Blocks are decoded as a reader of the item decodes them.
std::string containerProblem(const std::vector<uint8_t>& image, const char* type, MBDF& c)
{
    if (image.empty())
        return "it is empty";
    if (c.parse(image.data(), image.size()) != FILECACHE::kOk)
        return "its blocks are damaged";
    // A parsed image lists its top and end blocks as plain blocks: the top
    // block's tag and file type fill its name area without a zero between.
    const size_t count = c.getBlockCount();
    const uint8_t* top = c.getBlock(c.begin())->getHeader();
    if (count < 2 || std::memcmp(top, FILECACHE::MBDFTopBlock::kTag, 12) != 0)
        return "it does not begin with a block container header";
    if (c.getBlock(c.at(count - 1))->getTag() != FILECACHE::MBDFEndBlock::kTag)
        return "it ends without its end block";
    for (auto it = c.begin(); it != c.end(); ++it)
        if (!c.getBlock(it)->isValid())
            return "its blocks are damaged";
    if (std::string(reinterpret_cast<const char*>(top) + 12, strnlen(reinterpret_cast<const char*>(top) + 12, 12)) !=
        type)
        return std::string("it is not a \"") + type + "\" container";
    return {};
}

// The container checks of the inspected items, run on worker threads while
// the walk over the show file goes on: each item's check reads only its own
// image and its own container object, so the checks share nothing but the
// block kind registry, which takes a lock (and is filled before the workers
// start). The walk hands over an image and later, on the calling thread,
// receives every item's problem in finish(); nothing reads a problem before.
//
// Images waiting or being checked are bounded in number and bytes: the walk
// waits for a check to end before it hands over more.
class ItemChecks {
public:
    // workers 0: one per core the machine reports (at least one, at most
    // kMostWorkers).
    explicit ItemChecks(unsigned workers)
    {
        if (workers == 0)
            workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
        maxWaiting_ = size_t(workers) * 4;
        try {
            threads_.reserve(workers);
            for (unsigned i = 0; i < workers; ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            // No thread could be started (or fewer): those that did take the
            // checks; with none, add() checks on the calling thread.
        }
    }
    ~ItemChecks() { stop(); }
    ItemChecks(const ItemChecks&) = delete;
    ItemChecks& operator=(const ItemChecks&) = delete;

    // Checks image as a container of type for target; keepImage hands the
    // image back to target in finish() (the lists, read again later).
    void add(ItemFile& target, std::vector<uint8_t> image, const char* type, bool keepImage)
    {
        const size_t bytes = image.size();
        std::unique_ptr<Task> task = std::make_unique<Task>(Task{&target, std::move(image), type, keepImage, {}});
        if (threads_.empty()) {
            check(*task);
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(std::move(task));
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // One image always goes, however large (it was already read).
        roomFreed_.wait(lock, [&] {
            return busy_ == 0 || (busy_ < maxWaiting_ && busyBytes_ + bytes <= kLargestWaitingBytes);
        });
        ++busy_;
        busyBytes_ += bytes;
        waiting_.push_back(std::move(task));
        taskAdded_.notify_one();
    }

    // Waits for every check and fills in each item's problem (and its image
    // when kept).
    void finish()
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            roomFreed_.wait(lock, [&] { return busy_ == 0; });
        }
        stop();
        for (std::unique_ptr<Task>& task : done_) {
            task->target->problem = std::move(task->problem);
            if (task->keepImage)
                task->target->image = std::move(task->image);
        }
        done_.clear();
    }

private:
    // At most this many bytes of images wait or are checked at once (one
    // larger image goes alone).
    static constexpr size_t kLargestWaitingBytes = 64u << 20;
    static constexpr unsigned kMostWorkers = 16;

    struct Task {
        ItemFile* target;
        std::vector<uint8_t> image;
        const char* type;
        bool keepImage;
        std::string problem;
    };

    static void check(Task& task)
    {
        try {
            MBDF inside;
            task.problem = containerProblem(task.image, task.type, inside);
        } catch (const std::exception&) {
            // Whatever stopped the check, the item is not known to be sound.
            task.problem = "it could not be checked (out of memory)";
        }
        if (!task.keepImage)
            task.image = {};
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            taskAdded_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // finish() stops the workers once every check ended; a walk that
            // stopped early drops the checks still waiting.
            if (stopping_)
                return;
            std::unique_ptr<Task> task = std::move(waiting_.front());
            waiting_.pop_front();
            const size_t bytes = task->image.size();
            lock.unlock();
            check(*task);
            lock.lock();
            done_.push_back(std::move(task));
            --busy_;
            busyBytes_ -= bytes;
            roomFreed_.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        taskAdded_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    std::mutex mutex_;
    std::condition_variable taskAdded_;
    std::condition_variable roomFreed_;
    std::deque<std::unique_ptr<Task>> waiting_;
    std::vector<std::unique_ptr<Task>> done_;
    size_t busy_ = 0;
    size_t busyBytes_ = 0;
    size_t maxWaiting_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Why a stored item file name cannot be taken as a file's name in an item
// folder; empty when it can.
std::string storedNameProblem(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return "its stored name holds a NUL byte";
    if (name.size() > 255)
        return "its stored name is not valid (it is longer than 255 bytes)";
    for (size_t i = 0; i < name.size();) {
        const auto lead = uint8_t(name[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= name.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (uint8_t(name[i + k]) & 0xC0) == 0x80;
        if (!valid)
            return "its stored name is not valid (it is not UTF-8 text)";
        i += length;
    }
    if (!FILECACHE::isBareFileName(name.c_str()))
        return "its stored name is not a bare file name";
    return {};
}

// "INPUT  EQ LIBRARY" reads "INPUT EQ library".
std::string libraryWords(const LibraryKindInfo& kind)
{
    std::string words;
    for (const char* p = kind.title; *p; ++p)
        if (*p != ' ' || (!words.empty() && words.back() != ' '))
            words += *p;
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    const std::string suffix = " LIBRARY";
    if (words.size() > suffix.size() && words.compare(words.size() - suffix.size(), suffix.size(), suffix) == 0)
        words.replace(words.size() - suffix.size(), suffix.size(), " library");
    return words;
}

// Stored export data read into a field of its descriptor's tree, as the
// console reads it (stored data keep their own byte order).
class StoredMemory {
public:
    StoredMemory(const char* function, const char* descriptor) : factory_(function, descriptor, findShowFileDescriptor)
    {
    }
    ~StoredMemory()
    {
        if (field_)
            factory_.destroyField(field_);
    }
    StoredMemory(const StoredMemory&) = delete;
    StoredMemory& operator=(const StoredMemory&) = delete;

    // The field holding the data; null when they do not read into the tree.
    MMS::IField* read(const FILECACHE::MBDFAbstractBlock& block)
    {
        if (!field_)
            field_ = factory_.createField("Root", nullptr, false);
        if (!field_ || !block.getData() ||
            MMS::isFailure(field_->importDataCopyById(block.getData(), block.getDataLength(), nullptr, 0, nullptr,
                                                      nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
            return nullptr;
        return field_;
    }

private:
    FieldFactory factory_;
    MMS::IField* field_ = nullptr;
};

// The copies of one memory ("SetupParam_1", "SetupParam_2") of an item.
struct Memory {
    const char* key;
    const char* base;
    const char* words;  // "the setup memory"
};
constexpr Memory kSetup{"Setup", "SetupParam", "the setup memory"};
constexpr Memory kCurrent{"Current", "CurrentParam", "the current memory"};
constexpr Memory kSceneList{"SceneList", "SceneList", "the scene list"};
constexpr Memory kLibraryList{"LibraryList", "LibraryList", "the library list"};

class Checker {
public:
    Checker(ShowFileCheck& out, unsigned workers) : out_(out), workers_(workers) {}

    void run(const std::string& path);

private:
    bool refuse(ShowFileCheck::Verdict verdict, std::string problem)
    {
        out_.verdict = verdict;
        out_.problem = std::move(problem);
        return false;
    }
    void lose(std::string text) { out_.losses.push_back(std::move(text)); }

    bool readInfo(MBDF& c);
    bool walk(MBDF& c);
    // The copy the console reads (the second when sound, else the first),
    // with its parsed container; null when neither can be read.
    const ItemFile* memoryInUse(const Memory& m, MBDF* parsed, std::string* why);
    // True when any memory or list is stored in a second copy.
    bool holdsSecondCopies();
    bool checkMemories();
    void compareScenes();
    void compareLibraries();
    // The list of the copy in use read into the memory's field; null (and
    // named) when there is none to read.
    MMS::IField* readList(const Memory& m, const char* blockName, StoredMemory& memory);

    ShowFileCheck& out_;
    const unsigned workers_;
    std::map<std::string, ItemFiles> items_;
};

bool Checker::readInfo(MBDF& c)
{
    auto info = findMMSFieldBlock(c, c.begin(), nullptr);
    if (info == c.end())
        return refuse(ShowFileCheck::Verdict::Damaged, "it holds no show information block (\"#MMS FIELD\")");
    if (c.loadBlockData(info, nullptr) != FILECACHE::kOk || !c.getBlock(info)->getData())
        return refuse(ShowFileCheck::Verdict::Damaged,
                      describeBlock(c, info) + ": the show information it holds is damaged");
    StoredMemory memory("ProjectInfo", "mms_ProjectInfo.xml");
    MMS::IField* field = memory.read(*c.getBlock(info));
    c.releaseBlockData(info);
    if (!field)
        return refuse(ShowFileCheck::Verdict::Damaged,
                      describeBlock(c, info) + ": the show information it holds cannot be read");
    OVariant category;
    const uint32_t idx[2] = {};
    static const char kCategory[] = "Info/Category";
    // A category that cannot be read leaves a whole show, as the console reads it.
    if (!MMS::isFailure(field->getPrm(&category, nullptr, nullptr, kCategory, uint32_t(std::strlen(kCategory)), idx,
                                      2, false, 0)) &&
        category.getString() && std::strcmp(category.getString(), "All") != 0)
        out_.whole = false;
    return true;
}

bool Checker::walk(MBDF& c)
{
    ItemChecks checks(workers_);
    bool infoSeen = false;
    for (auto it = c.begin(); it != c.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = c.getBlock(it);
        const std::string tag = block->getTag();
        if (tag == MBDFMMSFieldBlock::kTag && !infoSeen) {
            infoSeen = true;
            continue;
        }
        auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block);
        if (!file || tag != FILECACHE::MBDFFileBlock::kTag) {
            lose("The show file's " + describeBlock(c, it) +
                 " is no block of a KX40 show file: what it holds is left out");
            continue;
        }
        const std::string key = file->getSubName();
        const std::string name = file->getPath();
        if (!isShowFileItemKey(key)) {
            lose("The show file's " + describeBlock(c, it) + " belongs to no item of a KX40 show: it is left out");
            continue;
        }
        // The loader refuses the whole file for a block it cannot place or decode.
        if (file->isDirectory())
            return refuse(ShowFileCheck::Verdict::Damaged,
                          describeBlock(c, it) + ": it stores a folder where a file belongs");
        if (const std::string why = storedNameProblem(name); !why.empty())
            return refuse(ShowFileCheck::Verdict::Damaged, describeBlock(c, it) + ": " + why);
        ItemFiles& files = items_[key];
        if (files.count(name)) {
            lose("The show file stores " + name + " under \"" + key + "\" twice (" + files[name].block + " and " +
                 describeBlock(c, it) + "): the first is read, the second is left out");
            continue;
        }
        ItemFile item;
        item.block = describeBlock(c, it);
        // A typed item's file is one memory copy, list, scene or entry: the
        // loader leaves a damaged one out and loads the rest.
        const char* type = itemFileContainerType(key);
        bool tooLarge = false;
        const FILECACHE::Result r = readItem(c, it, *file, type != nullptr, item.image, tooLarge);
        if (r == FILECACHE::kCorrupt && type) {
            item.problem = "its contents are damaged (they do not decode)";
            item.image = {};
        }
        else if (r != FILECACHE::kOk)
            return refuse(ShowFileCheck::Verdict::Damaged,
                          item.block + (r == FILECACHE::kIoError ? ": it cannot be read"
                                                                 : ": its contents are damaged (they do not decode)"));
        else if (tooLarge)
            item.problem = "its contents inflate past " + std::to_string(kLargestInspectedItem >> 20) +
                           " MiB, more than such a file holds";
        ItemFile& placed = files.emplace(name, std::move(item)).first->second;
        if (type && placed.problem.empty())
            checks.add(placed, std::move(placed.image), type, key == kSceneList.key || key == kLibraryList.key);
    }
    checks.finish();
    return true;
}

bool Checker::holdsSecondCopies()
{
    for (const Memory* m : {&kSetup, &kCurrent, &kSceneList, &kLibraryList})
        if (items_[m->key].count(std::string(m->base) + "_2"))
            return true;
    return false;
}

const ItemFile* Checker::memoryInUse(const Memory& m, MBDF* parsed, std::string* why)
{
    ItemFiles& files = items_[m.key];
    const ItemFile* inUse = nullptr;
    std::vector<std::pair<std::string, std::string>> damaged;  // name, words
    for (const char* copy : {"_2", "_1"}) {
        const std::string name = std::string(m.base) + copy;
        const auto found = files.find(name);
        if (found == files.end())
            continue;
        if (!found->second.problem.empty())
            damaged.emplace_back(name, found->second.block + " is damaged: " + found->second.problem);
        else if (!inUse)
            inUse = &found->second;
    }
    // The console reads the newest copy it can. A show whose other memories
    // have a second copy was saved with one of each: without it, the setup
    // or current memory read is older than the show's newest.
    const std::string newest = std::string(m.base) + "_2";
    if (inUse && !files.count(newest) && (&m == &kSetup || &m == &kCurrent) && holdsSecondCopies())
        lose("The newest copy of " + std::string(m.words) + " (" + newest +
             ") is missing from the show file: the older copy (" + m.base + "_1) was read");
    if (inUse && parsed && !inUse->image.empty())
        parsed->parse(inUse->image.data(), inUse->image.size());
    std::string words;
    for (const auto& [name, text] : damaged) {
        if (inUse)
            lose("The copy " + name + " of " + m.words + " in the show file (" + text + "): the other copy is read");
        words += (words.empty() ? "" : "; ") + name + " (" + text + ")";
    }
    if (why)
        *why = words;
    return inUse;
}

bool Checker::checkMemories()
{
    for (const Memory* m : {&kSetup, &kCurrent}) {
        std::string why;
        if (memoryInUse(*m, nullptr, &why) || !out_.whole)
            continue;
        return refuse(ShowFileCheck::Verdict::Damaged,
                      why.empty() ? std::string("it holds no ") + (m == &kSetup ? "setup" : "current") +
                                        " memory (neither " + m->base + "_1 nor " + m->base + "_2 under \"" +
                                        m->key + "\")"
                                  : std::string("its ") + (m == &kSetup ? "setup" : "current") +
                                        " memory cannot be read: " + why);
    }
    return true;
}

MMS::IField* Checker::readList(const Memory& m, const char* blockName, StoredMemory& memory)
{
    MBDF parsed;
    std::string why;
    const ItemFile* list = memoryInUse(m, &parsed, &why);
    if (!list) {
        lose("The show file holds no readable copy of " + std::string(m.words) + " (" + m.base + "_1 or " + m.base +
             "_2" + (why.empty() ? "" : "; " + why) + "): what it names cannot be found");
        return nullptr;
    }
    const auto block = findListBlock(parsed, blockName);
    MMS::IField* field = block == parsed.end() ? nullptr : memory.read(*parsed.getBlock(block));
    if (!field)
        lose("The copy of " + std::string(m.words) + " in the show file (" + list->block +
             ") holds no readable list (\"" + blockName + "\"): what it names cannot be found");
    return field;
}

void Checker::compareScenes()
{
    ItemFiles& scenes = items_["Snapshot"];
    const char* initial = SceneListForNimbusConsole::kInitialFileName;
    const auto initialFile = scenes.find(initial);
    if (initialFile == scenes.end())
        out_.unreadableScenes[kInitialSceneNumber] =
            std::string("the show file holds no initial scene file (") + initial + ")";
    else if (!initialFile->second.problem.empty())
        out_.unreadableScenes[kInitialSceneNumber] = "its scene file " + std::string(initial) + " (" +
                                                     initialFile->second.block +
                                                     ") is damaged: " + initialFile->second.problem;

    StoredMemory memory("SceneList", "mms_SceneList.xml");
    MMS::IField* field = readList(kSceneList, "EN00/slst", memory);
    FieldSceneListArrays arrays(field);
    std::set<std::string> named{initial};
    std::set<std::string> listed;
    for (uint32_t i = 0; field && i < arrays.capacity(); ++i) {
        std::string name, number;
        if (arrays.read(i, &name, &number) != 0 || name.empty())
            continue;
        // As the console's list takes them: a bare file name, a scene number
        // above 0.00, each number once.
        int32_t hundredths = 0;
        const bool validNumber = parseSceneNumber(number.c_str(), &hundredths) && hundredths > 0;
        if (!FILECACHE::isBareFileName(name.c_str()) || !validNumber || listed.count(number) || named.count(name)) {
            lose("The scene list in the show file names scene \"" + number + "\" with the file \"" + name +
                 "\" at position " + std::to_string(i + 1) +
                 ", which the console cannot list (a number or file named before, or no scene number): it is "
                 "left out");
            continue;
        }
        named.insert(name);
        listed.insert(number);
        const auto file = scenes.find(name);
        if (file == scenes.end())
            out_.unreadableScenes[number] = "its scene file " + name + " is not in the show file";
        else if (!file->second.problem.empty())
            out_.unreadableScenes[number] = "the show file holds it damaged (" + file->second.problem + ")";
    }
    for (const auto& [name, file] : scenes)
        if (!named.count(name))
            lose("The show file holds a scene file, " + name + " (" + file.block +
                 "), that its scene list does not name: the scene is left out");
}

void Checker::compareLibraries()
{
    StoredMemory memory("PresetList", "mms_PresetList.xml");
    MMS::IField* field = readList(kLibraryList, "EN00/llst", memory);
    for (uint32_t kind = 0; kind <= kLastUserLibraryKind; ++kind) {
        const LibraryKindInfo& info = kLibraryKindTable[kind];
        if (info.folder[0] == '\0' || !info.shortName)
            continue;
        ItemFiles& files = items_[info.folder];
        std::set<std::string> named;
        // Entry i of a kind is the i-th name of its name list.
        const uint32_t pathLength = info.infoPath ? uint32_t(std::strlen(info.infoPath)) : 0;
        uint32_t count = 0;
        if (field && info.infoPath && MMS::isFailure(field->getArraySize(&count, nullptr, info.infoPath, pathLength)))
            count = 0;
        for (uint32_t i = 0; i < count; ++i) {
            OVariant value;
            const uint32_t idx[3] = {0, 0, i};
            if (MMS::isFailure(field->getPrm(&value, nullptr, nullptr, info.infoPath, pathLength, idx, 3, false, 0)) ||
                !value.getString() || value.getString()[0] == '\0')
                continue;
            const std::string name = value.getString();
            const std::string entry = libraryWords(info) + " entry " + std::to_string(i + 1);
            if (!FILECACHE::isBareFileName(name.c_str())) {
                lose(entry + ": the library list in the show file names it \"" + name +
                     "\", which is not a file name: it is left out");
                continue;
            }
            named.insert(name);
            const auto file = files.find(name);
            if (file == files.end()) {
                lose(entry + ": its file " + name + " is not in the show file: it is left out");
                out_.unreadableEntries[kind][i + 1] = "its file is not in the show file";
            } else if (!file->second.problem.empty()) {
                lose(entry + " (its file " + name + ") could not be read: " + file->second.problem +
                     "; it is left out");
                out_.unreadableEntries[kind][i + 1] = file->second.problem;
            }
        }
        for (const auto& [name, file] : files)
            if (!named.count(name))
                lose("The show file holds a file of the " + libraryWords(info) + ", " + name + " (" + file.block +
                     "), that its library list does not name: the entry is left out");
    }
}

void Checker::run(const std::string& path)
{
    registerBlockKinds();
    MBDF c;
    if (c.readFile(path.c_str(), false, nullptr, nullptr, 0) != FILECACHE::kOk) {
        const MBDF::ReadProblem& p = c.getReadProblem();
        const std::string why = p.text.empty() ? "it cannot be read" : p.text;
        switch (p.kind) {
        case MBDF::ReadProblem::Kind::NoContainer: refuse(ShowFileCheck::Verdict::NotAShow, why); break;
        case MBDF::ReadProblem::Kind::CannotOpen: refuse(ShowFileCheck::Verdict::Unreadable, why); break;
        default: refuse(ShowFileCheck::Verdict::Damaged, why); break;
        }
        return;
    }
    if (!c.isType("ProjectFile") || !c.isProduct("Halden")) {
        refuse(ShowFileCheck::Verdict::NotAShow, "it is a block container of type \"" +
                                                      c.getTopBlock().getSubName() + "\" from \"" +
                                                      c.getProductName() + "\", not a show file");
        return;
    }
    const uint32_t version = c.getVersion();
    if ((version >> 24) < (ProjectFile::kVersion >> 24)) {
        char words[128];
        std::snprintf(words, sizeof words,
                      "it was written in version %08X, an earlier format that this program does not read (it reads "
                      "%02Xxxxxxx up to %08X)",
                      unsigned(version), unsigned(ProjectFile::kVersion >> 24), unsigned(ProjectFile::kVersion));
        refuse(ShowFileCheck::Verdict::EarlierVersion, words);
        return;
    }
    if (version > ProjectFile::kVersion) {
        char words[96];
        std::snprintf(words, sizeof words, "it was written by software version %08X; this one reads up to %08X",
                      unsigned(version), unsigned(ProjectFile::kVersion));
        refuse(ShowFileCheck::Verdict::LaterVersion, words);
        return;
    }
    if (!readInfo(c) || !walk(c) || !checkMemories())
        return;
    if (!out_.whole)
        return;
    compareScenes();
    compareLibraries();
}

} // namespace

ShowFileCheck checkShowFile(const std::string& path, unsigned workers)
{
    ShowFileCheck out;
    Checker(out, workers).run(path);
    return out;
}

} // namespace MMSFUNC
