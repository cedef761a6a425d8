// One KX40 console for a whole test program: booting the console costs more
// than most of the cases it serves, so the program boots it once and every
// case works on channels of its own and leaves the console as it found it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Kx40Console.h"
#include "LinkResult.h"
#include "MmsResult.h"

namespace linktest {

// The program's console (booted before the first test, gone after the last).
Kx40Console& sharedConsole();

class SharedConsoleTest : public ::testing::Test {
protected:
    Kx40Console& console = sharedConsole();

    void set(const std::string& field, const char* path, Indices at, int32_t value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set(field, path, at, value))) << path;
    }
    void setText(const std::string& field, const char* path, Indices at, const char* value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set(field, path, at, OVariant(value, uint32_t(std::strlen(value)) + 1))))
            << path;
    }
    int32_t get(const std::string& field, const char* path, Indices at) { return console.get(field, path, at); }
    std::string getText(const std::string& field, const char* path, Indices at)
    {
        return console.getText(field, path, at);
    }
};

} // namespace linktest
