#include "Losses.h"

#include <cctype>
#include <set>
#include <string>

namespace engine {

namespace {

bool upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "kEQ1Freq" reads "EQ1 Freq": the naming k goes, and a word starts where a
// capital follows a small letter or a digit, or ends a run of capitals.
std::string componentWords(const std::string& part) {
    std::string name = part;
    if (name.size() > 1 && name[0] == 'k' && upper(name[1]))
        name.erase(0, 1);
    std::string words;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && upper(c)) {
            const char before = name[i - 1];
            const bool afterWord = lower(before) || digit(before);
            const bool endsCapitals = upper(before) && i + 1 < name.size() && lower(name[i + 1]);
            if (afterWord || endsCapitals)
                words += ' ';
        }
        words += c;
    }
    return words;
}

std::string joinWithAnd(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

// "1-4, 9, 12": numbers counted from 1, runs joined.
std::string numberList(const std::set<int>& indexes) {
    std::string text;
    for (auto it = indexes.begin(); it != indexes.end();) {
        const int first = *it;
        int last = first;
        while (++it != indexes.end() && *it == last + 1)
            last = *it;
        if (!text.empty())
            text += ", ";
        text += std::to_string(first + 1);
        if (last != first)
            text += (last == first + 1 ? ", " : "-") + std::to_string(last + 1);
    }
    return text;
}

}  // namespace

std::string plainWords(const std::string& label) {
    // Components part at '/', names joined in one component at '_'.
    std::string words;
    std::size_t start = 0;
    while (start <= label.size()) {
        std::size_t end = label.find_first_of("/_", start);
        if (end == std::string::npos)
            end = label.size();
        if (end > start) {
            if (!words.empty())
                words += start > 0 && label[start - 1] == '_' ? " " : " / ";
            words += componentWords(label.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

std::string memoryWords(int category) {
    switch (category) {
    case 16: return "scene";
    case 49: return "INPUT EQ library";
    case 50: return "GATE library";
    case 51: return "COMP library";
    case 52: return "EFFECT library";
    case 53: return "INPUT CH library";
    case 54: return "GEQ library";
    case 55: return "INPUT PATCH library";
    case 56: return "OUTPUT PATCH library";
    case 59: return "HEAD AMP library";
    case 60: return "OUTPUT EQ library";
    case 61: return "OUTPUT CH library";
    case 62: return "DYNAMICS library";
    case 63: return "8BAND PEQ library";
    case 80: return "setup memory";
    case 81: return "current memory";
    default: break;
    }
    if (category >= 128 && category <= 140)
        return "Coral rack library " + std::to_string(category);
    if (category >= 144 && category <= 173)
        return "effect type library " + std::to_string(category);
    return "memory of category " + std::to_string(category);
}

std::string recordWords(int category, int libraryIndex) {
    const bool currentCopy = libraryIndex == -2;
    switch (category) {
    case 16: return currentCopy ? "The current scene" : "Scene " + std::to_string(libraryIndex);
    case 80: return "The setup memory";
    case 81: return "The current memory";
    default: break;
    }
    const std::string memory = memoryWords(category);
    if (currentCopy)
        return "The current copy of the " + memory;
    std::string text = memory + " entry " + std::to_string(libraryIndex);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string quotedTitle(const std::string& title) {
    std::size_t end = title.find('\0');
    if (end == std::string::npos)
        end = title.size();
    while (end > 0 && title[end - 1] == ' ')
        --end;
    if (end == 0)
        return {};
    return " \"" + title.substr(0, end) + "\"";
}

std::string sceneList(const std::set<int>& scenes, bool hundredths) {
    const auto shown = [hundredths](int scene) {
        if (!hundredths || scene < 0)
            return std::to_string(scene);
        const std::string part = std::to_string(scene % 100);
        return std::to_string(scene / 100) + (part.size() < 2 ? ".0" : ".") + part;
    };
    // Whole scenes of a show numbered in hundredths follow each other a
    // hundred apart.
    const auto next = [hundredths](int scene) { return hundredths && scene % 100 == 0 ? scene + 100 : scene + 1; };
    std::vector<std::string> runs;
    for (auto it = scenes.begin(); it != scenes.end();) {
        const int first = *it;
        int last = first;
        while (++it != scenes.end() && *it == next(last))
            last = *it;
        runs.push_back(last == first ? shown(first) : shown(first) + "-" + shown(last));
    }
    std::string text = scenes.size() == 1 ? "scene " : "scenes ";
    for (std::size_t i = 0; i < runs.size(); ++i)
        text += (i > 0 ? ", " : "") + runs[i];
    return text;
}

void RefusedValues::add(const Place& place, const std::string& sourceLabel, const std::string& targetLabel) {
    const auto key = std::make_pair(sourceLabel, targetLabel);
    auto found = index_.find(key);
    if (found == index_.end()) {
        found = index_.emplace(key, groups_.size()).first;
        groups_.push_back({sourceLabel, targetLabel});
    }
    Group& group = groups_[found->second];
    ++group.count;
    switch (place.kind) {
    case Place::Kind::Setup: group.setup = true; break;
    case Place::Kind::Scene: group.scenes.insert(place.number); break;
    case Place::Kind::Current: group.current = true; break;
    case Place::Kind::LibraryEntry:
        if (group.lastEntry != place.number) {
            group.lastEntry = place.number;
            ++group.entries;
        }
        break;
    }
}

void RefusedValues::addKept(const TargetKeepsOwn& kept, int targetIndex) {
    const std::string key = kept.what;
    auto found = keptIndex_.find(key);
    if (found == keptIndex_.end()) {
        found = keptIndex_.emplace(key, kept_.size()).first;
        kept_.push_back({kept, {}});
    }
    kept_[found->second].indexes.insert(targetIndex);
}

std::vector<LeftOut> RefusedValues::items(const std::string& targetModel) const {
    std::vector<LeftOut> items;
    for (const Group& g : groups_) {
        std::vector<std::string> where;
        if (g.setup)
            where.push_back("the setup memory");
        if (!g.scenes.empty())
            where.push_back(sceneList(g.scenes, hundredths_));
        if (g.entries > 0)
            where.push_back(std::to_string(g.entries) + (g.entries == 1 ? " library entry" : " library entries"));
        if (g.current)
            where.push_back("the current memory");
        std::string text = plainWords(g.target);
        if (g.source != g.target)
            text += " (from " + plainWords(g.source) + ")";
        text += ": " + std::to_string(g.count) + (g.count == 1 ? " value" : " values") + " refused by the " +
                targetModel + " model, in " + joinWithAnd(where);
        items.push_back({LeftOut::Kind::Values, text});
    }
    // "KX40 has no gate in a mix's dynamics: mixes 1-3, 7 keep the KX40
    // default": once a run, however many scenes met it, with the channels
    // as the console numbers them.
    for (const Kept& k : kept_) {
        const std::size_t n = k.indexes.size();
        const std::string kept = k.words.instead ? k.words.instead : "the " + targetModel + " default";
        items.push_back({LeftOut::Kind::Other, targetModel + " has no " + k.words.what + ": " +
                                                   (n == 1 ? k.words.one : k.words.many) + " " +
                                                   numberList(k.indexes) + (n == 1 ? " keeps " : " keep ") + kept});
    }
    return items;
}

}  // namespace engine
