#include "GlobalPaste.h"

#include "CoralRackLibWrapper.h"
#include "LibraryBase.h"
#include "MemUtil.h"

namespace vega {

namespace {

constexpr uint32_t kRackMountElement = 132;
constexpr uint32_t kRackMountEffectElement = 133;
constexpr uint32_t kEventPastePrepared = 24;
constexpr uint32_t kEventPasteDone = 25;

}  // namespace

CGlobalPaste::CGlobalPaste(CMixerMemory& memory) : memory_(memory) {}

CGlobalPaste::~CGlobalPaste() = default;

void CGlobalPaste::Attach(CMixerMemory& memory)
{
    auto paste = std::make_unique<CGlobalPaste>(memory);
    paste->Init();
    memory.SetAttachment(kAttachGlobalPaste, std::move(paste));
}

CGlobalPaste* CGlobalPaste::Of(CMixerMemory& memory)
{
    return static_cast<CGlobalPaste*>(memory.GetAttachment(kAttachGlobalPaste));
}

CLibraryBase* CGlobalPaste::Scenes() const
{
    return dynamic_cast<CLibraryBase*>(memory_.GetLibrary(memory_.Revision().sceneLibrary));
}

void CGlobalPaste::Init()
{
    CLibraryBase* scenes = Scenes();
    sourceSize_ = scenes ? scenes->GetDataSize() : 0;
    source_.assign((sourceSize_ + 3) & ~3u, 0);
}

bool CGlobalPaste::Refused(uint32_t access)
{
    CLibraryBase* scenes = Scenes();
    return scenes && access != 0 && scenes->CheckOperation(access, 9, 12);
}

void CGlobalPaste::Dispatch(uint32_t event, uint32_t value, uint32_t channel, uint32_t planes)
{
    if (planes == 0 || !memory_.IsActive()) return;
    CStackedCallback* stack = memory_.GetCallbackStack(event);
    if (!stack) return;
    MemEventRecord record;
    record.eventId = event;
    record.memory = &memory_;
    record.element = memory_.GetElement(0);
    record.value = value;
    record.elementId = 0;
    record.parameter = 1;
    record.channel = channel;
    stack->Dispatch(planes, record);
}

int32_t CGlobalPaste::Prepare(uint32_t planes, uint32_t access)
{
    MemLockGuard lock(memory_.GetLock());
    if (Refused(access)) return kPasteRefused;
    CLibraryBase* scenes = Scenes();
    if (!scenes || source_.empty()) return int32_t(kMemNotSupported);
    if (MemStatus s = scenes->GetData(0, 0, source_.data(), sourceSize_); s != kMemOk) return int32_t(s);
    for (uint32_t r = 0; r < kGeqRacks; ++r) sourceMounts_[r] = memRaw(&memory_, kRackMountElement, r, 0);
    for (uint32_t r = 0; r < kEffectRacks; ++r) sourceEffectMounts_[r] = memRaw(&memory_, kRackMountEffectElement, r, 0);
    prepared_ = 1;
    Dispatch(kEventPastePrepared, 0, 0, planes);
    return 0;
}

void CGlobalPaste::PointAtTarget()
{
    if (CElement* ctx = memory_.GetElement(0)) ctx->RedirectToSceneEntry(target_);
}

void CGlobalPaste::PointHome()
{
    CElement* ctx = memory_.GetElement(0);
    TElementSuite* main = memory_.GetMainSuite();
    if (ctx && main && main->block) ctx->SetContextData(main->block->homeData, false);
}

int32_t CGlobalPaste::Source(uint32_t elementId, uint32_t ch, uint32_t prm)
{
    int32_t v = 0;
    if (CLibraryBase* scenes = Scenes()) scenes->GetValueInRecord(source_.data(), elementId, ch, prm, &v);
    PointAtTarget();
    return v;
}

int32_t CGlobalPaste::Target(uint32_t elementId, uint32_t ch, uint32_t prm) const
{
    return memRaw(&memory_, elementId, ch, prm);
}

int32_t CGlobalPaste::Paste(uint32_t kind, uint32_t scene, uint32_t planes, uint32_t access)
{
    MemLockGuard lock(memory_.GetLock());
    CLibraryBase* scenes = Scenes();
    if (!prepared_ || !scenes) return kPasteNotPrepared;
    if (kind >= kPasteKinds) return kPasteOutOfRange;
    if (scene <= scenes->GetReadOnlyBoundary()) return kPasteReadOnly;
    if (scene >= scenes->GetEntryCount()) return kPasteOutOfRange;
    if (scenes->IsProtected(scene)) return kPasteProtected;
    if (!scenes->HasData(scene)) return kPasteNotPrepared;
    if (scenes->IsReadOnlyEntry(scene)) return kPasteReadOnly;
    if (Refused(access)) return kPasteRefused;
    const RecallFilter filter = GlobalPasteFilter(kind);
    if (!filter) return kPasteOutOfRange;

    scenes->SetKeepRecordContext(true);
    CElement* ctx = memory_.GetElement(0);
    const MemStatus redirected = ctx ? ctx->RedirectToSceneEntry(scene) : kMemNotSupported;
    if (redirected != kMemOk) {
        scenes->SetKeepRecordContext(false);
        return int32_t(redirected);
    }
    target_ = uint16_t(scene);
    for (uint32_t r = 0; r < kGeqRacks; ++r) targetMounts_[r] = memRaw(&memory_, kRackMountElement, r, 0);
    const RecallFilter saved = scenes->GetRecallFilter();
    scenes->SetRecallFilter(filter);
    scenes->SetGlobalPasteScene(kind == kPasteRacks ? uint16_t(scene) : 0);
    const MemStatus r = scenes->WriteRecord(0, 0, 0, planes, source_.data(), 0);
    scenes->SetGlobalPasteScene(0);
    PointAtTarget();
    GlobalPasteFixUps(*this, kind, planes);
    scenes->SetRecallFilter(saved);
    // The stored scene changed under the library: its checksum and the undo
    // buffers that name it follow.
    scenes->UpdateEntryChecksum(scene);
    scenes->DropStoreUndoOf(scene);
    scenes->DropEditUndoOf(scene);
    scenes->RecheckHasData(scene);
    scenes->SetKeepRecordContext(false);
    PointHome();
    if (r == kMemOk) Dispatch(kEventPasteDone, kind, scene, planes);
    return int32_t(r);
}

bool CGlobalPaste::AddPasteCallback(uint32_t planes, MemCallback callback)
{
    return planes != 0 && AddEventCallback(kEventPasteDone, planes, callback);
}

bool CGlobalPaste::AddEventCallback(uint32_t stack, uint32_t planes, MemCallback callback)
{
    MemLockGuard lock(memory_.GetLock());
    CStackedCallback* s = memory_.GetCallbackStack(stack);
    return s && s->Add(planes, callback);
}

bool CGlobalPaste::RemoveEventCallback(uint32_t stack, uint32_t, MemCallback callback)
{
    MemLockGuard lock(memory_.GetLock());
    CStackedCallback* s = memory_.GetCallbackStack(stack);
    return s && s->Remove(callback);
}

}  // namespace vega
