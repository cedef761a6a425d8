// The one door between the KX40 model object and the console software it
// drives. The model never calls the console's free functions directly: it
// asks this interface, so the model's rules can be exercised against a fake
// in milliseconds and the real console (booted once per process) plugs in
// behind the same calls.
//
// Every operation answers with a ConsoleResult; nothing here fails silently.
// Texts are 8-bit (UTF-8 for paths and file names, the console's own bytes
// for parameter texts). Scene names are the console's "%d.%02d" texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "olib_OVariant.h"

namespace Kx40 {

enum class ConsoleStatus {
    Ok,
    NoPlatform,  // the console's GUI-side platform interface does not exist (not booted, or boot failed)
    Refused,     // the console refused the request before starting it (nothing changed)
    Failed,      // the console started the request and reports that it failed
    Stalled,     // the console stopped moving before it reported the end of a request
    NotFound,    // the address, scene, library or item does not exist
    DiskFull,    // a file could not be written: the disk, or the user's quota on it, was full
};

struct ConsoleResult {
    ConsoleStatus status = ConsoleStatus::Ok;
    uint32_t code = 0;    // the console's own result word where it gave one (0 otherwise)
    std::string message;  // a short text for logs and the user, empty when Ok

    bool ok() const { return status == ConsoleStatus::Ok; }
    static ConsoleResult success() { return {}; }
    static ConsoleResult failure(ConsoleStatus s, uint32_t c, std::string m) { return {s, c, std::move(m)}; }
};

// The kinds of console processing the model waits for.
enum class WaitProcessing { Load = 0, Save = 1, Recall = 2, Store = 3 };

// A show file as the console's loader reads it, looked at without loading
// it: whether it can be loaded, what a load would not carry over, and which
// of its scenes cannot be recalled.
struct ShowFileReport {
    enum class Verdict {
        Sound,         // loadable (losses may still be named)
        NotAShow,      // no KX40 show file at all
        Damaged,       // a show file the loader would refuse
        LaterVersion,  // written by a later console software
        Unreadable,    // cannot be opened
        EarlierVersion,  // written in an earlier format, not read
    };
    Verdict verdict = Verdict::Sound;
    std::string problem;  // what was wrong, naming the block and the check
    bool whole = true;    // a whole show, not a part of one
    std::vector<std::string> losses;
    // "N.NN" (the initial scene "0.00" too) -> why its file cannot be recalled.
    std::map<std::string, std::string> unreadableScenes;
    // Library list number -> entries (numbered from 1, as shown: item i is
    // entry i + 1) whose file is missing or cannot be read, each named among
    // the losses.
    std::map<int, std::set<int>> unreadableEntries;
};

// One scene-information value of a write of several (key and value as for
// setSceneInfoNumber and setSceneInfoText).
struct SceneInfoWrite {
    int key = 0;
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

// Where a value address leads in the console's parameter memory: its node
// ids, resolved once by findValueIds and then read by getValueByIds as often
// as the address is read (the way back reads the same addresses in every
// scene), and written by setValueByIds as often as the address is written
// (the way to the console writes the same addresses in every scene). The
// ids are the console's own: they are good for the console
// object that made them and for the model data they were resolved in, and a
// read or write refuses any others. Empty ids name nothing.
struct ValueIds {
    // The id words, held in place up to kInline of them (the console's arrays
    // are that short), so that a read finds them beside the rest of the ids
    // rather than in a block of their own; longer ones are held on the heap.
    class Words {
    public:
        static constexpr std::size_t kInline = 12;

        Words() = default;
        Words(const Words& other) { assign(other.data(), other.size()); }
        Words(Words&& other) noexcept { take(other); }
        Words& operator=(const Words& other)
        {
            if (this != &other)
                assign(other.data(), other.size());
            return *this;
        }
        Words& operator=(Words&& other) noexcept
        {
            if (this != &other)
                take(other);
            return *this;
        }
        Words& operator=(const std::vector<uint32_t>& words)
        {
            assign(words.data(), words.size());
            return *this;
        }
        Words& operator=(std::initializer_list<uint32_t> words)
        {
            assign(words.begin(), words.size());
            return *this;
        }

        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        uint32_t* data() { return heap_ ? heap_.get() : inline_; }
        const uint32_t* data() const { return heap_ ? heap_.get() : inline_; }
        uint32_t& operator[](std::size_t i) { return data()[i]; }
        const uint32_t& operator[](std::size_t i) const { return data()[i]; }
        uint32_t* begin() { return data(); }
        uint32_t* end() { return data() + size_; }
        const uint32_t* begin() const { return data(); }
        const uint32_t* end() const { return data() + size_; }

