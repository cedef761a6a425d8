#pragma once

#include <atomic>

#include "mixport/ConversionSummary.h"
#include "mixport/IConversionDescription.h"
#include "mixport/IStatusReporter.h"
#include "mixport/InterfaceExport.h"

// The conversion engine as the front end sees it.
class MIXPORT_INTERFACE IConverter {
public:
    virtual ~IConverter() = default;
    // Runs one request to the end, to cancellation or to an exception (thrown
    // as a pointer to a ConverterException made with new; the catcher owns it).
    // cancel is set from another thread; the engine polls it between steps.
    virtual void Convert(IConversionDescription* description, IStatusReporter* reporter,
                         std::atomic<bool>* cancel) = 0;
    // What the last Convert call could not carry over.
    virtual ConversionSummary Summary() const = 0;
};
