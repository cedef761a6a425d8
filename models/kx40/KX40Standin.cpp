#include "KX40.h"

#include "utilities/Exceptions.h"

// The KX40 model is not built yet: asking for it is a clear error instead of
// a missing library.
IMixer* KX40::create() { throw new ConverterException("KX40 model is not available yet"); }
