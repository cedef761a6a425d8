// An editor of any revision seen through the newest table: each operation
// goes to the editor's answer for the revision that brought it in, and an
// operation the editor's revision lacks answers 0x80000000. An editor of the
// first revision is attached through its #4 when the attachment carries
// nothing beyond the window.
#pragma once

#include <atomic>
#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelPlugin {

class CKestrelPluginGuiAccessor final : public IKestrelPluginGui_224 {
public:
    // The accessor with one reference for the caller, asking the editor for
    // every revision (or, for an editor made by the oldest entry point, for
    // the first only); null when the editor answers none.
    static IKestrelPluginGui_224* wrap(Foundation::IUnknown* editor, bool firstRevisionOnly);

    void destroy(uint32_t flags) override;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override;

    int32_t guiOp4(Kestrel::Word a) override;
    int32_t detach() override;
    int32_t guiOp6(Kestrel::Word a, Kestrel::Word b) override;
    int32_t guiOp7(Kestrel::Word a) override;
    int32_t guiOp8(float a) override;
    int32_t guiOp9() override;
    int32_t guiOp10() override;
    int32_t guiOp11() override;
    int32_t guiOp12(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c, Kestrel::Word d) override;
    int32_t guiOp13(Kestrel::Word a) override;
    int32_t guiOp14(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c, Kestrel::Word d) override;
    int32_t guiOp15(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp16(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp17(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t attach(Kestrel::Word window, Kestrel::Word a, Kestrel::Word b, Kestrel::Word mode) override;
    int32_t guiOp19(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp20(Kestrel::Word a) override;
    int32_t guiOp21(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp22(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp23(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp24(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp25(Kestrel::Word a) override;
    int32_t guiOp26() override;
    int32_t guiOp27(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp28(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp29(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t guiOp30(float a, float b) override;

private:
    // The revisions, oldest first: 203 (#4-#16), 212 (#17), 213 (#18), 216
    // (#19-#24), 218 (#25-#29), 224 (#30). Each later table extends the
    // earlier ones, so every answer is called through the newest shape.
    enum Revision { k203, k212, k213, k216, k218, k224, kRevisions };
    CKestrelPluginGuiAccessor() = default;
    ~CKestrelPluginGuiAccessor();

    IKestrelPluginGui_224* revisions_[kRevisions] = {};
    std::atomic<int32_t> references_{0};
};

} // namespace KestrelPlugin
