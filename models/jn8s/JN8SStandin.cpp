#include "JN8S.h"

#include "utilities/Exceptions.h"

// The JN8S model is not built yet: asking for it is a clear error instead of
// a missing library.
IMixer* JN8S::create() { throw new ConverterException("JN8S model is not available yet"); }
