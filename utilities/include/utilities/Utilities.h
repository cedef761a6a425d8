#pragma once

// The converter framework the engine and the model libraries build on.
#include "mixport/IMixer.h"
#include "utilities/ConverterSteps.h"
#include "utilities/ConverterTrees.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/Exceptions.h"
#include "utilities/ParamConverterBase.h"
#include "utilities/Parameter.h"
#include "utilities/ParameterConverterFactory.h"
#include "utilities/ParameterIterator.h"
#include "utilities/ScaleSteps.h"
#include "utilities/TableSteps.h"
