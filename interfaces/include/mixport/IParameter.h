#pragma once

#include <string>

#include "mixport/InterfaceExport.h"

class IMixer;

// One parameter of a model, named by its label. Made by IMixer::CreateParameter
// (the caller owns it) or by a model's converter factory (the converter owns it).
class MIXPORT_INTERFACE IParameter {
public:
    virtual ~IParameter() = default;
    // First and last index (channel or instance).
    virtual int GetStart() = 0;
    virtual int GetEnd() = 0;
    // First sub-index; the engine reads a dependent parameter at this sub-index.
    virtual int SubIndexStart() = 0;
    // Last sub-index.
    virtual int SubIndexEnd() = 0;
    // The model's numeric id of the parameter.
    virtual int GetId() = 0;
    // The label.
    virtual const std::string& GetIdString() = 0;
    // The model the parameter belongs to.
    virtual IMixer* GetMixer() = 0;
    // The parameter belongs to an output channel.
    virtual bool IsOutputParameter() = 0;
    virtual bool IsStereoParameter() = 0;
    // Id of the model the parameter belongs to.
    virtual std::string GetMixerId() = 0;
};
