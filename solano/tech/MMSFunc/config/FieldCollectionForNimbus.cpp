#include "config/FieldCollectionForNimbus.h"

#include <cstring>

#include "Field.h"

namespace MMSFUNC {

uint32_t FieldCollectionForNimbus::setFieldBroker(IFieldBroker* broker)
{
    if (!broker || broker_)
        return 0x80000000u;
    broker_ = broker;
    return 0;
}

MMS::IField* FieldCollectionForNimbus::getField(uint32_t n)
{
    if (n >= kFieldCount || !broker_)
        return nullptr;
    return broker_->getField(kFieldTable[n].name);
}

bool isPreviewableField(uint32_t n)
{
    if (n >= kFieldCount)
        return false;
    return kFieldTable[n].sceneFlag == 1 || std::strcmp(kFieldTable[n].name, "SceneInfo") == 0;
}

std::string previewFieldName(const char* name)
{
    std::string text = name ? name : "";
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        text = "Preview" + text;
    else
        text.replace(slash, 1, "/Preview");
    if (text.size() > 47)
        text.resize(47);
    return text;
}

uint32_t PreviewableFieldCollectionForNimbus::setPreviewMode(bool on)
{
    if (!fixedPreview_)
        preview_ = on;
    return 0;
}

MMS::IField* PreviewableFieldCollectionForNimbus::getField(uint32_t n)
{
    if (n >= kFieldCount)
        return nullptr;
    return preview_ ? getPreviewField(n) : FieldCollectionForNimbus::getField(n);
}

MMS::IField* PreviewableFieldCollectionForNimbus::getPreviewField(uint32_t n)
{
    if (n >= kFieldCount || !broker_)
        return nullptr;
    if (!isPreviewableField(n))
        return broker_->getField(kFieldTable[n].name);
    return broker_->getField(previewFieldName(kFieldTable[n].name).c_str());
}

uint32_t PreviewableFieldCollectionForNimbus::copyFieldsToPreview()
{
    uint32_t last = 0;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        if (!isPreviewableField(n))
            continue;
        last = copyRoots(FieldCollectionForNimbus::getField(n), getPreviewField(n));
        if (last & 0x80000000u)
            return 0x80000000u;
    }
    return last;
}

uint32_t PreviewableFieldCollectionForNimbus::copyRoots(MMS::IField* source, MMS::IField* target)
{
    if (!source || !target)
        return 0x80000000u;
    uint32_t count = 0;
    const uint32_t r = source->getRootNum(&count);
    if (r & 0x80000000u)
        return r;
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = "";
        const char* root = nullptr;
        if (i > 0) {
            if (source->getRootId(id, i) & 0x80000000u)
                id[0] = '\0';
            root = id;
        }
        const uint32_t c = source->copyPrm(root, target, root, 0, 0, 0, false, 0, 0);
        last = (c & 0x80000000u) ? 0 : c;
    }
    return last;
}

} // namespace MMSFUNC
