// The console software's base library in one include.
#pragma once

#include "olib_OFastLock.h"
#include "olib_OVariant.h"
#include "olib_heap.h"
#include "olib_log.h"
#include "olib_makeVersion.h"
#include "olib_md5.h"
#include "olib_ring.h"
#include "olib_string.h"
