// Our stand-in plug-in editor: an editor object that attaches to and
// detaches from a window handle it never draws into. It shows the editor
// road of the host without windows.
#include <atomic>
#include <iterator>
#include <new>

#ifndef STANDIN_EDITOR_203
#define STANDIN_EDITOR_203 0
#endif

#include <kestrel/Interfaces.h>

using Kestrel::Word;

namespace {

std::atomic<int32_t> gLiveEditors{0};
std::atomic<int32_t> gAttachCalls{0};
std::atomic<int32_t> gDetachCalls{0};

#define EDITOR_NEUTRAL override { return 0; }

class StandInEditor;
// The editor made last, for the test entry points below.
std::atomic<StandInEditor*> gLatest{nullptr};
// What the editor's host answered when the editor read parameter 0 on its
// last detach (an editor saves its state as it is taken down).
std::atomic<int32_t> gDetachReadAnswer{0};

class StandInEditor final : public KestrelPlugin::IKestrelPluginGui_224 {
public:
    StandInEditor(Foundation::IUnknown* systemGui, Foundation::IUnknown* plugin)
    {
        if (systemGui)
            host_ = static_cast<Kestrel::IKestrelSystemGui_212*>(systemGui->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid));
        plugin_ = static_cast<Foundation::IUnknown*>(plugin->QueryInterface(&Foundation::IUnknown_iid));
        ++gLiveEditors;
        gLatest = this;
    }
    ~StandInEditor()
    {
        StandInEditor* self = this;
        gLatest.compare_exchange_strong(self, nullptr);
        if (host_)
            host_->Release();
        if (plugin_)
            plugin_->Release();
        --gLiveEditors;
    }

    int32_t write(int32_t param, uint32_t value) const
    {
        return host_ ? host_->setParameter(param, Word(value)) : int32_t(0x80000001u);
    }
    int32_t read(int32_t param, uint32_t* value) const
    {
        return host_ ? host_->getParameter(param, value) : int32_t(0x80000001u);
    }
    Foundation::IUnknown* plugin() const { return plugin_; }

