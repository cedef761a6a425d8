// The KX40 engine's field collection: the 166 rows of the field table,
// their fields reached through the device-control task's field broker; and
// the previewable collection that can answer the preview twin of a scene
// field instead.
#pragma once
#include <string>

#include "FieldCollection.h"

namespace MMSFUNC {

class FieldCollectionForNimbus : public FieldCollection {
public:
    FieldCollectionForNimbus() = default;
    ~FieldCollectionForNimbus() override { broker_ = nullptr; }

    uint32_t setFieldBroker(IFieldBroker* broker);
    MMS::IField* getField(uint32_t n) override;
    const FieldInfo& getFieldInfo(uint32_t n) override { return fieldInfoOf(n); }
    uint32_t getFieldCount() override { return kFieldCount; }
    uint32_t resetFieldBroker() override
    {
        broker_ = nullptr;
        return 0;
    }

protected:
    IFieldBroker* broker_ = nullptr;
};

// A field is previewable when it belongs to a scene or is "SceneInfo".
bool isPreviewableField(uint32_t n);
// "Mixing" -> "PreviewMixing"; "TARN000/Processing" -> "TARN000/PreviewProcessing"; cut to 47 characters.
std::string previewFieldName(const char* name);

class PreviewableFieldCollectionForNimbus : public FieldCollectionForNimbus {
public:
    explicit PreviewableFieldCollectionForNimbus(bool fixedPreview)
        : fixedPreview_(fixedPreview), preview_(fixedPreview)
    {
    }

    uint32_t setPreviewMode(bool on);
    bool isPreviewMode() const { return preview_; }
    MMS::IField* getField(uint32_t n) override;
    MMS::IField* getPreviewField(uint32_t n);
    uint32_t copyFieldsToPreview();
    static uint32_t copyRoots(MMS::IField* source, MMS::IField* target);

private:
    bool fixedPreview_;
    bool preview_;
};

} // namespace MMSFUNC
