#pragma once

// Every interface shared by the Mixport libraries.
#include "mixport/ConversionSummary.h"
#include "mixport/IConversionDescription.h"
#include "mixport/IConverter.h"
#include "mixport/IDataCodec.h"
#include "mixport/IMixer.h"
#include "mixport/IModelNotes.h"
#include "mixport/IModelTrace.h"
#include "mixport/IParameter.h"
#include "mixport/IParameterConverter.h"
#include "mixport/IStatusReporter.h"
#include "mixport/MixerTypes.h"
#include "mixport/OptionKeys.h"
