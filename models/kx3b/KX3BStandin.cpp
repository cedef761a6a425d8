#include "KX3B.h"

#include "utilities/Exceptions.h"

// The KX3B model is not built yet: asking for it is a clear error instead of
// a missing library.
IMixer* KX3B::create() { throw new ConverterException("KX3B model is not available yet"); }
