// The library store and recall engine of the console application: one
// function per library kind that stores a part of the console's current
// state into a numbered library item, recalls an item into the console, or
// only checks whether that is allowed. Each turns its arguments into the
// placeholder values of the kind's paths ("#Ch", "#BankNo", ...) and the
// texts that describe the item, and hands them to the kind's library list.
//
// An item value of 0 or more is an ordinary item ("%d"); bit 31 set names
// the copy buffer, bit 27 or bit 20 the alternate copy buffer (-1 has all
// three: stores and recalls take it as the alternate buffer, the readers and
// the recall check as the copy buffer).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "olib_OVariant.h"

namespace MMSFUNC {
class LibraryParamCopyPasteImplForNimbus;
}

namespace UI {

// Results beyond 0 and 0x80000000.
inline constexpr uint32_t kLibraryCopyEmpty = 0x80000001u;
inline constexpr uint32_t kLibraryTooSmall = 0x80000005u;     // the buffer cannot hold the text
inline constexpr uint32_t kLibraryItemMissing = 0x80000006u;  // no such item
// A recall check that finds the item made for another channel kind, or of
// a preset type the target does not take. (The console answered 1, which a
// caller testing for failure would take as allowed.)
inline constexpr uint32_t kLibraryKindMismatch = 0x80000011u;
// A channel recall that is allowed and switches phantom power on.
inline constexpr uint32_t kLibraryRecallWithPhantomPower = 2;

using PlaceholderTexts = std::map<std::string, std::string>;
using PlaceholderValues = std::map<std::string, OVariant>;

// --- per kind -------------------------------------------------------------------
uint32_t store_EQ(int32_t list, int32_t selector, int32_t item, const char* title, const char* sourceKind,
                  int32_t channel, int32_t bank, const char* presetType, bool check);
uint32_t recall_EQ(int32_t list, int32_t selector, int32_t item, const char* targetKind, int32_t channel,
                   int32_t bank, const char* presetType, bool check, uint8_t opt1, uint8_t opt2);
uint32_t store_PEQonGEQ(int32_t selector, int32_t item, const char* title, int32_t rack, int32_t side,
                        const char* presetType, bool check);
uint32_t recall_PEQonGEQ(int32_t selector, int32_t item, int32_t rack, int32_t side, const char* presetType,
                         bool check, uint8_t opt1, uint8_t opt2);
uint32_t recall_MonitorEQ(int32_t selector, int32_t item, const char* targetKind, int32_t bank,
                          const char* presetType, bool check, uint8_t opt1, uint8_t opt2);
uint32_t store_DYNAMICS(int32_t selector, int32_t item, const char* title, const char* sourceKind, int32_t channel,
                        int32_t dynamics, int32_t bank, const char* presetType, bool check);
uint32_t recall_DYNAMICS(int32_t selector, int32_t item, const char* targetKind, int32_t channel, int32_t dynamics,
                         int32_t bank, const char* presetType, bool check, uint8_t opt1, uint8_t opt2);
uint32_t store_GEQ(int32_t selector, int32_t item, const char* title, int32_t rack, int32_t side,
                   const char* geqType, int32_t option, bool check);
uint32_t recall_GEQ(int32_t selector, int32_t item, int32_t rack, int32_t side, const char* rackGeqType, bool check,
                    uint8_t opt1, uint8_t opt2);
uint32_t store_Ch(int32_t list, int32_t selector, int32_t item, const char* title, const char* sourceKind,
                  int32_t channel, int32_t channelFormat, bool phantomPower, bool patch, bool relation, bool check);
uint32_t recall_Ch(int32_t list, int32_t selector, int32_t item, const char* targetKind, int32_t channel,
                   int32_t channelFormat, bool patch, bool relation, bool check, uint8_t opt1, uint8_t opt2);
uint32_t recall_UserDefine(int32_t selector, int32_t item, bool check, uint8_t opt1, uint8_t opt2);
uint32_t store_Effect(int32_t list, int32_t selector, int32_t item, const char* title, int32_t rack, int32_t slot,
                      int32_t side, bool check);
uint32_t recall_Effect(int32_t list, int32_t selector, int32_t item, int32_t rack, int32_t slot, int32_t side,
                       bool check, uint8_t opt1, uint8_t opt2);

// --- item information -------------------------------------------------------------
// A text longer than the buffer: kLibraryTooSmall, the buffer empty and the
// length out the size the text needs (terminator included).
uint32_t getLibraryTitle(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length);
// A missing item: kLibraryItemMissing, nothing written.
uint32_t setLibraryTitle(int32_t list, int32_t item, const char* title);
uint32_t isLibraryItemProtected(int32_t list, int32_t item, uint8_t* isProtected);
uint32_t getLibraryPresetType(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length);
uint32_t getLibraryPresetOption(int32_t list, int32_t item, char* buffer, uint32_t capacity, uint32_t* length);
uint32_t libraryItemHasData(int32_t list, int32_t item, uint8_t* hasData);
uint32_t recallLibraryDefaultItem(int32_t list, const PlaceholderValues& map, bool flag, uint8_t option);

// --- copy buffers ------------------------------------------------------------------
uint32_t libraryCopy(int32_t list, const char* sourceKind, const PlaceholderValues& map, const char* presetType,
                     const char* presetOption);
uint32_t libraryPaste(int32_t list, int32_t item, const char* targetKind, const PlaceholderValues& map,
                      const char* presetType);
uint32_t libraryCopyAlt(int32_t list, const char* sourceKind, const PlaceholderValues& map, const char* presetType,
                        const char* presetOption);
uint32_t libraryPasteAlt(int32_t list, const char* targetKind, const PlaceholderValues& map, const char* presetType);
uint32_t libraryGetCopyInfo(int32_t* list, std::string* sourceKind, std::string* presetType,
                            std::string* presetOption);
bool isLibraryCopyEmpty();

// The process's two copy buffers and what the first remembers.
class UILibraryCopyPasteImpl {
public:
    static UILibraryCopyPasteImpl& instance();
    ~UILibraryCopyPasteImpl();
    MMSFUNC::LibraryParamCopyPasteImplForNimbus* buffer() { return buffer_.get(); }
    MMSFUNC::LibraryParamCopyPasteImplForNimbus* alternate() { return alternate_.get(); }
    int32_t copiedList = -1;
    std::string sourceKind, presetType, presetOption;
    // Forgets every copy (tests).
    void reset();

private:
    UILibraryCopyPasteImpl();
    std::unique_ptr<MMSFUNC::LibraryParamCopyPasteImplForNimbus> buffer_, alternate_;
};

// The decimal text of a number, as the placeholders and item numbers take it.
std::string toDecimalText(int32_t value);

// Device control carries a library recall out on its own task: a caller
// that reads what the recall wrote waits until no list has a recall in
// flight. 0, or 0x80000000 when one is still in flight after timeoutMs.
uint32_t waitForLibraryRecalls(uint32_t timeoutMs);

} // namespace UI