        // The first count words of from (which may be these words themselves).
        void assign(const uint32_t* from, std::size_t count)
        {
            if (count <= kInline) {
                // memmove: from may lie in inline_ itself.
                if (count)
                    std::memmove(inline_, from, count * sizeof(uint32_t));
                heap_.reset();  // after the copy: from may lie in it
            } else {
                auto block = std::make_unique<uint32_t[]>(count);
                std::memcpy(block.get(), from, count * sizeof(uint32_t));
                heap_ = std::move(block);
            }
            size_ = count;
        }
        // As std::vector's: the first words kept, new ones 0.
        void resize(std::size_t count)
        {
            uint32_t copy[kInline] = {};
            if (count <= kInline) {
                std::memcpy(copy, data(), std::min(count, size_) * sizeof(uint32_t));
                assign(copy, count);
                return;
            }
            auto block = std::make_unique<uint32_t[]>(count);  // zeroed
            std::memcpy(block.get(), data(), std::min(count, size_) * sizeof(uint32_t));
            heap_ = std::move(block);
            size_ = count;
        }
        void clear() { assign(nullptr, 0); }

    private:
        void take(Words& other) noexcept
        {
            size_ = other.size_;
            heap_ = std::move(other.heap_);
            if (!heap_ && size_)
                std::memcpy(inline_, other.inline_, size_ * sizeof(uint32_t));
            other.size_ = 0;
        }

        std::size_t size_ = 0;
        uint32_t inline_[kInline] = {};
        std::unique_ptr<uint32_t[]> heap_;  // only for more than kInline words
    };

    // The fields a read checks first lead, the words next to them.
    const void* owner = nullptr;  // the console object that resolved them
    std::uintptr_t data = 0;      // its mark of the model data they were resolved in
    Words words;
    // What the console learned of the address while reading it, kept for the
    // next read and checked by the console before it is relied on; the
    // reader's own (a read changes it), empty until the first read.
    mutable std::shared_ptr<void> learned;
    bool empty() const { return words.empty(); }
};

// A private copy of the raw bytes of the console's current memory, taken to
// tell later whether anything at all changed since: the console object that
// took it is the only one that can compare with it. Empty holds nothing.
struct MemoryImage {
    const void* owner = nullptr;  // the console object that took it
    std::shared_ptr<void> bytes;  // in that console's own form
    bool empty() const { return !bytes; }
};

// One row of the console's plug-in type table.
struct PluginTypeInfo {
    std::string name;
    int inputs = 0;
    int outputs = 0;
    int instances = 0;
    int slotSize = 0;  // Coral rack slots the plug-in occupies
};

class Kx40Console {
public:
    virtual ~Kx40Console() = default;

    // ---- platform and readiness ----------------------------------------------------
    // True while the console's GUI-side platform interface exists. The model
    // sends no request and waits for nothing when this is false.
    virtual bool hasPlatform() const = 0;
    // Returns once the console is fully up (model data collection built, GUI
    // platform interface built, scene list ready). The model treats anything
    // but Ok as "this console cannot be used" and refuses to work.
    //
    // The waits here end on the console's own answer or on a failure it
    // reports, however long the console takes: a slow machine makes them
    // slower, never failed. Only a console that stalls (does nothing at all
    // for the kernel's stall limit, minutes) ends a wait early: Stalled, with
    // a text that names the step.
    virtual ConsoleResult waitUntilReady() = 0;
    // Returns once the device-control task runs.
    virtual ConsoleResult waitForDeviceControl() = 0;

    // ---- finished flags ------------------------------------------------------------
    // Clears (false) or sets the flag(s) of a kind. Recall clears both the
    // recall- and load-finished flags (a load also ends a recall wait).
    // NoPlatform without a platform interface.
    virtual ConsoleResult setFinished(WaitProcessing kind, bool value) = 0;
    // Waits until the flag of the kind is set (Recall: recall- or load-finished),
    // then clears it; Stalled, with the flag left as it is, when the console
    // stalls first. For Save the result is the console's reply: Failed when
    // the console answered the save with a failure. For Load, Failed when the
    // console knows the load failed. The wait must not busy-spin; it is woken
    // by the flag's change.
    virtual ConsoleResult waitFinished(WaitProcessing kind) = 0;

