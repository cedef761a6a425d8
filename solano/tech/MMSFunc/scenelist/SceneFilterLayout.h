// Whether a focus filter stored in a scene file fits the console's layout.
#pragma once

#include <cstdint>

namespace MMSFUNC {

class FieldCollection;

// True when the stored filter bytes of the scene field fieldIndex fit the
// layout of the console's field: a filter made from that field is as long,
// and each of its roots is found in the stored bytes with the same records.
// The layout filter is worked out once per field layout and kept while the
// field's roots, their layouts and its export size stay the same.
bool storedFilterFitsLayout(FieldCollection* collection, uint32_t fieldIndex, const uint8_t* bytes, uint32_t size);

// Forgets every kept layout filter (for tests).
void forgetLayoutFilters();

} // namespace MMSFUNC
