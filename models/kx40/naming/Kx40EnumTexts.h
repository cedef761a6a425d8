// The console holds many KX40 parameters as texts of a value list ("GATE",
// "Kick") where the other models and the converters use numbers. These
// lookups map between the two; several texts can share a number and several
// numbers a text, so the order of a list's rows decides.
#pragma once

#include <string>

namespace kx40 {

// The text of the first row of the parameter's list that holds the value;
// null for a value no row holds or a parameter without a list.
const char* valueToEnumText(const std::string& name, int value);

// The value of the first row whose text equals the text; 0 for a text no row
// holds or a parameter without a list.
int enumTextToValue(const std::string& name, const std::string& text);

// The parameter that takes the same text after a write of this one; null for
// a parameter without one.
const char* linkedParameterName(const std::string& name);

// The number of the value list a parameter uses, -1 for none.
int enumListOf(const std::string& name);

// As enumTextToValue, for the list numbered as enumListOf gives it (a reader
// that keeps the number skips the search by name); 0 for a list number of
// no list.
int enumTextToValueInList(int list, const char* text);

}  // namespace kx40
