#include "utilities/ParamConverterBase.h"

#include <typeinfo>

#include "mixport/IMixer.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/ParameterIterator.h"

ParamConverterBase::ParamConverterBase(const std::string& sourceLabel, const std::string& targetLabel,
                                       IMixer* source, IMixer* target)
    : source_(source), target_(target) {
    if (source_)
        sourceParameter_.reset(source_->CreateParameter(sourceLabel));
    if (target_)
        targetParameter_.reset(target_->CreateParameter(targetLabel));
}

ParamConverterBase::~ParamConverterBase() = default;

std::string ParamConverterBase::Name() { return "ParamConverterBase"; }

bool ParamConverterBase::CanConvert(const int&, const std::vector<int>&) { return true; }

int ParamConverterBase::Convert(const int& value, const std::vector<int>&, ConversionContext&) { return value; }

int ParamConverterBase::GetStart() { return sourceParameter_ ? sourceParameter_->GetStart() : 0; }
int ParamConverterBase::GetEnd() { return sourceParameter_ ? sourceParameter_->GetEnd() : 0; }
int ParamConverterBase::SubIndexStart() { return sourceParameter_ ? sourceParameter_->SubIndexStart() : 0; }
int ParamConverterBase::SubIndexEnd() { return sourceParameter_ ? sourceParameter_->SubIndexEnd() : 0; }

IParameter* ParamConverterBase::GetSourceParameter() { return sourceParameter_.get(); }
IParameter* ParamConverterBase::GetTargetParameter() { return targetParameter_.get(); }

const std::vector<IParameter*>& ParamConverterBase::GetDependentParameters() { return dependencies_; }

static IConverterIterator* IteratorFor(IMixer* model, IParameter* parameter, IConversionDescription* description) {
    if (!model || !parameter)
        return nullptr;
    if (IConverterIterator* it = model->CreateIterator(parameter, description))
        return it;
    return new ParameterIterator(parameter);
}

IConverterIterator* ParamConverterBase::GetSourceIterator(IConversionDescription* description) {
    return IteratorFor(source_, sourceParameter_.get(), description);
}

IConverterIterator* ParamConverterBase::GetTargetIterator(IConversionDescription* description) {
    return IteratorFor(target_, targetParameter_.get(), description);
}

void ParamConverterBase::Destroy() { delete this; }

void ParamConverterBase::AddDependency(const std::string& sourceLabel) {
    AddDependency(source_->CreateParameter(sourceLabel));
}

void ParamConverterBase::AddDependency(IParameter* parameter) {
    if (!parameter)
        return;
    ownedDependencies_.emplace_back(parameter);
    dependencies_.push_back(parameter);
}

CopyPasteParamConverter::CopyPasteParamConverter(const std::string& sourceLabel, const std::string& targetLabel,
                                                 IMixer* source, IMixer* target)
    : ParamConverterBase(sourceLabel, targetLabel, source, target) {}

CopyPasteParamConverter::~CopyPasteParamConverter() = default;

std::string CopyPasteParamConverter::Name() { return "CopyPasteParamConverter"; }

bool CopyPasteParamConverter::CanConvert(const int&, const std::vector<int>&) { return true; }

int CopyPasteParamConverter::Convert(const int& value, const std::vector<int>&, ConversionContext&) { return value; }

bool CopyPasteParamConverter::IsPlainCopy(IParameterConverter& converter) {
    return typeid(converter) == typeid(CopyPasteParamConverter);
}
