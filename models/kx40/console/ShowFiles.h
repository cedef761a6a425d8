// Show files in and out of the console through its device control: the
// road of the model's LoadData and SaveData.
#pragma once

#include <filesystem>
#include <string>

#include "Kx40Console.h"

namespace Kx40Host {

// Loads a show file. Every kind but "KX40ALL" (the suffix in any letter
// case) completes the console's initial load data, which is loaded first;
// after the load the rack allocation's recall safe is off. Each wait ends
// with the console's answer (or its stall); a file the console refuses
// leaves an error.
Kx40::ConsoleResult loadShowFile(Kx40::Kx40Console& console, const std::filesystem::path& file);

// Saves the console's memory as folder/name. The console writes a new name
// beside the target; only after its successful reply does that file take
// the target's place, so a failed or unanswered save leaves an existing
// target as it was.
Kx40::ConsoleResult saveShowFile(Kx40::Kx40Console& console, const std::filesystem::path& folder,
                                 const std::string& name);

// The name a save is written under before it takes the target's place: in
// the same folder, with the target's suffix (the console tells file kinds
// by it), and not the name of anything there yet.
std::string temporarySaveName(const std::filesystem::path& folder, const std::string& name);

} // namespace Kx40Host
