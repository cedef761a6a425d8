#include "KX3B.h"

#include "KX3BModel.h"

IMixer* KX3B::create() { return new kx3b::KX3BModel(); }
