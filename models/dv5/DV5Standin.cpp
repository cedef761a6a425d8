#include "DV5.h"

#include "utilities/Exceptions.h"

// The DV5 model is not built yet: asking for it is a clear error instead of
// a missing library.
IMixer* DV5::create() { throw new ConverterException("DV5 model is not available yet"); }
