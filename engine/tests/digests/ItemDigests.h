// Item digests of converted files: one digest per item a file holds, so that
// two runs of a conversion can be compared item by item and a difference is
// named by the item it lies in.
//
// A KX40 show file is read with the console's own block container reader: one
// item for its top block, one for its information record and one per block of
// every file it carries (a scene or preset file inside it is opened in turn,
// each of its blocks an item; their compressed parts are compared
// uncompressed). What a save draws fresh each time is left out: the unique id
// of every top block and the information record's time stamp.
//
// A TQ file is read with the TQ model's own decoder: one item per record, by
// category and library index.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace item_digests {

struct Item {
    std::string name;    // unique within its file
    uint64_t bytes = 0;  // the item's length as compared
    std::string digest;  // the first 64 bits of their SHA-256, hexadecimal
};

// The items of the file, in the file's own order. False with error set for a
// file that cannot be read whole; the file kind follows its extension
// (".TQF", or one of the KX40 show-file kinds).
bool ItemsOf(const std::string& path, std::vector<Item>& items, std::string& error);
// The bytes of one item as they are compared, to look into a difference.
// False with error set when the file cannot be read or holds no such item.
bool BytesOf(const std::string& path, const std::string& item, std::vector<uint8_t>& bytes, std::string& error);

// A digest list as text: "FILE<TAB>ITEM<TAB>BYTES<TAB>DIGEST" lines; lines
// beginning with '#' are remarks.
using Listing = std::map<std::pair<std::string, std::string>, Item>;
std::string Format(const std::string& fileLabel, const std::vector<Item>& items);
// False with error set when a line does not have the four fields or an item
// occurs twice.
bool Parse(const std::string& text, Listing& listing, std::string& error);

// The differences of `actual` from `reference`, one text per line: items
// whose digest differs, items missing, items added. Only the files present in
// `actual` are compared.
std::vector<std::string> Compare(const Listing& reference, const Listing& actual);

// The export data of a parameter-memory record with the values of the named
// collections set to zero (a collection named by its path from the top,
// "Info/TimeStamp"). False when the data are not a sound export.
bool MaskCollections(std::vector<uint8_t>& exportData, const std::vector<std::string>& paths);

}  // namespace item_digests
