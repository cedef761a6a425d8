#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mixport/ConversionSummary.h"
#include "mixport/MixerTypes.h"

// Plain words for what a conversion leaves out, and the grouping of the
// values a target refuses.
namespace engine {

// A label in words: "kInputEQ/kEQ1Freq" reads "Input EQ / EQ1 Freq".
std::string plainWords(const std::string& label);
// The memory of a category: "INPUT EQ library", "scene", "setup memory", ...
std::string memoryWords(int category);
// ` "Verse"` for a title with text (trailing blanks dropped), empty otherwise.
std::string quotedTitle(const std::string& title);
// A record of a file by its category and library index: "Scene 4", "The
// current copy of the INPUT EQ library", "The setup memory", ...
std::string recordWords(int category, int libraryIndex);
// "scene 4" or "scenes 1-3, 7, 9"; with hundredths (the numbers of a KX40
// show, 100 for its scene 1.00) "scene 1.00" or "scenes 1.00-3.00, 4.50".
std::string sceneList(const std::set<int>& scenes, bool hundredths = false);

// The memory whose values are being converted.
struct Place {
    enum class Kind { Setup, Scene, LibraryEntry, Current };
    Kind kind = Kind::Setup;
    // The source scene, or a number that tells one library entry from the next.
    int number = 0;
};

// Values a target refused, one group per parameter (source and target label),
// with the memories they came from.
// Values the target kept its own for, one group per text of what it lacks.
class RefusedValues {
public:
    // Scenes of a source that numbers them in hundredths (a KX40) are named
    // as its user knows them: 100 is scene 1.00.
    void setSceneHundredths(bool on) { hundredths_ = on; }
    void add(const Place& place, const std::string& sourceLabel, const std::string& targetLabel);
    void addKept(const TargetKeepsOwn& kept, int targetIndex);
    // One item per parameter, in the order first refused, then one per kind
    // of value the target kept its own for.
    std::vector<LeftOut> items(const std::string& targetModel) const;
    bool empty() const { return groups_.empty() && kept_.empty(); }

private:
    struct Kept {
        TargetKeepsOwn words;
        std::set<int> indexes;
    };
    std::vector<Kept> kept_;
    std::map<std::string, std::size_t> keptIndex_;
    bool hundredths_ = false;
    struct Group {
        std::string source;
        std::string target;
        int count = 0;
        bool setup = false;
        bool current = false;
        std::set<int> scenes;
        int entries = 0;
        int lastEntry = -1;
    };
    std::vector<Group> groups_;
    std::map<std::pair<std::string, std::string>, std::size_t> index_;
};

}  // namespace engine
