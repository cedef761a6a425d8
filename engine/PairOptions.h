#pragma once

#include <string>
#include <vector>

#include "ConverterExport.h"

// The options each conversion offers. A pair of model families (source,
// target) has a fixed set of options; each option has the value it takes
// until the user sets it. The window shows exactly these as its option boxes,
// and the engine gives a request that lacks one of them this value, so a
// request made anywhere converts as the window's would.

// One option of a pair: its key (an OptionKeys text) and its value until set.
struct PairOption {
    const char* key;
    int defaultValue;
};

// The model family of a file type ("KX3" -> "KX3B", "JN8" -> "JN8S",
// "D5A" -> "DV5", "TQF" -> "TQ", the five KX40 types -> "KX40"), as the
// models name themselves; empty for a type that names no model.
CONVERTER_EXPORT std::string modelIdForType(const std::string& type);

// The options of a conversion between two model families, by model id;
// empty for a pair that has none.
CONVERTER_EXPORT std::vector<PairOption> pairOptions(const std::string& sourceId, const std::string& targetId);

// True when the text is the key of an option of some pair.
CONVERTER_EXPORT bool isOptionKey(const std::string& key);
