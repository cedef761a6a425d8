#include "JN8S.h"

#include <new>

#include "JN8SModel.h"

IMixer* JN8S::create() { return new (std::nothrow) jn8s::JN8SModel(jn8s::JN8SFamily()); }
