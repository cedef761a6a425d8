#include "TQ.h"

#include "utilities/Exceptions.h"

// The TQ model is not built yet: asking for it is a clear error instead of
// a missing library.
IMixer* TQ::create() { throw new ConverterException("TQ model is not available yet"); }
