#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ShowShape.h"
#include "utilities/Exceptions.h"

namespace testing_support {

// A full show of the model of a file type ("KX3", "JN8", "D5A", "TQF"),
// written by the model's own encoder: every scene the model has (300 at
// most), each with values of its own, a title and a comment, and every user
// entry of every library that takes part in a conversion, stored in turn
// with each layout the library keeps, each with a title. A shape keeps it
// smaller.
std::vector<uint8_t> FullShow(const std::string& type, ShowShape shape = {});

// Models throw on a value or entry they do not take; a show keeps what they
// take. Runs f and says whether the model took it.
template <class F>
bool Try(F&& f) {
    try {
        f();
        return true;
    } catch (ConverterException* raw) {
        delete raw;
        return false;
    }
}

}  // namespace testing_support