    void destroy(uint32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    // Every revision is a prefix of the newest table, so one table answers
    // them all; the oldest-revision build answers the first one only.
    void* QueryInterface(const Foundation::Guid* iid) override
    {
        static const Foundation::Guid* const kIds[] = {
            &Kestrel::IKestrelPluginGui_203_iid, &Kestrel::IKestrelPluginGui_212_iid, &Kestrel::IKestrelPluginGui_213_iid,
            &Kestrel::IKestrelPluginGui_216_iid, &Kestrel::IKestrelPluginGui_218_iid, &Kestrel::IKestrelPluginGui_224_iid,
        };
        if (!iid)
            return nullptr;
        bool known = Foundation::isEqualGuid(*iid, Foundation::IUnknown_iid);
        for (size_t i = 0; i < (STANDIN_EDITOR_203 ? 1 : std::size(kIds)); ++i)
            known = known || Foundation::isEqualGuid(*iid, *kIds[i]);
        if (!known)
            return nullptr;
        AddRef();
        return static_cast<KestrelPlugin::IKestrelPluginGui_224*>(this);
    }
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override
    {
        const int32_t left = --references_;
        if (left == 0)
            destroy(1);
        return left;
    }

    // The oldest revision attaches to its window here.
    int32_t guiOp4(Word window) override
    {
        if (!STANDIN_EDITOR_203)
            return 0;
        return attach(window, 0, 0, 0);
    }
    int32_t detach() override
    {
        if (!window_)
            return int32_t(0x80000001u);
        window_ = 0;
        ++gDetachCalls;
        uint32_t value = 0;
        gDetachReadAnswer = read(0, &value);
        return 0;
    }
    int32_t guiOp6(Word, Word) EDITOR_NEUTRAL
    int32_t guiOp7(Word) EDITOR_NEUTRAL
    int32_t guiOp8(float) EDITOR_NEUTRAL
    int32_t guiOp9() EDITOR_NEUTRAL
    int32_t guiOp10() EDITOR_NEUTRAL
    int32_t guiOp11() EDITOR_NEUTRAL
    // The editor's bounds (top, left, bottom, right) into four outputs.
    int32_t guiOp12(Word top, Word left, Word bottom, Word right) override
    {
        if (!top || !left || !bottom || !right)
            return int32_t(0x80000001u);
        *reinterpret_cast<int32_t*>(top) = 10;
        *reinterpret_cast<int32_t*>(left) = 20;
        *reinterpret_cast<int32_t*>(bottom) = 110;
        *reinterpret_cast<int32_t*>(right) = 220;
        return 0;
    }
    int32_t guiOp13(Word) EDITOR_NEUTRAL
    int32_t guiOp14(Word, Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp15(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp16(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp17(Word, Word, Word) EDITOR_NEUTRAL
    int32_t attach(Word window, Word, Word, Word) override
    {
        if (!window)
            return int32_t(0x80000001u);
        window_ = window;
        ++gAttachCalls;
        return 0;
    }
    int32_t guiOp19(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp20(Word) EDITOR_NEUTRAL
    int32_t guiOp21(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp22(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp23(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp24(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp25(Word) EDITOR_NEUTRAL
    int32_t guiOp26() EDITOR_NEUTRAL
    int32_t guiOp27(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp28(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp29(Word, Word, Word) EDITOR_NEUTRAL
    int32_t guiOp30(float, float) EDITOR_NEUTRAL

private:
    std::atomic<int32_t> references_{1};
    Word window_ = 0;
    Kestrel::IKestrelSystemGui_212* host_ = nullptr;
    Foundation::IUnknown* plugin_ = nullptr;
};

} // namespace

extern "C" {
// The oldest-revision build makes no editor through the newer entry point.
__attribute__((visibility("default"))) Foundation::IUnknown* createKestrelPluginEditor_212(Foundation::IUnknown* systemGui,
                                                                                           Foundation::IUnknown* plugin)
{
    if (!plugin || STANDIN_EDITOR_203)
        return nullptr;
    try {
        return new StandInEditor(systemGui, plugin);
    } catch (...) {
        return nullptr;
    }
}
#if STANDIN_EDITOR_203
__attribute__((visibility("default"))) Foundation::IUnknown* createKestrelPluginEditor_203(Foundation::IUnknown* systemGui,
                                                                                           Foundation::IUnknown* plugin)
{
    if (!plugin)
        return nullptr;
    try {
        return new StandInEditor(systemGui, plugin);
    } catch (...) {
        return nullptr;
    }
}
#endif
__attribute__((visibility("default"))) int32_t standInLiveEditors() { return gLiveEditors; }
__attribute__((visibility("default"))) int32_t standInAttachCalls() { return gAttachCalls; }
__attribute__((visibility("default"))) int32_t standInDetachCalls() { return gDetachCalls; }
// The latest editor writes and reads through its host; 0x80000002 without an editor.
__attribute__((visibility("default"))) int32_t standInEditorWrite(int32_t param, uint32_t value)
{
    const StandInEditor* e = gLatest;
    return e ? e->write(param, value) : int32_t(0x80000002u);
}
__attribute__((visibility("default"))) int32_t standInEditorRead(int32_t param, uint32_t* value)
{
    const StandInEditor* e = gLatest;
    return e ? e->read(param, value) : int32_t(0x80000002u);
}
// What the latest editor was given as its plug-in (the editor's reference).
__attribute__((visibility("default"))) Foundation::IUnknown* standInEditorPlugin()
{
    const StandInEditor* e = gLatest;
    return e ? e->plugin() : nullptr;
}
__attribute__((visibility("default"))) int32_t standInDetachReadAnswer() { return gDetachReadAnswer; }
}
