#include "Trace.h"

#include <cstring>

#include "mixport/IMixer.h"
#include "mixport/IModelTrace.h"

namespace engine {

// QtFatalMsg as the lowest level enabled: debug, warning and critical lines
// are all off until a logging rule turns them on.
Q_LOGGING_CATEGORY(engineTraceCategory, "mixport.engine", QtFatalMsg)
Q_LOGGING_CATEGORY(modelTraceCategory, "mixport.model", QtFatalMsg)

const QLoggingCategory& engineTrace() { return engineTraceCategory(); }
const QLoggingCategory& modelTrace() { return modelTraceCategory(); }

namespace {

void modelLine(void*, const char* line) {
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    qCDebug(modelTraceCategory, "%.*s", static_cast<int>(length), line);
}

}  // namespace

ModelTraceAttachment::ModelTraceAttachment(IMixer* model) {
    if (!model || !modelTraceCategory().isDebugEnabled())
        return;
    traced_ = dynamic_cast<IModelTrace*>(model);
    if (traced_)
        traced_->SetTraceSink(&modelLine, nullptr);
}

ModelTraceAttachment::~ModelTraceAttachment() {
    if (traced_)
        traced_->SetTraceSink(nullptr, nullptr);
}

}  // namespace engine
