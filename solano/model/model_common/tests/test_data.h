// The fixtures of the console tests in data/, read whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string testData(const char* name)
{
    std::ifstream in(std::string(MODEL_COMMON_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
