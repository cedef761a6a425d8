#pragma once

#include <string>

#include "mixport/InterfaceExport.h"

// Receives the progress of a conversion. Called on the converting thread.
class MIXPORT_INTERFACE IStatusReporter {
public:
    virtual ~IStatusReporter() = default;
    // Whole percent done, 0 to 100; only reported when it grows.
    virtual void progress(int percent) = 0;
    // A status text for the user, in Latin-1.
    virtual void status(std::string text) = 0;
};
