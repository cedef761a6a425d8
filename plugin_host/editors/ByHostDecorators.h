// What a plug-in's editor is handed in place of the plug-in itself: objects
// that know only the registry (never keeping it alive) and the key of one
// running instance, and turn each call into a call of that instance under
// the registry's lock. An editor left over after the registry or its
// instance went gets a code, never a dangling plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class CKestrelHostLib;

// Reference counting shared by the objects below; the count is plain, as
// an editor calls from one thread.
template <class Interface>
class ByHostObject : public Interface {
public:
    void destroy(uint32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override
    {
        if (--references_ == 0) {
            destroy(1);
            return 0;
        }
        return references_;
    }

protected:
    ByHostObject(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
        : host_(std::move(host)), key_(key), editor_(editor)
    {
    }
    virtual ~ByHostObject() = default;

    std::weak_ptr<CKestrelHostLib> host_;
    int32_t key_;
    int32_t editor_;
    int32_t references_ = 0;
};

// The plug-in object proper: the host serves none of it, so each operation
// answers what a plug-in lacking it would (#4, #21, #24: 0; the rest
// 0x80000000).
class KestrelPluginByHostDecorator final : public ByHostObject<KestrelPlugin::IKestrelPlugin_203> {
public:
    KestrelPluginByHostDecorator(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
        : ByHostObject(std::move(host), key, editor)
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t pluginOp4(Kestrel::Word) override { return 0; }
    int32_t pluginOp5(Kestrel::Word, Kestrel::Word, Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp6(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp7(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp8(Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp9(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp10(Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp11(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp12(Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp13(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp14(Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp15(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp16(Kestrel::Word, Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp17(Kestrel::Word, Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp18(Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp19(Kestrel::Word, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp20() override { return kNotServed; }
    int32_t pluginOp21() override { return 0; }
    int32_t pluginOp22(Kestrel::Word, Kestrel::Word, Kestrel::Word, Kestrel::Word, Kestrel::Word, Kestrel::Word,
                       Kestrel::Word, Kestrel::Word) override
    {
        return kNotServed;
    }
    int32_t pluginOp23(Kestrel::Word, Kestrel::Word, Kestrel::Word, float, Kestrel::Word) override { return kNotServed; }
    int32_t pluginOp24() override { return 0; }

private:
    static constexpr int32_t kNotServed = int32_t(0x80000000u);
};

// The change poll of an editor: per parameter the plug-in's change counter
// as last read and, before that, as read the time before; a counter that
// moved is reported on the poll that sees it and once more on the next.
// Open only when the instance answered its parameter count when made.
class ParameterInfoProviderInternalByHostDecorator final
    : public ByHostObject<KVP::IParameterInfoProviderInternal_217> {
public:
    ParameterInfoProviderInternalByHostDecorator(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor);
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t apply(const uint32_t*, const uint32_t*, Kestrel::Word) override { return int32_t(0x80000000u); }
    int32_t getChanged(int32_t param, int32_t* changed) override;
    int32_t internalOp6() override { return int32_t(0x80000000u); }
    int32_t getChangeCounter(int32_t param, uint32_t* counter) override;
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
    std::vector<uint32_t> last_;
    std::vector<uint32_t> previous_;
};

// Presets: #4-#7 and #9 reach the instance's own; #8, the preset value as a
// float, is the integer preset value converted by the instance.
class PresetDataByHostDecorator final : public ByHostObject<KVP::IPresetData_214> {
public:
    PresetDataByHostDecorator(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
        : ByHostObject(std::move(host), key, editor)
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t presetOp4(Kestrel::Word a) override;
    int32_t presetOp5(Kestrel::Word a, Kestrel::Word b) override;
    int32_t presetOp6(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t presetOp7(Kestrel::Word a, Kestrel::Word b) override;
    int32_t getPresetFloat(Kestrel::Word a, Kestrel::Word param, float* out) override;
    int32_t getPresetInteger(Kestrel::Word a, Kestrel::Word param, int32_t* out) override;
};

} // namespace KestrelHost
