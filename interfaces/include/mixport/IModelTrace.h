#pragma once

#include "mixport/InterfaceExport.h"

// A model library whose own software writes diagnostic lines (the console
// software a model carries) lets the engine hear them. In normal use no sink
// is attached and such lines go nowhere; the engine attaches one only while
// the user asked for a trace, and detaches it before it releases the model.
// A model implements this beside IMixer; the engine finds it with
// dynamic_cast.
class MIXPORT_INTERFACE IModelTrace {
public:
    // Called with one line at a time (terminated, usually ending in '\n').
    using Sink = void (*)(void* context, const char* line);

    virtual ~IModelTrace() = default;
    // Attaches the sink (null detaches) for every line the model's library
    // writes from now on.
    virtual void SetTraceSink(Sink sink, void* context) = 0;
};
