// The editor side of a plug-in: the factory that loads a plug-in's editor
// library (only from the plug-in's own folder, by absolute path) and the
// editor host that opens, attaches, detaches and closes one editor. This
// program shows no editor windows; the window handle an editor is attached
// to is whatever the caller passes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <kestrel/Interfaces.h>

#include "loader/Paths.h"

namespace KestrelHost {

class CKestrelLayeredWindowImpl;

class IKestrelPluginGuiFactory {
public:
    virtual ~IKestrelPluginGuiFactory() = default;
    // The editor (one reference for the caller) or null.
    virtual KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t key, const std::string& library,
                                                                         Foundation::IUnknown* systemGui,
                                                                         Foundation::IUnknown* plugin, int32_t mode) = 0;
    virtual int32_t deleteKestrelPluginGui(int32_t key) = 0;
    virtual int32_t deleteAllKestrelPluginGui() = 0;
};

// Loads one editor library per key and calls its entry point.
class CKestrelPluginGuiFactoryImpl final : public IKestrelPluginGuiFactory {
public:
    ~CKestrelPluginGuiFactoryImpl() override;
    KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t key, const std::string& library,
                                                                 Foundation::IUnknown* systemGui,
                                                                 Foundation::IUnknown* plugin, int32_t mode) override;
    int32_t deleteKestrelPluginGui(int32_t key) override;
    int32_t deleteAllKestrelPluginGui() override;

private:
    struct Entry {
        int32_t key;
        void* handle;
    };
    std::vector<Entry> libraries_;
};

// Which editor libraries a plug-in may use, tried in order: its own
// "_GUI2.dll" (mode 3 only) or "_GUI.dll", then the default editor of its
// folder. Every name is an absolute path inside the plug-in folder; a bare
// name (found through the system's library search) is never tried. The
// folder is taken as it is resolved when the decorator is made, so a folder
// on the way swapped for a link later leads no editor load outside it.
enum class EditorDefaults { Kx40, Tq };

class CKestrelPluginGuiFactoryCustomDecorator final : public IKestrelPluginGuiFactory {
public:
    CKestrelPluginGuiFactoryCustomDecorator(std::shared_ptr<IKestrelPluginGuiFactory> impl, std::string pluginFolder,
                                            EditorDefaults defaults)
        : impl_(std::move(impl)), pluginFolder_(std::move(pluginFolder)), pluginRoot_(resolveFolder(pluginFolder_)),
          defaults_(defaults)
    {
    }
    KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t key, const std::string& pluginLibrary,
                                                                 Foundation::IUnknown* systemGui,
                                                                 Foundation::IUnknown* plugin, int32_t mode) override;
    int32_t deleteKestrelPluginGui(int32_t key) override;
    int32_t deleteAllKestrelPluginGui() override;

    // The editor library names tried for a plug-in library, in order.
    std::vector<std::string> candidates(const std::string& pluginLibrary, int32_t mode) const;

private:
    std::shared_ptr<IKestrelPluginGuiFactory> impl_;
    std::string pluginFolder_;
    std::string pluginRoot_;
    EditorDefaults defaults_;
};

class CKestrelPluginGuiHostImpl {
public:
    CKestrelPluginGuiHostImpl(std::shared_ptr<IKestrelPluginGuiFactory> factory, int32_t instanceKey, int32_t editorNumber)
        : factory_(std::move(factory)), instanceKey_(instanceKey), editorNumber_(editorNumber)
    {
    }
    // With the host's lock, which the editor's calls into the plug-in take;
    // `commonRange`: parameter numbers 1000-9999 belong to both halves (the
    // KX40 plug-ins; the TQ ones have none).
    CKestrelPluginGuiHostImpl(std::shared_ptr<IKestrelPluginGuiFactory> factory, std::shared_ptr<std::recursive_mutex> hostLock,
                              int32_t instanceKey, int32_t editorNumber, bool commonRange = true)
        : factory_(std::move(factory)), hostLock_(std::move(hostLock)), instanceKey_(instanceKey),
          editorNumber_(editorNumber), commonRange_(commonRange)
    {
    }
    ~CKestrelPluginGuiHostImpl();
    CKestrelPluginGuiHostImpl(const CKestrelPluginGuiHostImpl&) = delete;
    CKestrelPluginGuiHostImpl& operator=(const CKestrelPluginGuiHostImpl&) = delete;

    // The system object of the instance an editor is opened for (the
    // registry's answer for the instance key and editor number), or null.
    using SystemGuiProvider =
        std::function<std::shared_ptr<Kestrel::IKestrelSystemGui_212>(int32_t instanceKey, int32_t editorNumber)>;

    // Opens the editor over the instance's system object: the editor gets it
    // as its plug-in and, in the half's numbering (modes 1 and 2), as its
    // system GUI; the host keeps the editor in the same numbering. The
    // editor never holds the plug-in object itself.
    int32_t open(const std::string& pluginLibrary, const SystemGuiProvider& provider, int32_t mode);
    // Opens the editor over the plug-in object itself; for callers that have
    // no registry to route through.
    int32_t open(const std::string& pluginLibrary, Foundation::IUnknown* plugin, int32_t mode);
    int32_t close();
    int32_t attach(Kestrel::Word window, Kestrel::Word a, Kestrel::Word b, int32_t mode);
    // Only the thread that attached the editor may detach it.
    int32_t detach();
    // #10: the editor's #6 with the change kind translated.
    int32_t notifyChanged(int32_t kind, Kestrel::Word word);
    // #26-#29: the editor's #21-#24 with the two bit sets packed.
    int32_t sendFlags(int32_t which, Kestrel::Word a, Kestrel::Word b, uint32_t bitsA, uint32_t bitsB);
    // #30, #31: the editor's #15, #16 with the key code translated.
    int32_t sendKey(int32_t which, Kestrel::Word word, uint32_t code, uint32_t bits);

    // The numbered operations that pass words on to the editor (#7, #9, #11
    // to #36): `count` words as the operation takes them, fewer 0x80000004.
    // #8 sets the overlay up (six words and the plug-in name), #16-#24 pass
    // on to the overlay; they answer 0 while no editor was ever opened.
    int32_t operation(int32_t number, const Kestrel::Word* words, uint32_t count);
    // How many words operation `number` takes; -1 for one that is not a pass-through.
    static int32_t operationWords(int32_t number);

    bool isOpen() const { return editor_ != nullptr; }
    // #38: the overlay of the last opening (it outlives the closing).
    std::shared_ptr<CKestrelLayeredWindowImpl> overlay() const { return overlay_; }
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> systemGui() const { return systemGui_; }
    bool isAttached() const { return attached_; }

    static uint32_t translateKind(int32_t kind);
    static uint32_t translateKeyCode(uint32_t code);

private:
    template <class Call>
    int32_t toEditor(Call call);
    template <class Call>
    int32_t toOverlay(Call call);
    void makeOverlay();
    int32_t setUpOverlay(const Kestrel::Word* words);

    std::shared_ptr<IKestrelPluginGuiFactory> factory_;
    std::shared_ptr<std::recursive_mutex> hostLock_;
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> systemGui_;
    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor_;
    std::shared_ptr<CKestrelLayeredWindowImpl> overlay_;
    int32_t instanceKey_;
    int32_t editorNumber_;
    bool commonRange_ = true;
    int32_t mode_ = 0;
    bool attached_ = false;
    std::thread::id attachingThread_;
    Kestrel::Word window_ = 0;
};

} // namespace KestrelHost
