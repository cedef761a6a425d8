// The fixture the link tests share: one KX40 console, values put by field,
// path and indices (a put the console refuses is a failure) and read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Kx40Console.h"
#include "MmsResult.h"

namespace linktest {

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() = default;
    explicit ConsoleTest(Kx40Console::Options options) : console(options) {}

    void set(const std::string& field, const char* path, Indices at, int32_t value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set(field, path, at, value))) << path;
    }
    void setText(const std::string& field, const char* path, Indices at, const char* value)
    {
        ASSERT_FALSE(MMS::isFailure(console.set(field, path, at, OVariant(value, 32)))) << path;
    }
    int32_t get(const std::string& field, const char* path, Indices at) { return console.get(field, path, at); }

    Kx40Console console;
};

} // namespace linktest