    // ---- show files ----------------------------------------------------------------
    // Sends a load request of the whole file folder/name and returns without
    // waiting (the end is the Load flag). Refused (nothing sent) when the folder
    // or name does not fit the request or the device-control task is missing.
    virtual ConsoleResult loadFile(const std::string& folderUtf8, const std::string& nameUtf8) = 0;
    // Sends a save request of the whole console memory as folder/name and
    // returns without waiting (the end is the Save flag, whose wait carries the
    // console's reply). The model passes a temporary name in the target folder
    // and renames it into place itself after a successful reply; the console
    // writes exactly that name and nothing else in the folder.
    virtual ConsoleResult saveFile(const std::string& folderUtf8, const std::string& nameUtf8) = 0;
    // Reads the show file at the path as the console's loader would, without
    // loading or changing anything.
    virtual ShowFileReport checkShowFile(const std::string& pathUtf8) = 0;
    // Why the console's last show-file load failed, naming the block and the
    // check; empty when the console knows no reason.
    virtual std::string lastLoadProblem() = 0;
    // The complete console state that partial files are loaded on top of
    // ("initialLoadData.KX40ALL"), resolved against the program's own data, not
    // the current folder. An empty path when it is not installed.
    virtual std::filesystem::path initialLoadDataFile() const = 0;

    // ---- parameter memory by address text -------------------------------------------
    // The stored (unscaled) value at the address ("/Mixing/InputChannel:3/..."),
    // components after the parameter node ignored. NotFound with out left empty
    // when the address does not resolve; a read never invents a value.
    virtual ConsoleResult getValue(const std::string& address, OVariant& out) = 0;
    // Resolves the address as getValue would and fills ids with where it leads;
    // NotFound with ids left empty when it does not resolve to a value,
    // Refused for an address whose place can change between reads (a card's).
    virtual ConsoleResult findValueIds(const std::string& address, ValueIds& ids) = 0;
    // The value getValue would give for the address the ids were resolved
    // from. Refused, with out left empty, for empty ids or ids of another
    // console or of model data since rebuilt; NotFound when the ids name no
    // value any more. Never the value of another address.
    virtual ConsoleResult getValueByIds(const ValueIds& ids, OVariant& out) = 0;
    // Writes through the console's parameter memory, so the link plug-ins follow
    // the change. NotFound for an address that does not resolve, Failed when the
    // memory refused the value; nothing is written then.
    virtual ConsoleResult setValue(const std::string& address, const OVariant& value) = 0;
    // The write setValue makes for the address the ids were resolved from
    // (findValueIds), with every effect of it, without resolving the text
    // again. Refused, with nothing written, for empty ids or ids of another
    // console or of model data since rebuilt; NotFound when the ids name no
    // value any more; Failed when the memory refused the value. Never a
    // write of another address.
    virtual ConsoleResult setValueByIds(const ValueIds& ids, const OVariant& value) = 0;
    // Range and default of the element at the address; NotFound as getValue.
    virtual ConsoleResult getMinValue(const std::string& address, OVariant& out) = 0;
    virtual ConsoleResult getMaxValue(const std::string& address, OVariant& out) = 0;
    virtual ConsoleResult getDefaultValue(const std::string& address, OVariant& out) = 0;

    // ---- scene list ------------------------------------------------------------------
    // The numbers (hundredths: "2.50" is 250) of every existing scene, the
    // initial scene "0.00" included, in the console's list order. The console
    // may hold more scenes than any fixed array: the vector holds them all.
    virtual ConsoleResult sceneNumbers(std::vector<uint32_t>& numbers) = 0;
    virtual bool sceneHasValidData(const std::string& sceneName) = 0;
    // Asks the console to recall the scene into the current memory and returns
    // at once; the end is the Recall flag. NotFound when the scene does not exist.
    virtual ConsoleResult recallScene(const std::string& sceneName) = 0;
    // Asks the console to store the current memory as scene number (hundredths)
    // with an empty title and comment; the end is the Store flag.
    virtual ConsoleResult storeScene(uint32_t number) = 0;
    // One scene-information value by key (3 protect, 4 title, 5 comment, 16 song
    // file path, 20..25 time-stamp parts). Text keys fill text (at most capacity
    // bytes, terminator excluded), number keys fill number. NotFound when the
    // scene or key does not exist; the outputs are then left empty / 0.
    virtual ConsoleResult getSceneInfo(int key, const std::string& sceneName, int32_t& number, std::string& text,
                                       std::size_t capacity) = 0;
    virtual ConsoleResult setSceneInfoNumber(int key, const std::string& sceneName, int32_t number) = 0;
    virtual ConsoleResult setSceneInfoText(int key, const std::string& sceneName, const std::string& text) = 0;
    // Several values of one scene at once: the console rewrites the scene's
    // file once for all of them, where each single write rewrites it whole.
    // A value refused on its own leaves the others written. failed receives
    // the positions (in writes) of every value that was not written, all of
    // them when the scene or its file could not be written; Ok only when
    // failed is empty.
    virtual ConsoleResult setSceneInfoValues(const std::string& sceneName, const std::vector<SceneInfoWrite>& writes,
                                             std::vector<std::size_t>& failed) = 0;

