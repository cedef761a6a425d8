#include "utilities/ThreadStatus.h"

namespace {
thread_local IStatusReporter* t_reporter = nullptr;
}  // namespace

ThreadStatusScope::ThreadStatusScope(IStatusReporter* reporter) : before_(t_reporter) { t_reporter = reporter; }

ThreadStatusScope::~ThreadStatusScope() { t_reporter = before_; }

void ReportThreadStatus(const std::string& text) {
    if (t_reporter)
        t_reporter->status(text);
}
