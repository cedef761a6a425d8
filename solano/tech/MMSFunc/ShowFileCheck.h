// A show file read the way the console's loader reads it, without loading
// anything: whether it can be loaded at all, what a load would silently not
// carry over, and which of its scenes could not be recalled.
//
// The loader extracts every item file and the console then lists what the
// file's scene list and library list name: a file no list names, a name
// whose file is missing, a block the loader passes over, a file stored
// twice (the first is taken) or a damaged copy of a memory (the other copy
// is read) would otherwise be lost without a word. A show without a
// readable setup or current memory cannot be loaded as one.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace MMSFUNC {

struct ShowFileCheck {
    enum class Verdict {
        Sound,         // the loader can load it (losses may still be named)
        NotAShow,      // no block container, or a container of another kind
        Damaged,       // a show file the loader would refuse
        LaterVersion,  // written by a later software version
        Unreadable,    // the file cannot be opened
        EarlierVersion,  // written in an earlier format this software does not read
    };
    Verdict verdict = Verdict::Sound;
    // What was wrong, naming the block and the check; empty when Sound.
    std::string problem;
    // A whole show ("Info/Category" "All"); a part of one brings only some
    // items, and its lists are merged into the console's, so only the file's
    // blocks are compared for it.
    bool whole = true;
    // What a load would not carry over, one sentence each.
    std::vector<std::string> losses;
    // Scenes the scene list names ("N.NN", the initial scene "0.00" too)
    // whose file is missing or damaged, with the reason.
    std::map<std::string, std::string> unreadableScenes;
    // Library entries the library list names whose file is missing or
    // damaged, by kind and entry number (from 1), with the reason; each is
    // named among the losses too.
    std::map<uint32_t, std::map<uint32_t, std::string>> unreadableEntries;
};

// The items' contents are checked on worker threads, one per core (workers
// 0) or as many as given; the answer does not depend on their number.
ShowFileCheck checkShowFile(const std::string& path, unsigned workers = 0);

} // namespace MMSFUNC
