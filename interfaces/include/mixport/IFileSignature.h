#pragma once

#include "mixport/InterfaceExport.h"

// A decoder whose Start opens any file of its container kind can tell
// besides whether the file it opened carries its model's own signature (the
// name its root was written under). A decoder that implements this beside
// IDataDecoder is asked with dynamic_cast before a file is named as its
// model's; a decoder without it checks its signature in Start.
class MIXPORT_INTERFACE IFileSignature {
public:
    virtual ~IFileSignature() = default;
    // After a Start that took the file: whether the file names this model.
    virtual bool StartedOnOwnSignature() const = 0;
};
