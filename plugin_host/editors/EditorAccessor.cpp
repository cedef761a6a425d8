#include "EditorAccessor.h"

#include <new>

namespace KestrelPlugin {
namespace {

constexpr int32_t kNotServed = int32_t(0x80000000u);

const Foundation::Guid* const kRevisionIds[] = {
    &Kestrel::IKestrelPluginGui_203_iid, &Kestrel::IKestrelPluginGui_212_iid, &Kestrel::IKestrelPluginGui_213_iid,
    &Kestrel::IKestrelPluginGui_216_iid, &Kestrel::IKestrelPluginGui_218_iid, &Kestrel::IKestrelPluginGui_224_iid,
};

} // namespace

IKestrelPluginGui_224* CKestrelPluginGuiAccessor::wrap(Foundation::IUnknown* editor, bool firstRevisionOnly)
{
    if (!editor)
        return nullptr;
    auto* accessor = new (std::nothrow) CKestrelPluginGuiAccessor();
    if (!accessor)
        return nullptr;
    bool any = false;
    for (int r = 0; r < (firstRevisionOnly ? 1 : int(kRevisions)); ++r) {
        accessor->revisions_[r] = static_cast<IKestrelPluginGui_224*>(editor->QueryInterface(kRevisionIds[r]));
        any = any || accessor->revisions_[r] != nullptr;
    }
    if (!any) {
        accessor->destroy(1);
        return nullptr;
    }
    accessor->AddRef();
    return accessor;
}

CKestrelPluginGuiAccessor::~CKestrelPluginGuiAccessor()
{
    for (IKestrelPluginGui_224* r : revisions_)
        if (r)
            r->Release();
}

void CKestrelPluginGuiAccessor::destroy(uint32_t flags)
{
    if (flags & 1)
        delete this;
}

void* CKestrelPluginGuiAccessor::QueryInterface(const Foundation::Guid* iid)
{
    if (!iid)
        return nullptr;
    bool known = Foundation::isEqualGuid(*iid, Foundation::IUnknown_iid);
    for (const Foundation::Guid* id : kRevisionIds)
        known = known || Foundation::isEqualGuid(*iid, *id);
    if (!known)
        return nullptr;
    AddRef();
    return static_cast<IKestrelPluginGui_224*>(this);
}

int32_t CKestrelPluginGuiAccessor::Release()
{
    const int32_t left = --references_;
    if (left == 0)
        destroy(1);
    return left;
}

#define VIA(rev, call) return revisions_[rev] ? revisions_[rev]->call : kNotServed;

int32_t CKestrelPluginGuiAccessor::guiOp4(Kestrel::Word a) { VIA(k203, guiOp4(a)) }
int32_t CKestrelPluginGuiAccessor::detach() { VIA(k203, detach()) }
int32_t CKestrelPluginGuiAccessor::guiOp6(Kestrel::Word a, Kestrel::Word b) { VIA(k203, guiOp6(a, b)) }
int32_t CKestrelPluginGuiAccessor::guiOp7(Kestrel::Word a) { VIA(k203, guiOp7(a)) }
int32_t CKestrelPluginGuiAccessor::guiOp8(float a) { VIA(k203, guiOp8(a)) }
int32_t CKestrelPluginGuiAccessor::guiOp9() { VIA(k203, guiOp9()) }
int32_t CKestrelPluginGuiAccessor::guiOp10() { VIA(k203, guiOp10()) }
int32_t CKestrelPluginGuiAccessor::guiOp11() { VIA(k203, guiOp11()) }
int32_t CKestrelPluginGuiAccessor::guiOp12(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c, Kestrel::Word d)
{
    VIA(k203, guiOp12(a, b, c, d))
}
int32_t CKestrelPluginGuiAccessor::guiOp13(Kestrel::Word a) { VIA(k203, guiOp13(a)) }
int32_t CKestrelPluginGuiAccessor::guiOp14(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c, Kestrel::Word d)
{
    VIA(k203, guiOp14(a, b, c, d))
}
int32_t CKestrelPluginGuiAccessor::guiOp15(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k203, guiOp15(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp16(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k203, guiOp16(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp17(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k212, guiOp17(a, b, c)) }

int32_t CKestrelPluginGuiAccessor::attach(Kestrel::Word window, Kestrel::Word a, Kestrel::Word b, Kestrel::Word mode)
{
    if (revisions_[k213])
        return revisions_[k213]->attach(window, a, b, mode);
    // The first revision attaches by its #4, which takes the window alone.
    if (revisions_[k203] && a == 0 && b == 0 && mode == 0)
        return revisions_[k203]->guiOp4(window);
    return kNotServed;
}

int32_t CKestrelPluginGuiAccessor::guiOp19(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k216, guiOp19(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp20(Kestrel::Word a) { VIA(k216, guiOp20(a)) }
int32_t CKestrelPluginGuiAccessor::guiOp21(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k216, guiOp21(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp22(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k216, guiOp22(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp23(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k216, guiOp23(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp24(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k216, guiOp24(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp25(Kestrel::Word a) { VIA(k218, guiOp25(a)) }
int32_t CKestrelPluginGuiAccessor::guiOp26() { VIA(k218, guiOp26()) }
int32_t CKestrelPluginGuiAccessor::guiOp27(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k218, guiOp27(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp28(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k218, guiOp28(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp29(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) { VIA(k218, guiOp29(a, b, c)) }
int32_t CKestrelPluginGuiAccessor::guiOp30(float a, float b) { VIA(k224, guiOp30(a, b)) }

#undef VIA

} // namespace KestrelPlugin
