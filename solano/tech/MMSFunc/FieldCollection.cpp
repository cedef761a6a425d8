#include "FieldCollection.h"

#include <cstring>
#include <new>
#include <string>

#include "FieldImpl.h"
#include "MmsStruct.h"
#include "Root.h"
#include "config/DataConverterImplForNimbus.h"

namespace MMSFUNC {

namespace {
constexpr const char* kTemplateRoot = "Template";
}

FieldFactory::FieldFactory(const char* functionName, const char* descriptorFileName, DescriptorPathRoutine routine)
    : functionName_(functionName), descriptorFileName_(descriptorFileName), routine_(routine)
{
}

FieldFactory::FieldFactory(MMS::IField* templateField) : template_(templateField)
{
}

FieldFactory::~FieldFactory()
{
    // Instances still alive share the template's layout: abandon it then.
    if (ownsTemplate_ && instances_ == 0)
        delete template_;
}

uint32_t FieldFactory::makeTemplate()
{
    if (!descriptorFileName_ || !functionName_ || !routine_)
        return 0x80000000u;
    char folder[1024] = "";
    if (routine_(folder, sizeof folder, descriptorFileName_) & 0x80000000u)
        return 0x80000000u;
    MMS::Field* field = nullptr;
    try {
        field = new MMS::Field(nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        return 0x80000000u;
    }
    const MMS::Result r = mms_loadDefinitionXml(
        field, functionName_, uint32_t(std::strlen(functionName_) + 1), kTemplateRoot,
        uint32_t(std::strlen(kTemplateRoot) + 1), folder, uint32_t(std::strlen(folder) + 1), descriptorFileName_,
        uint32_t(std::strlen(descriptorFileName_) + 1), MMS::kFinishReady | MMS::kLoadStrict, nullptr, 0);
    if (MMS::isFailure(r)) {
        delete field;
        return r;
    }
    template_ = field;
    ownsTemplate_ = true;
    return 0;
}

MMS::IField* FieldFactory::createField(const char* rootId, MMS::IEventFlagTrigger* trigger, bool /*keep*/)
{
    if (!rootId)
        return nullptr;
    if (!template_) {
        if (!descriptorFileName_ || makeTemplate() != 0)
            return nullptr;
    }
    MMS::RootMemoryInfo info;
    if (MMS::isFailure(template_->getMemoryInfoById(&info, kTemplateRoot, nullptr, nullptr, 0)))
        return nullptr;
    MMS::Field* field = nullptr;
    try {
        field = new MMS::Field(trigger, nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    MMS::Result r = field->beginDefinition();
    if (!MMS::isFailure(r))
        r = field->defineRootByCopy(rootId, &info);
    if (!MMS::isFailure(r))
        r = field->endDefinition(true);
    if (!MMS::isFailure(r))
        r = template_->copyPrm(kTemplateRoot, field, rootId, 0, 0, 0, false, 0, 0);
    if (MMS::isFailure(r)) {
        delete field;
        return nullptr;
    }
    if (ownsTemplate_)
        ++instances_;
    return field;
}

uint32_t FieldFactory::destroyField(MMS::IField*& field)
{
    if (!field)
        return 0x80000000u;
    if (!ownsTemplate_ && descriptorFileName_ == nullptr) {
        delete field;
        field = nullptr;
        return 0;
    }
    if (instances_ == 0)
        return 0x80000000u;
    delete field;
    field = nullptr;
    if (--instances_ == 0) {
        delete template_;
        template_ = nullptr;
        ownsTemplate_ = false;
    }
    return 0;
}

uint32_t FieldFactory::copyTemplatePrm(MMS::IField* field, const char* targetRoot, const char* templateRoot)
{
    if (!field || !template_)
        return 0x80000000u;
    const MMS::Result r = template_->copyPrm(templateRoot ? templateRoot : kTemplateRoot, field, targetRoot, 0, 0, 0,
                                             false, 0, 0);
    return MMS::isFailure(r) ? 0x80000000u : 0;
}

DataHash& DataHash::operator=(const DataHash& other)
{
    if (other.length_ <= 16) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        length_ = other.length_;
    }
    return *this;
}

uint32_t DataHash::set(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length == 0 || length > 16)
        return 0x80000000u;
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, bytes, length);
    length_ = length;
    return 0;
}

void DataHash::clear()
{
    std::memset(bytes_, 0, sizeof bytes_);
    length_ = 0;
}

bool DataHash::matches(const DataHash& other) const
{
    auto allZero = [](const DataHash& h) {
        for (uint32_t i = 0; i < h.length_; ++i)
            if (h.bytes_[i] != 0)
                return false;
        return true;
    };
    if (length_ == 0 || other.length_ == 0 || allZero(*this) || allZero(other))
        return true;
    return length_ == other.length_ && std::memcmp(bytes_, other.bytes_, length_) == 0;
}

DataConverter::~DataConverter()
{
    delete impl_;
}

uint32_t DataConverter::initialize()
{
    delete impl_;
    impl_ = new (std::nothrow) DataConverterImplForNimbus();
    if (!impl_)
        return 0x80000003u;
    return impl_->initialize();
}

uint32_t DataConverter::convert(uint32_t flags, uint32_t fieldIndex, MMS::IField* field, void* filterData,
                                uint32_t filterSize, uint32_t versionLimit, const char* productName,
                                const char* productSubName, uint32_t unused1, uint32_t unused2,
                                const char* modeName, IDataContainer* container)
{
    if (!impl_)
        return 0x80000002u;
    return impl_->convertField(flags, fieldIndex, field, filterData, filterSize, versionLimit, productName,
                               productSubName, unused1, unused2, modeName, container);
}

} // namespace MMSFUNC
