#pragma once

#include <algorithm>
#include <string>
#include <vector>

// One thing a conversion did not carry over, named in plain words: what it
// was (a scene or library entry with its number and title, a record of a
// file, the values of one parameter) and why.
struct LeftOut {
    enum class Kind {
        Scene,         // a scene of the requested range
        LibraryEntry,  // an entry of a library
        Record,        // a record of the source file, or one the target file lacks
        Values,        // values of one parameter that the target refused
        Other,         // anything else a model or the engine could not carry
    };
    Kind kind = Kind::Other;
    std::string text;

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

// What the last conversion could not carry over, for the user to be told.
struct ConversionSummary {
    // Converted values a target model refused to take.
    int refusedValues = 0;
    // Records a model could not read or write.
    int refusedRecords = 0;
    // Everything left out, one item per scene, library entry, record or
    // parameter, in the order met. Texts are Latin-1.
    std::vector<LeftOut> leftOut;
    // The run stopped at a cancel check: the target being converted, and any
    // after it, were not written. A cancel that came too late to stop the
    // run leaves this false, and the written file must be reported as such.
    bool cancelled = false;

    bool complete() const { return refusedValues == 0 && refusedRecords == 0 && leftOut.empty(); }

    int count(LeftOut::Kind kind) const {
        return static_cast<int>(
            std::count_if(leftOut.begin(), leftOut.end(), [kind](const LeftOut& l) { return l.kind == kind; }));
    }

    std::vector<std::string> leftOutTexts() const {
        std::vector<std::string> texts;
        texts.reserve(leftOut.size());
        for (const LeftOut& l : leftOut)
            texts.push_back(l.text);
        return texts;
    }
};
