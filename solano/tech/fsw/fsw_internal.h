// Helpers shared by the file and directory parts of the file layer.
#pragma once

#include <cstdint>
#include <string>

namespace fsw_detail {

// Checks a UTF-8 path and turns '\' into '/'; false for a null or invalid path.
bool toNativePath(const char* path, std::string& native);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char* text);

// True while a task of this process holds the file open.
bool isOpen(const std::string& nativePath);

}  // namespace fsw_detail
