#pragma once

#include <optional>
#include <string>

#include <QString>

namespace engine {

// A file that one model's own decoder takes as its file.
struct OtherModelFile {
    std::string modelId;  // "JN8S"
    std::string type;     // the file type the program lists for it: "JN8"
};

// The model other than `except` whose decoder takes the file at the path as
// its own, where exactly one does; nothing where none does, more than one
// does, or the file cannot be read. Only the models' own checks decide: a
// file is never named by a guess.
std::optional<OtherModelFile> otherModelFile(const QString& path, const std::string& except);

}  // namespace engine
