#pragma once

#include <string>

#include "mixport/IStatusReporter.h"
#include "utilities/UtilitiesExport.h"

// A model that must wait before it can begin (the KX40 console serves one
// conversion of a process at a time) tells the user through the status of
// the conversion it belongs to. Models are made and driven on the thread
// that converts, so the program names that conversion's reporter for its
// thread while the conversion runs.
class UTILITIES_EXPORT ThreadStatusScope {
public:
    explicit ThreadStatusScope(IStatusReporter* reporter);
    ~ThreadStatusScope();
    ThreadStatusScope(const ThreadStatusScope&) = delete;
    ThreadStatusScope& operator=(const ThreadStatusScope&) = delete;

private:
    IStatusReporter* before_;
};

// Reports the text as the status of the conversion on this thread; nothing
// when none is named.
UTILITIES_EXPORT void ReportThreadStatus(const std::string& text);
