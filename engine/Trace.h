#pragma once

#include <QLoggingCategory>

class IMixer;
class IModelTrace;

// The conversion trace: every converted position, every refused value and
// every label a model does not know, in the engine's fixed formats, and the
// lines the model libraries' own software writes. Both categories are off
// unless the program turns them on ("mixport.*" logging rules); while they
// are off no trace line is even formatted.
namespace engine {

// The engine's own lines ("mixport.engine").
const QLoggingCategory& engineTrace();
// Lines of the model libraries' own software ("mixport.model").
const QLoggingCategory& modelTrace();

// While the model trace is on, a model that writes lines of its own hands
// them to it for as long as this object lives; it must go before the model.
class ModelTraceAttachment {
public:
    explicit ModelTraceAttachment(IMixer* model);
    ~ModelTraceAttachment();
    ModelTraceAttachment(const ModelTraceAttachment&) = delete;
    ModelTraceAttachment& operator=(const ModelTraceAttachment&) = delete;

private:
    IModelTrace* traced_ = nullptr;
};

}  // namespace engine
