// The three numberings of the KX40 libraries (the engine's library index and
// category id, the console's library list number) and the effect types that
// name the console's effect library lists.
#pragma once

#include <vector>

namespace kx40 {

// -1 for an index or category without a counterpart.
int LibraryIndexToPlainCategory(int libraryIndex);
int LibraryIndexToLibraryType(int libraryIndex);
int CategoryToLibraryType(int category);

// Library indexes the engine converts, in the order it walks them.
const std::vector<int>& LibrariesToConvert();

// The library type of the first effect type row with that name (-1 for none
// or a null name), and the name of the first row with that type (null).
int EffectTypeOf(const char* name);
const char* EffectNameOf(int libraryType);

// The rack-plug-in categories keep their entry in Coral rack 12, every other
// effect category in rack 0.
bool IsCoralRackLibraryCategory(int category);

}  // namespace kx40
