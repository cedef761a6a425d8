#include "LibraryFunctions.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

#include "CacheManager.h"
#include "UIResults.h"
#include "FieldCollection.h"
#include "LibraryKind.h"
#include "contents/LibraryContents.h"
#include "contents/copyfilter/ChannelCopyGranularityFilter.h"
#include "scene_lists.h"
#include "snapshot_api.h"

namespace UI {

namespace {

constexpr const char* kInvalid = "INVALID";
constexpr const char* kInputChannel = "InputChannel";
constexpr uint32_t kFlagged = 0x88100000u;
constexpr uint32_t kAlternate = 0x08100000u;

bool isFlagged(int32_t item)
{
    return (uint32_t(item) & kFlagged) != 0;
}

bool isAlternate(int32_t item)
{
    return (uint32_t(item) & kAlternate) != 0;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The list a number and selector name: the number itself (selector 0) or
// the preset list of a library kind (selector 1).
bool resolveList(int32_t list, int32_t selector, int32_t* out)
{
    if (selector == 0) {
        *out = list;
        return true;
    }
    if (selector != 1 || list < 0)
        return false;
    const MMSFUNC::LibraryKindInfo* info = MMSFUNC::getLibraryKindInfo(uint32_t(list));
    if (!info || info->presetKind < 0)
        return false;
    *out = info->presetKind;
    return true;
}

MMSFUNC::ILibraryList* listOf(int32_t list)
{
    return snapshot_getLibraryList(list < 0 ? 0xFFFFFFFFu : uint32_t(list));
}

PlaceholderValues toValues(const PlaceholderTexts& texts)
{
    PlaceholderValues values;
    for (const auto& [key, text] : texts)
        values[key] = OVariant(text.c_str(), unsigned(text.size()));
    return values;
}

bool findItem(int32_t list, const std::string& number, MMSFUNC::ListItemHandle* handle)
{
    MMSFUNC::ILibraryList* l = listOf(list);
    return l && !failedResult(l->findItem(handle, number.c_str())) && handle->index >= 0;
}

// An item's information text; *found false when the item or value is absent.
uint32_t readInfo(int32_t list, int32_t item, const char* key, std::string* text, bool* found)
{
    *found = false;
    text->clear();
    MMSFUNC::ListItemHandle handle;
    if (!findItem(list, toDecimalText(item), &handle))
        return kLibraryItemMissing;
    OVariant value;
    uint32_t result = 0;
    const uint32_t r = listOf(list)->getItemInfo(handle, key, nullptr, 0, &value, &result);
    if (failedResult(r))
        return r;
    *found = true;
    if (value.getType() == OVariant::TYPE_STRING && value.getString())
        *text = value.getString();
    return r;
}

uint32_t copyOut(const std::string& text, char* buffer, uint32_t capacity, uint32_t* length, bool lengthWithEnd)
{
    if (text.size() >= capacity) {
        if (length)
            *length = uint32_t(text.size() + 1);
        return kLibraryTooSmall;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (length && lengthWithEnd)
        *length = uint32_t(text.size() + 1);
    return 0;
}

uint32_t getInfoText(int32_t list, int32_t item, const char* key, char* buffer, uint32_t capacity, uint32_t* length,
                     bool option)
{
    if (!buffer)
        return kFailed;
    if (capacity > 0)
        buffer[0] = '\0';
    if (length)
        *length = 0;
    std::string text;
    bool found = false;
    const uint32_t r = readInfo(list, item, key, &text, &found);
    if (!found)
        return option ? (failedResult(r) ? r : kFailed) : 0;
    const uint32_t copied = copyOut(text, buffer, capacity, length, option);
    if (failedResult(copied))
        return copied;
    return option ? r : 0;
}

class MutexHooks : public MMSFUNC::ILibraryLockHooks {
public:
    explicit MutexHooks(MMSFUNC::RecursiveMutex* mutex) : mutex_(mutex) {}
    uint32_t begin() override { return mutex_->lock(); }
    uint32_t end() override { return mutex_->unlock(); }

private:
    MMSFUNC::RecursiveMutex* mutex_;
};

// What the snapshot registry holds for the copy buffers: the field
// collection, the alternate isolate (told before a paste) and the
// device-control task's mutex.
struct CopyContext {
    MMSFUNC::FieldCollection* fields = static_cast<MMSFUNC::FieldCollection*>(snapshot_getFieldCollection());
    MMSFUNC::ILibraryPasteNotifier* notifier =
        static_cast<MMSFUNC::ILibraryPasteNotifier*>(snapshot_getAltIsolateImpl());
    MMSFUNC::RecursiveMutex* mutex = static_cast<MMSFUNC::RecursiveMutex*>(snapshot_getMutex());
};

// --- the store and recall roads ----------------------------------------------------

uint32_t storeCheck(int32_t list, int32_t selector, int32_t item)
{
    if (selector == 1)
        return kFailed;
    if (isFlagged(item))
        return 0;
    if (selector != 0 || list == -1)
        return kFailed;
    uint8_t isProtected = 0;
    const uint32_t r = isLibraryItemProtected(list, item, &isProtected);
    return failedResult(r) || isProtected ? kFailed : 0;
}

uint32_t libraryStore(int32_t list, int32_t selector, int32_t item, const char* title, const char* sourceKind,
                      const PlaceholderTexts& texts, const std::string& presetType, const char* presetOption)
{
    // Preset lists are read-only.
    if (selector == 1)
        return kFailed;
    const PlaceholderValues values = toValues(texts);
    int32_t resolved = -1;
    if (!isFlagged(item)) {
        if (!resolveList(list, selector, &resolved))
            return kFailed;
        const uint32_t r = listOf(resolved)->store(toDecimalText(item).c_str(), sourceKind, 0, title, 0, &values,
                                                   presetType.c_str(), presetOption, 0, 0, 0, 0);
        return failedResult(r) ? kFailed : r;
    }
    if (!resolveList(list, selector, &resolved))
        resolved = -1;
    const uint32_t r = isAlternate(item)
                           ? libraryCopyAlt(resolved, sourceKind, values, presetType.c_str(), presetOption)
                           : libraryCopy(resolved, sourceKind, values, presetType.c_str(), presetOption);
    return failedResult(r) ? kFailed : r;
}

uint32_t libraryRecall(int32_t list, int32_t selector, int32_t item, const char* targetKind,
                       const PlaceholderTexts& texts, const std::string& text, uint8_t opt1, uint8_t opt2)
{
    const PlaceholderValues values = toValues(texts);
    int32_t resolved = -1;
    if (!isFlagged(item)) {
        if (!resolveList(list, selector, &resolved))
            return kFailed;
        MMSFUNC::ListItemHandle handle;
        if (!findItem(resolved, toDecimalText(item), &handle))
            return kFailed;
        MMSFUNC::LibraryRecallRecord record;
        record.first = opt1 != 0 && opt2 == 0;
        record.second = opt2;
        const uint32_t r = listOf(resolved)->recall(handle, targetKind, 0, 0, &values, text.c_str(), 0, 0, &record,
                                                    nullptr);
        return failedResult(r) ? kFailed : r;
    }
    if (!resolveList(list, selector, &resolved))
        resolved = -1;
    uint32_t r = isAlternate(item) ? libraryPasteAlt(resolved, targetKind, values, text.c_str())
                                   : libraryPaste(resolved, item, targetKind, values, text.c_str());
    if (failedResult(r) && isLibraryCopyEmpty())
        r = kLibraryCopyEmpty;
    return r;
}

// The preset type or option of an item: its information, or what the copy
// buffer remembers for a flagged item value.
uint32_t itemText(int32_t list, int32_t selector, int32_t item, const char* key, std::string* text)
{
    text->clear();
    if (isFlagged(item)) {
        int32_t copied = -1;
        std::string kind, type, option;
        const uint32_t r = libraryGetCopyInfo(&copied, &kind, &type, &option);
        if (failedResult(r))
            return r;
        *text = std::strcmp(key, "Info/PresetType") == 0 ? type : option;
        return 0;
    }
    int32_t resolved = -1;
    if (!resolveList(list, selector, &resolved))
        return 0;
    bool found = false;
    const uint32_t r = readInfo(resolved, item, key, text, &found);
    return found || r == kLibraryItemMissing ? 0 : r;
}

uint32_t checkLibraryRecallSource(int32_t list, int32_t selector, int32_t item, const char* targetKind)
{
    int32_t resolved = -1;
    if (!resolveList(list, selector, &resolved) || resolved == -1)
        return kFailed;
    if (item < 0) {
        int32_t copied = -1;
        std::string kind, type, option;
        const uint32_t r = libraryGetCopyInfo(&copied, &kind, &type, &option);
        if (failedResult(r))
            return r;
        if (copied == -1)
            return kLibraryCopyEmpty;
        if (copied != resolved)
            return kFailed;
        const std::string target = targetKind ? targetKind : "";
        if (kind == target)
            return 0;
        return kind == kInputChannel || target == kInputChannel ? kFailed : 0;
    }
    uint8_t hasData = 0;
    libraryItemHasData(resolved, item, &hasData);
    return hasData ? 0 : kFailed;
}

// A check whose rule wants one of the bracketed kinds in the preset type.
uint32_t presetTypeCheck(int32_t list, int32_t selector, int32_t item, const char* targetKind,
                         std::initializer_list<const char*> accepted)
{
    uint32_t r = checkLibraryRecallSource(list, selector, item, targetKind);
    if (failedResult(r))
        return r;
    std::string type;
    r = itemText(list, selector, item, "Info/PresetType", &type);
    if (failedResult(r))
        return r;
    for (const char* a : accepted)
        if (contains(type, a))
            return 0;
    return kLibraryKindMismatch;
}

bool parseDecimalInt(const std::string& text, int32_t* value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

std::string withKind(const char* presetType, const char* kind)
{
    return std::string(presetType ? presetType : "") + " [" + (kind ? kind : "") + "]";
}

// Theatre mode keeps the input channels' EQ in the setup memory.
std::string inputFieldName()
{
    return isTheatreMode() ? "Setup" : "Mixing";
}

PlaceholderTexts eqPlaceholders(int32_t list, int32_t item, const char* kind, int32_t channel, int32_t bank)
{
    PlaceholderTexts t{{"#Ch", toDecimalText(channel)},
                       {"#AllBand", list == 0 ? "4" : "8"},
                       {"#BankNo", toDecimalText(bank)},
                       {"#_BankNoForOn", isFlagged(item) ? toDecimalText(bank) : kInvalid}};
    if (kind && std::strcmp(kind, kInputChannel) == 0)
        t["#FieldName"] = inputFieldName();
    return t;
}

PlaceholderTexts peqOnGeqPlaceholders(int32_t rack, int32_t side)
{
    return {{"#Ch", "0"},
            {"#RackNo", toDecimalText(rack)},
            {"#ABNo", toDecimalText(side)},
            {"#AllNotch", "4"},
            {"#AllBand", "8"}};
}

PlaceholderTexts dynamicsPlaceholders(int32_t item, const char* kind, int32_t channel, int32_t dynamics, int32_t bank)
{
    const bool input = kind && std::strcmp(kind, kInputChannel) == 0;
    return {{"#Ch", toDecimalText(channel)},
            {"#DynNo", toDecimalText(dynamics)},
            {"#BankNo", toDecimalText(bank)},
            {"#_BankNoForOn", isFlagged(item) ? toDecimalText(bank) : kInvalid},
            {"#_BankNoForType", isAlternate(item) ? kInvalid : toDecimalText(bank)},
            {"#FieldName", input && isTheatreMode() ? "Setup" : "Mixing"}};
}

PlaceholderTexts geqPlaceholders(int32_t rack, int32_t side)
{
    return {{"#Ch", "0"}, {"#RackNo", toDecimalText(rack)}, {"#ABNo", toDecimalText(side)}, {"#AllBand", "31"}};
}

PlaceholderTexts channelPlaceholders(int32_t list, int32_t channel, bool patch, bool relation)
{
    PlaceholderTexts t{{"#Ch", toDecimalText(channel)},
                       {"#AllEQBank", "2"},
                       {"#AllEQBand", list == 6 ? "4" : "8"},
                       {"#AllDynNum", list == 6 ? "2" : "1"},
                       {"#AllDynBank", "2"},
                       {"#AllInsert", "2"},
                       {"#AllMix", "72"},
                       {"#AllMatrix", "36"},
                       {"#AllStereo", "4"},
                       {"#AllDCA", "24"},
                       {"#AllMuteGroup", "12"},
                       {"#AllSurround", "2"},
                       {"#AllInPatchBank", "2"},
                       {"#_ChForPatch", patch ? toDecimalText(channel) : kInvalid},
                       {"#_ChForRelation", relation ? toDecimalText(channel) : kInvalid},
                       {"#_ChForMask", kInvalid}};
    if (list == 6)
        t["#_WithHAForInputCH"] = "";
    return t;
}

std::string channelPresetType(int32_t channelFormat, const char* kind)
{
    return withKind(channelFormat == 1 || channelFormat == 128 ? "STEREO" : "MONO", kind);
}

PlaceholderTexts userSetupPlaceholders()
{
    return {{"#Ch", "0"},           {"#AllUdefBanks", "4"},     {"#AllUdefKeys", "12"},   {"#AllUdefKnobs", "4"},
            {"#AllAssignableEncoders", "5"}, {"#AllCourse", "3"}, {"#AllCustomFader", "2"}, {"#AllCustomBank", "6"},
            {"#AllCustomStrip", "12"}, {"#AllBank", "4"},       {"#AllBookmarkData", "60"}, {"#AllPair", "2"}};
}

PlaceholderTexts effectPlaceholders(int32_t rack, int32_t slot, int32_t side)
{
    return {{"#Ch", "0"},
            {"#RackNo", toDecimalText(rack)},
            {"#SlotNo", toDecimalText(slot)},
            {"#LR", toDecimalText(side)},
            {"#AllParam", "64"}};
}

} // namespace

std::string toDecimalText(int32_t value)
{
    return std::to_string(value);
}

// --- EQ ------------------------------------------------------------------------

uint32_t store_EQ(int32_t list, int32_t selector, int32_t item, const char* title, const char* sourceKind,
                  int32_t channel, int32_t bank, const char* presetType, bool check)
{
    if ((list != 0 && list != 1) || !sourceKind || !presetType)
        return kFailed;
    if (check)
        return storeCheck(list, selector, item);
    return libraryStore(list, selector, item, title, sourceKind, eqPlaceholders(list, item, sourceKind, channel, bank),
                        withKind(presetType, sourceKind), nullptr);
}

uint32_t recall_EQ(int32_t list, int32_t selector, int32_t item, const char* targetKind, int32_t channel,
                   int32_t bank, const char* presetType, bool check, uint8_t opt1, uint8_t opt2)
{
    if ((list != 0 && list != 1) || !targetKind || !presetType)
        return kFailed;
    if (check) {
        if (list == 1)
            return presetTypeCheck(list, selector, item, targetKind, {"[Mix]", "[Matrix]", "[Stereo]"});
        return checkLibraryRecallSource(list, selector, item, targetKind);
    }
    return libraryRecall(list, selector, item, targetKind, eqPlaceholders(list, item, targetKind, channel, bank),
                         withKind(presetType, targetKind), opt1, opt2);
}

uint32_t store_PEQonGEQ(int32_t selector, int32_t item, const char* title, int32_t rack, int32_t side,
                        const char* presetType, bool check)
{
    if (!presetType)
        return kFailed;
    if (check)
        return storeCheck(1, selector, item);
    return libraryStore(1, selector, item, title, "PEQ on GEQ", peqOnGeqPlaceholders(rack, side),
                        std::string(presetType) + " [8BandPEQ]", nullptr);
}

uint32_t recall_PEQonGEQ(int32_t selector, int32_t item, int32_t rack, int32_t side, const char* presetType,
                         bool check, uint8_t opt1, uint8_t opt2)
{
    if (!presetType)
        return kFailed;
    if (check)
        return presetTypeCheck(1, selector, item, "PEQ on GEQ", {"[8BandPEQ]"});
    return libraryRecall(1, selector, item, "PEQ on GEQ", peqOnGeqPlaceholders(rack, side),
                         std::string(presetType) + " [8BandPEQ]", opt1, opt2);
}

uint32_t recall_MonitorEQ(int32_t selector, int32_t item, const char* targetKind, int32_t bank,
                          const char* presetType, bool check, uint8_t opt1, uint8_t opt2)
{
    if (!targetKind || !presetType)
        return kFailed;
    if (check)
        return presetTypeCheck(1, selector, item, targetKind, {"[Monitor]", "[Cue]"});
    const PlaceholderTexts texts{{"#Ch", "0"},
                                 {"#BankNo", toDecimalText(bank)},
                                 {"#AllBand", "8"},
                                 {"#_BankNoForOn", isFlagged(item) ? toDecimalText(bank) : kInvalid}};
    return libraryRecall(1, selector, item, targetKind, texts, withKind(presetType, targetKind), opt1, opt2);
}

// --- dynamics and GEQ -------------------------------------------------------------------

uint32_t store_DYNAMICS(int32_t selector, int32_t item, const char* title, const char* sourceKind, int32_t channel,
                        int32_t dynamics, int32_t bank, const char* presetType, bool check)
{
    if (!sourceKind || !presetType)
        return kFailed;
    if (check)
        return storeCheck(2, selector, item);
    return libraryStore(2, selector, item, title, sourceKind,
                        dynamicsPlaceholders(item, sourceKind, channel, dynamics, bank), presetType, nullptr);
}

uint32_t recall_DYNAMICS(int32_t selector, int32_t item, const char* targetKind, int32_t channel, int32_t dynamics,
                         int32_t bank, const char* presetType, bool check, uint8_t opt1, uint8_t opt2)
{
    if (!targetKind || !presetType)
        return kFailed;
    if (check)
        return checkLibraryRecallSource(2, selector, item, targetKind);
    std::string text = presetType;
    if (!isAlternate(item)) {
        // The item's own preset type names the dynamics type to recall.
        const uint32_t r = itemText(2, selector, item, "Info/PresetType", &text);
        if (failedResult(r))
            return kFailed;
    }
    return libraryRecall(2, selector, item, targetKind, dynamicsPlaceholders(item, targetKind, channel, dynamics, bank),
                         text, opt1, opt2);
}

uint32_t store_GEQ(int32_t selector, int32_t item, const char* title, int32_t rack, int32_t side,
                   const char* geqType, int32_t option, bool check)
{
    if (!geqType)
        return kFailed;
    if (check)
        return storeCheck(3, selector, item);
    const std::string optionText = toDecimalText(option);
    return libraryStore(3, selector, item, title, "", geqPlaceholders(rack, side), geqType, optionText.c_str());
}

uint32_t recall_GEQ(int32_t selector, int32_t item, int32_t rack, int32_t side, const char* rackGeqType, bool check,
                    uint8_t opt1, uint8_t opt2)
{
    if (check) {
        uint32_t r = checkLibraryRecallSource(3, selector, item, "");
        if (failedResult(r))
            return r;
        std::string type;
        r = itemText(3, selector, item, "Info/PresetType", &type);
        if (failedResult(r))
            return r;
        const std::string rackType = rackGeqType ? rackGeqType : "";
        if (rackGeqType && type == rackType)
            return 0;
        if (contains(rackType, "31BandGEQ") && contains(type, "Vario15GEQ"))
            return 0;
        if (contains(type, "31BandGEQ") && contains(rackType, "Vario15GEQ")) {
            // A 31-band item fits a 15-band rack when it uses at most 15 bands.
            std::string option;
            int32_t bands = -1;
            if (!failedResult(itemText(3, selector, item, "Info/PresetOption", &option)) &&
                parseDecimalInt(option, &bands) && bands <= 15)
                return 0;
        }
        return kFailed;
    }
    return libraryRecall(3, selector, item, "", geqPlaceholders(rack, side), rackGeqType ? rackGeqType : "", opt1,
                         opt2);
}

// --- channels, user setup, effects -------------------------------------------------------

uint32_t store_Ch(int32_t list, int32_t selector, int32_t item, const char* title, const char* sourceKind,
                  int32_t channel, int32_t channelFormat, bool phantomPower, bool patch, bool relation, bool check)
{
    if ((list != 6 && list != 7) || !sourceKind)
        return kFailed;
    if (check)
        return storeCheck(list, selector, item);
    return libraryStore(list, selector, item, title, sourceKind, channelPlaceholders(list, channel, patch, relation),
                        channelPresetType(channelFormat, sourceKind), phantomPower && list == 6 ? "+48V" : "");
}

uint32_t recall_Ch(int32_t list, int32_t selector, int32_t item, const char* targetKind, int32_t channel,
                   int32_t channelFormat, bool patch, bool relation, bool check, uint8_t opt1, uint8_t opt2)
{
    if ((list != 6 && list != 7) || !targetKind)
        return kFailed;
    if (check) {
        uint32_t r = checkLibraryRecallSource(list, selector, item, targetKind);
        if (failedResult(r))
            return r;
        std::string type;
        r = itemText(list, selector, item, "Info/PresetType", &type);
        if (failedResult(r))
            return r;
        // "MONO [InputChannel]" -> "InputChannel"
        const size_t open = type.find('[');
        std::string kind = open == std::string::npos ? type : type.substr(open + 1);
        kind.erase(std::remove(kind.begin(), kind.end(), ']'), kind.end());
        if (kind != targetKind)
            return kLibraryKindMismatch;
        std::string option;
        r = itemText(list, selector, item, "Info/PresetOption", &option);
        if (failedResult(r))
            return r;
        return option == "+48V" ? kLibraryRecallWithPhantomPower : 0;
    }
    return libraryRecall(list, selector, item, targetKind, channelPlaceholders(list, channel, patch, relation),
                         channelPresetType(channelFormat, targetKind), opt1, opt2);
}

uint32_t recall_UserDefine(int32_t selector, int32_t item, bool check, uint8_t opt1, uint8_t opt2)
{
    if (check)
        return checkLibraryRecallSource(25, selector, item, "");
    return libraryRecall(25, selector, item, "", userSetupPlaceholders(), "", opt1, opt2);
}

uint32_t store_Effect(int32_t list, int32_t selector, int32_t item, const char* title, int32_t rack, int32_t slot,
                      int32_t side, bool check)
{
    if (check)
        return storeCheck(list, selector, item);
    return libraryStore(list, selector, item, title, "", effectPlaceholders(rack, slot, side), "", nullptr);
}

uint32_t recall_Effect(int32_t list, int32_t selector, int32_t item, int32_t rack, int32_t slot, int32_t side,
                       bool check, uint8_t opt1, uint8_t opt2)
{
    if (check)
        return checkLibraryRecallSource(list, selector, item, "");
    if (isAlternate(item)) {
        // The alternate value of an effect names its preset list's "Default".
        const MMSFUNC::LibraryKindInfo* info = list >= 0 ? MMSFUNC::getLibraryKindInfo(uint32_t(list)) : nullptr;
        if (!info || info->presetKind < 0)
            return kFailed;
        const uint32_t r =
            recallLibraryDefaultItem(info->presetKind, toValues(effectPlaceholders(rack, slot, side)), true, opt1);
        return failedResult(r) ? kFailed : r;
    }
    return libraryRecall(list, selector, item, "", effectPlaceholders(rack, slot, side), "", opt1, opt2);
}

// --- item information -----------------------------------------------------------------

uint32_t getLibraryTitle(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length)
{
    return getInfoText(list, item, "Info/Title", buffer, capacity, length, false);
}

uint32_t getLibraryPresetType(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length)
{
    return getInfoText(list, item, "Info/PresetType", buffer, capacity, length, false);
}

uint32_t getLibraryPresetOption(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length)
{
    return getInfoText(list, item, "Info/PresetOption", buffer, capacity, length, true);
}

uint32_t setLibraryTitle(int32_t list, int32_t item, const char* title)
{
    if (!title)
        return kFailed;
    MMSFUNC::ListItemHandle handle;
    if (!findItem(list, toDecimalText(item), &handle))
        return kLibraryItemMissing;
    MMSFUNC::ILibraryList* l = listOf(list);
    if (failedResult(l->loadItem(handle)))
        return kFailed;
    // The list is held from the load to the write: the write ends the edit
    // also when the title was refused, and the refusal is the answer.
    const uint32_t r = l->setItemInfo(handle, "Info/Title", nullptr, 0, OVariant(title, unsigned(std::strlen(title))), 0);
    const uint32_t written = l->writeItem(handle);
    return failedResult(r) ? r : written;
}

uint32_t isLibraryItemProtected(int32_t list, int32_t item, uint8_t* isProtected)
{
    if (!isProtected)
        return kFailed;
    *isProtected = 0;
    MMSFUNC::ListItemHandle handle;
    if (!findItem(list, toDecimalText(item), &handle))
        return 0;
    OVariant value;
    uint32_t result = 0;
    const uint32_t r = listOf(list)->getItemInfo(handle, "Info/Protect", nullptr, 0, &value, &result);
    if (failedResult(r))
        return r;
    *isProtected = value.isValid() && value.getInteger() != 0;
    return 0;
}

uint32_t libraryItemHasData(int32_t list, int32_t item, uint8_t* hasData)
{
    if (!hasData)
        return kFailed;
    *hasData = 0;
    MMSFUNC::ListItemHandle handle;
    if (!findItem(list, toDecimalText(item), &handle))
        return 0;
    std::string name;
    *hasData = !failedResult(listOf(list)->getItemFileName(handle, &name)) && !name.empty();
    return 0;
}

uint32_t recallLibraryDefaultItem(int32_t list, const PlaceholderValues& map, bool, uint8_t option)
{
    MMSFUNC::ListItemHandle handle;
    if (!findItem(list, "Default", &handle))
        return kFailed;
    MMSFUNC::LibraryRecallRecord record;
    record.first = option != 0;
    return listOf(list)->recall(handle, nullptr, 0, 0, &map, nullptr, 0, 0, &record, nullptr);
}

// --- copy buffers ------------------------------------------------------------------------

UILibraryCopyPasteImpl::UILibraryCopyPasteImpl()
    : buffer_(std::make_unique<MMSFUNC::LibraryParamCopyPasteImplForNimbus>()),
      alternate_(std::make_unique<MMSFUNC::LibraryParamCopyPasteImplForNimbus>())
{
}

UILibraryCopyPasteImpl::~UILibraryCopyPasteImpl() = default;

UILibraryCopyPasteImpl& UILibraryCopyPasteImpl::instance()
{
    static UILibraryCopyPasteImpl impl;
    return impl;
}

void UILibraryCopyPasteImpl::reset()
{
    buffer_ = std::make_unique<MMSFUNC::LibraryParamCopyPasteImplForNimbus>();
    alternate_ = std::make_unique<MMSFUNC::LibraryParamCopyPasteImplForNimbus>();
    copiedList = -1;
    sourceKind.clear();
    presetType.clear();
    presetOption.clear();
}

uint32_t libraryCopy(int32_t list, const char* sourceKind, const PlaceholderValues& map, const char* presetType,
                     const char* presetOption)
{
    UILibraryCopyPasteImpl& impl = UILibraryCopyPasteImpl::instance();
    const CopyContext c;
    if (!impl.buffer() || !c.fields || !c.notifier || !c.mutex || list < 0)
        return kFailed;
    MutexHooks hooks(c.mutex);
    impl.buffer()->initialize(c.fields, c.notifier, nullptr, &hooks);
    const uint32_t r = impl.buffer()->copy(uint32_t(list), sourceKind ? sourceKind : "", presetType ? presetType : "",
                                           map, presetOption, false);
    if (!failedResult(r)) {
        impl.copiedList = list;
        impl.sourceKind = sourceKind ? sourceKind : "";
        impl.presetType = presetType ? presetType : "";
        impl.presetOption = presetOption ? presetOption : "";
    }
    return r;
}

uint32_t libraryPaste(int32_t list, int32_t item, const char* targetKind, const PlaceholderValues& map,
                      const char* presetType)
{
    UILibraryCopyPasteImpl& impl = UILibraryCopyPasteImpl::instance();
    const CopyContext c;
    if (!impl.buffer() || !c.fields || !c.notifier || !c.mutex || list < 0)
        return kFailed;
    // A paste onto a channel carries the groups of the channel copy
    // granularity setting the item value's low 16 bits name; a paste onto
    // anything else (a DCA, a rack) has no such groups and carries all.
    const std::string kind = targetKind ? targetKind : "";
    const bool channel = kind == kInputChannel || kind == "Mix" || kind == "Matrix" || kind == "Stereo";
    MMSFUNC::ChannelCopyGranularityFilter granularity(c.fields, kind.c_str(), uint32_t(item) & 0xFFFFu);
    MutexHooks hooks(c.mutex);
    impl.buffer()->initialize(c.fields, c.notifier, nullptr, &hooks, channel ? &granularity : nullptr);
    const uint32_t r = impl.buffer()->paste(uint32_t(list), targetKind ? targetKind : "",
                                            presetType ? presetType : "", map, false);
    // The buffer only borrows the filter.
    impl.buffer()->initialize(c.fields, c.notifier, nullptr, &hooks, nullptr);
    return r;
}

uint32_t libraryCopyAlt(int32_t list, const char* sourceKind, const PlaceholderValues& map, const char* presetType,
                        const char* presetOption)
{
    UILibraryCopyPasteImpl& impl = UILibraryCopyPasteImpl::instance();
    const CopyContext c;
    if (!impl.alternate() || !c.fields || !c.mutex || list < 0)
        return kFailed;
    MutexHooks hooks(c.mutex);
    impl.alternate()->initialize(c.fields, nullptr, nullptr, &hooks);
    return impl.alternate()->copy(uint32_t(list), sourceKind ? sourceKind : "", presetType ? presetType : "", map,
                                  presetOption, true);
}

uint32_t libraryPasteAlt(int32_t list, const char* targetKind, const PlaceholderValues& map, const char* presetType)
{
    UILibraryCopyPasteImpl& impl = UILibraryCopyPasteImpl::instance();
    const CopyContext c;
    if (!impl.alternate() || !c.fields || !c.mutex || list < 0)
        return kFailed;
    MutexHooks hooks(c.mutex);
    impl.alternate()->initialize(c.fields, nullptr, nullptr, &hooks);
    return impl.alternate()->paste(uint32_t(list), targetKind ? targetKind : "", presetType ? presetType : "", map,
                                   true);
}

uint32_t libraryGetCopyInfo(int32_t* list, std::string* sourceKind, std::string* presetType,
                            std::string* presetOption)
{
    UILibraryCopyPasteImpl& impl = UILibraryCopyPasteImpl::instance();
    if (!impl.buffer() || !list || !sourceKind || !presetType || !presetOption)
        return kFailed;
    *list = impl.copiedList;
    *sourceKind = impl.sourceKind;
    *presetType = impl.presetType;
    *presetOption = impl.presetOption;
    return 0;
}

bool isLibraryCopyEmpty()
{
    int32_t list = -1;
    std::string a, b, c;
    return failedResult(libraryGetCopyInfo(&list, &a, &b, &c)) || list == -1;
}

uint32_t waitForLibraryRecalls(uint32_t timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool inFlight = false;
        for (uint32_t kind = 0; kind <= 90 && !inFlight; ++kind)
            if (MMSFUNC::ILibraryList* list = snapshot_getLibraryList(kind))
                inFlight = list->hasRecallInFlight();
        if (!inFlight)
            return 0;
        if (std::chrono::steady_clock::now() >= until)
            return kFailed;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace UI