    // ---- libraries (library type = the console's library list number) ----------------
    virtual ConsoleResult libraryTitle(int libraryType, int item, std::string& title, std::size_t capacity) = 0;
    virtual ConsoleResult setLibraryTitle(int libraryType, int item, const std::string& title) = 0;
    virtual ConsoleResult libraryPresetType(int libraryType, int item, std::string& presetType) = 0;
    // hasData false with Ok when the item is absent or empty; NotFound when the
    // library itself does not exist.
    virtual ConsoleResult libraryItemHasData(int libraryType, int item, bool& hasData) = 0;

    // Recalls move one library item into the current memory (channel 0, rack 0
    // or the given Coral rack, slot 0) and are finished on return. Stores move
    // the current memory into an item and return at once; the end is the Store
    // flag. Each fails with a non-Ok result and then changes nothing.
    // eqKind: 0 input EQ, 1 output EQ; channelKind: "InputChannel", "Mix", "Matrix", "Stereo".
    virtual ConsoleResult recallEQ(int eqKind, int item, const std::string& channelKind,
                                   const std::string& presetType) = 0;
    virtual ConsoleResult storeEQ(int eqKind, int item, const std::string& channelKind, const std::string& title,
                                  const std::string& typeText) = 0;
    virtual ConsoleResult recallPEQonGEQ(int item, const std::string& presetType) = 0;
    virtual ConsoleResult storePEQonGEQ(int item, const std::string& title, const std::string& typeText) = 0;
    virtual ConsoleResult recallDynamics(int item, const std::string& channelKind, bool deEsser,
                                         const std::string& presetType) = 0;
    virtual ConsoleResult storeDynamics(int item, const std::string& channelKind, bool deEsser,
                                        const std::string& title, const std::string& typeText) = 0;
    virtual ConsoleResult recallGEQ(int item, const std::string& presetType) = 0;
    virtual ConsoleResult storeGEQ(int item, const std::string& title, const std::string& typeText,
                                   int nonZeroBands) = 0;
    // chKind: 6 input channel, 7 output channel.
    virtual ConsoleResult recallChannel(int chKind, int item, const std::string& channelKind) = 0;
    virtual ConsoleResult storeChannel(int chKind, int item, const std::string& channelKind,
                                       const std::string& title) = 0;
    virtual ConsoleResult recallEffect(int libraryType, int item, int coralRack) = 0;
    virtual ConsoleResult storeEffect(int libraryType, int item, int coralRack, const std::string& title) = 0;

    // ---- plug-in types -----------------------------------------------------------------
    // The row of the console's plug-in type table named exactly name, or none.
    virtual std::optional<PluginTypeInfo> pluginType(const std::string& name) const = 0;

    // ---- conversion writes -------------------------------------------------------------
    // Between open and close the console's link plug-ins hold still for refreshes
    // the console would make on its own, so a conversion's many writes land as
    // written; close lets them catch up once. Opens nest; close without open is
    // harmless. The model keeps the scope open around each converted scene or
    // library entry and always closes what it opened (also on an error).
    virtual void openConversionWrites() = 0;
    virtual ConsoleResult closeConversionWrites() = 0;

    // ---- memory image ------------------------------------------------------------------
    // Copies the raw data bytes of every current-memory root a library entry
    // or the model can read or write (mixing, processing, Coral racks, scene
    // information), each under its memory's read lock. Not Ok (image left
    // empty) when a root cannot be reached.
    virtual ConsoleResult keepMemoryImage(MemoryImage& image) = 0;
    // Ok with same true when every byte of those roots equals the image (the
    // same roots, the same sizes); same false on any difference. Not Ok (same
    // false) when the image is empty, another console's, or a root cannot be
    // reached.
    virtual ConsoleResult compareMemoryImage(const MemoryImage& image, bool& same) = 0;

    // ---- reset -------------------------------------------------------------------------
    // Puts the console's request state back to a known start for a new model
    // object: every finished flag cleared, no conversion-writes scope left open.
    // The memory is not touched (the model loads the initial data itself).
    // Ok when the console is usable afterwards.
    virtual ConsoleResult reset() = 0;
};

} // namespace Kx40
