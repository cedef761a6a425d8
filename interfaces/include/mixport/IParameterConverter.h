#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mixport/IConversionDescription.h"
#include "mixport/IParameter.h"
#include "mixport/InterfaceExport.h"
#include "mixport/MixerTypes.h"

class IMixer;

// Walks the positions of one side of a parameter conversion. The engine owns
// the iterators it receives and deletes them through this interface.
class MIXPORT_INTERFACE IConverterIterator {
public:
    virtual ~IConverterIterator() = default;
    // Asked after Next: the iterator has just moved to a new index.
    virtual bool IsNewIndex() = 0;
    // Moves on to the first position of the next index.
    virtual ParameterPosition NextIndex() = 0;
    virtual ParameterPosition First() = 0;
    virtual ParameterPosition Next() = 0;
    // The current position exists.
    virtual bool IsValid() = 0;
};

// Converts one parameter of a source model into one of a target model. The
// engine owns every converter it receives and deletes it through the virtual
// destructor; the converter owns its parameters.
class MIXPORT_INTERFACE IParameterConverter {
public:
    // Printed in the conversion trace.
    virtual std::string Name() = 0;
    virtual ~IParameterConverter() = default;
    // False: this position is not converted.
    virtual bool CanConvert(const int& value, const std::vector<int>& dependentValues) = 0;
    virtual int Convert(const int& value, const std::vector<int>& dependentValues, ConversionContext& context) = 0;
    virtual int GetStart() = 0;
    virtual int GetEnd() = 0;
    virtual int SubIndexStart() = 0;
    virtual int SubIndexEnd() = 0;
    virtual IParameter* GetSourceParameter() = 0;
    virtual IParameter* GetTargetParameter() = 0;
    // Parameters whose values Convert needs, each of the source or the target
    // model; their values arrive in this order.
    virtual const std::vector<IParameter*>& GetDependentParameters() = 0;
    // New iterators over source and target positions, owned by the caller.
    virtual IConverterIterator* GetSourceIterator(IConversionDescription* description) = 0;
    virtual IConverterIterator* GetTargetIterator(IConversionDescription* description) = 0;
    virtual void Destroy() = 0;
};

// A model's converters towards one other model; made by
// IMixer::initParameterConverterFactory and owned by the model.
class MIXPORT_INTERFACE IParameterConverterFactory {
public:
    virtual ~IParameterConverterFactory() = default;
    virtual bool CanConvertParameter(const std::string& label, IConversionDescription* description) = 0;
    // The target label for a source label, or none.
    virtual std::optional<std::string> LookupParameterMapping(const std::string& label, bool libraryMode) = 0;
    // True when it replaced targetLabel (options select it).
    virtual bool RemapDestParam(const std::string& label, std::string& targetLabel,
                                IConversionDescription* description) = 0;
    // A new converter, or null.
    virtual IParameterConverter* CreateConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                                 IMixer* source, IMixer* target, bool libraryMode) = 0;
    virtual IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) = 0;
};
