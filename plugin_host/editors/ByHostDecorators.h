// What a plug-in's editor is handed in place of the plug-in itself: objects
// that know only the registry (never keeping it alive) and the key of one
// running instance, and turn each call into a call of that instance under
// the registry's lock. An editor left over after the registry or its
// instance went gets a code, never a dangling plug-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <kestrel/Interfaces.h>

#include "CountedObject.h"

namespace KestrelHost {

class CKestrelHostLib;

// What the objects below share: the count, and the registry (known weakly)
// with the instance key and editor number every call is addressed by.
template <class... Interfaces>
class ByHostObject : public CountedObject<Interfaces...> {
public:
    ByHostObject(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
        : host_(std::move(host)), key_(key), editor_(editor)
    {
    }

protected:
    std::weak_ptr<CKestrelHostLib> host_;
    int32_t key_;
    int32_t editor_;
};

// The plug-in object proper: the host serves none of it, so each operation
// answers what a plug-in lacking it would (#4, #21, #24: 0; the rest
// 0x80000000).
class KestrelPluginByHostDecorator : public ByHostObject<KestrelPlugin::IKestrelPlugin_203> {
public:
    using ByHostObject::ByHostObject;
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
class ParameterInfoProviderInternalByHostDecorator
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
class PresetDataByHostDecorator : public ByHostObject<KVP::IPresetData_214> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t presetOp4(Kestrel::Word a) override;
    int32_t presetOp5(Kestrel::Word a, Kestrel::Word b) override;
    int32_t presetOp6(Kestrel::Word a, Kestrel::Word b, Kestrel::Word c) override;
    int32_t presetOp7(Kestrel::Word a, Kestrel::Word b) override;
    int32_t getPresetFloat(Kestrel::Word a, Kestrel::Word param, float* out) override;
    int32_t getPresetInteger(Kestrel::Word a, Kestrel::Word param, int32_t* out) override;
};

// Parameter information: most questions reach the instance's operation of
// the same number; the float forms of the value and range are the
// instance's integer forms converted by the instance; the operations the
// host does not serve answer 0x80000000. The read-only table runs the same
// implementations.
class ParameterInfoProviderByHostDecorator
    : public ByHostObject<KVP::IParameterInfoProvider_216, KVP::IConstParameterInfoProvider_214> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;

    using W = Kestrel::Word;
    int32_t toFloat(int32_t p, uint32_t v, float* out) override;
    int32_t toInteger(int32_t p, float v, uint32_t* out) override;
    int32_t op6(int32_t p, W a, W b) override;
    int32_t op7(int32_t p, float a, W b) override;
    int32_t op8(int32_t p, W a, W b, W c) override;
    int32_t op9(int32_t p, W a, W b) override;
    int32_t getCount(uint32_t* count) override;
    int32_t getSubCount(uint32_t* count) override;
    int32_t op12(int32_t p, W a) override;
    int32_t getName(int32_t p, char* buffer, W size) override;
    int32_t op14(int32_t p, W a, W b) override;
    int32_t getValueFloat(int32_t p, float* out) override;
    int32_t getMinFloat(int32_t p, float* out) override;
    int32_t getMaxFloat(int32_t p, float* out) override;
    int32_t op18(int32_t p, float* out) override;
    int32_t op19(int32_t p, float* out) override;
    int32_t op20(int32_t p, W a, W b) override;
    int32_t op21(int32_t p, W out) override;
    int32_t op22(int32_t p, W a, W b, W c) override;
    int32_t op23(int32_t, W, W) override { return kNotServed; }
    int32_t op24(int32_t, W) override { return kNotServed; }
    int32_t op25(int32_t, W, W) override { return kNotServed; }
    int32_t op26(int32_t, W, W) override { return kNotServed; }
    int32_t op27(int32_t, W) override { return kNotServed; }
    int32_t op28(int32_t, W, W) override { return kNotServed; }
    int32_t op29(int32_t, W, W) override { return kNotServed; }
    int32_t op30(int32_t, W, W) override { return kNotServed; }
    int32_t op31(int32_t p, W a, W b) override;
    int32_t op32(int32_t p, W a) override;
    int32_t op33(int32_t p, W a) override;
    int32_t op34(int32_t p, W out) override;
    int32_t op35(int32_t p, W out) override;
    int32_t op36(int32_t, W) override { return kNotServed; }
    int32_t op37(int32_t, W) override { return kNotServed; }
    int32_t op38(int32_t, W) override { return kNotServed; }
    int32_t setValueFloat(int32_t, float) override { return kNotServed; }
    int32_t op40(int32_t, float) override { return kNotServed; }
    int32_t op41(int32_t, float) override { return kNotServed; }
    int32_t op42(int32_t, float) override { return kNotServed; }
    int32_t op43(int32_t, float) override { return kNotServed; }
    int32_t op44(int32_t, W) override { return kNotServed; }
    int32_t op45(int32_t, W) override { return kNotServed; }
    int32_t op46(int32_t, W) override { return kNotServed; }
    int32_t op47(int32_t, W) override { return kNotServed; }
    int32_t op48(int32_t, W) override { return kNotServed; }
    int32_t op49(int32_t, W) override { return kNotServed; }
    int32_t op50(int32_t, W) override { return kNotServed; }
    int32_t op51(int32_t, W) override { return kNotServed; }
    int32_t op52(int32_t, W) override { return kNotServed; }
    int32_t op53(int32_t, W) override { return kNotServed; }
    int32_t op54(int32_t, W) override { return kNotServed; }
    int32_t op55(W, W, W) override { return kNotServed; }
    int32_t op56(W, W) override { return kNotServed; }
    int32_t op57(W, W, W) override { return kNotServed; }
    int32_t op58(W, W, W) override { return kNotServed; }
    int32_t op59(W, W) override { return kNotServed; }
    int32_t op60(W, W, W) override { return kNotServed; }
    int32_t op61(int32_t p, W a) override;
    int32_t getValue(int32_t p, uint32_t* out) override;
    int32_t getMin(int32_t p, uint32_t* out) override;
    int32_t getMax(int32_t p, uint32_t* out) override;
    int32_t op65(int32_t p, int32_t* out) override;
    int32_t op66(int32_t p, int32_t* out) override;
    int32_t op67(int32_t p, int32_t* out) override;
    int32_t op68(int32_t p, W a, W b) override;
    int32_t setValue(int32_t, uint32_t) override { return kNotServed; }
    int32_t op70(int32_t, uint32_t) override { return kNotServed; }
    int32_t op71(int32_t, uint32_t) override { return kNotServed; }
    int32_t op72(int32_t, W) override { return kNotServed; }
    int32_t op73(int32_t, uint32_t) override { return kNotServed; }
    int32_t op74(int32_t, uint32_t) override { return kNotServed; }
    int32_t op75(int32_t, W) override { return kNotServed; }
    int32_t op76(int32_t, W) override { return kNotServed; }
    int32_t op77(int32_t, W, W) override { return kNotServed; }
    int32_t op78(int32_t, W, W) override { return kNotServed; }
    int32_t op79(int32_t p, W a, W b, W c) override;
    int32_t op80(int32_t p, W a, W b, W c) override;

private:
    static constexpr int32_t kNotServed = int32_t(0x80000000u);
    // The integer form from `first`, then the instance's float of it.
    template <class Integer, class First>
    int32_t floatOf(int32_t p, float* out, First first);
};

// What an editor asks of its host: parameter values kept by the instance's
// unit (written checked, as the console writes them), read back, and the
// services of a console bridge and owner this program does not have, which
// answer as a bridge that does nothing: the host's 0x80000002, wrapped.
class KestrelSystemGuiByHostDecorator : public ByHostObject<Kestrel::IKestrelSystemGui_212> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t setParameter(int32_t param, Kestrel::Word value) override;
    int32_t getParameter(int32_t param, uint32_t* value) override;
    int32_t setParameters(const uint32_t* values, int32_t first, Kestrel::Word bytes) override;
    int32_t systemGuiOp7(float) override { return int32_t(0x80000000u); }
    int32_t systemGuiOp8(Kestrel::Word, Kestrel::Word, Kestrel::Word) override;
    int32_t systemGuiOp9(Kestrel::Word, Kestrel::Word, Kestrel::Word) override;
    int32_t getMeters(float* values, Kestrel::Word bytes) override;
    int32_t systemGuiOp11() override;
    int32_t systemGuiOp12(int32_t param, Kestrel::Word, Kestrel::Word, Kestrel::Word, Kestrel::Word) override;
    int32_t systemGuiOp13(int32_t param) override;
    int32_t systemGuiOp14(Kestrel::Word, Kestrel::Word, Kestrel::Word) override;
};

// The class data of the plug-in running under the key, answered from the
// registry's catalogue without calling the instance: a key no instance has
// gives the registry's 0x80000003, wrapped.
class PluginDescriptorByHostDecorator : public ByHostObject<KVP::IPluginDescriptor_203> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getPropertyCount(uint32_t* count) override;
    int32_t getKeyLength(uint32_t index, uint32_t* length) override;
    int32_t getKey(uint32_t index, char* buffer, uint32_t length) override;
    int32_t getPropertyLength(const char* key, uint32_t* length) override;
    int32_t getProperty(const char* key, char* buffer, uint32_t length) override;
};

class ChannelPropertyByHostDecorator : public ByHostObject<KVP::IChannelProperty_203> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getItemCount(uint32_t group, uint32_t* count) override;
    int32_t getStringCount(uint32_t group, uint32_t item, uint32_t* count) override;
    int32_t getStringLength(uint32_t group, uint32_t item, uint32_t n, uint32_t* length) override;
    int32_t getString(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length) override;
};

class EncoderAssignByHostDecorator : public ByHostObject<KVP::IEncoderAssign_203> {
public:
    using ByHostObject::ByHostObject;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getAssignCount(uint32_t* count) override;
    int32_t getAssignSize(uint32_t entry, uint32_t* size) override;
    int32_t getAssignValue(uint32_t entry, uint32_t n, uint32_t* value) override;
};

// The TQ library's system GUI over the same services: #4-#13 as the table
// above, #15 as its #14 without the editor number. The host operation
// behind #14 (two numbers the host keeps) is one this registry does not
// have: #14 answers as the bridge that does nothing, its outputs untouched.
class TqSystemGuiByHostDecorator : public ByHostObject<Kestrel::tq::IKestrelSystemGui_212> {
public:
    TqSystemGuiByHostDecorator(std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
        : ByHostObject(host, key, editor), services_(std::move(host), key, editor)
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    using W = Kestrel::Word;
    int32_t setParameter(int32_t param, W value) override { return services_.setParameter(param, value); }
    int32_t getParameter(int32_t param, uint32_t* value) override { return services_.getParameter(param, value); }
    int32_t setParameters(const uint32_t* values, int32_t first, W bytes) override
    {
        return services_.setParameters(values, first, bytes);
    }
    int32_t systemGuiOp7(float v) override { return services_.systemGuiOp7(v); }
    int32_t systemGuiOp8(W a, W b, W c) override { return services_.systemGuiOp8(a, b, c); }
    int32_t systemGuiOp9(W a, W b, W c) override { return services_.systemGuiOp9(a, b, c); }
    int32_t getMeters(float* values, W bytes) override { return services_.getMeters(values, bytes); }
    int32_t systemGuiOp11() override { return services_.systemGuiOp11(); }
    int32_t systemGuiOp12(int32_t param, W a, W b, W c, W d) override
    {
        return services_.systemGuiOp12(param, a, b, c, d);
    }
    int32_t systemGuiOp13(int32_t param) override { return services_.systemGuiOp13(param); }
    int32_t systemGuiOp14(W out1, W out2) override;
    int32_t systemGuiOp15(W a, W b, W c) override;

private:
    // Serves the shared operations; its own count is never used.
    KestrelSystemGuiByHostDecorator services_;
};

// The one object an editor is given for its plug-in: every interface an
// editor may ask for, each reaching the running instance through the
// registry, never the plug-in object itself. One count for all of its
// interfaces; the last release through any of them ends the whole object.
// `SystemPart` is the system-GUI table of the editor's library.
template <class SystemPart>
class SystemGuiObject final : public SystemPart,
                              public KestrelPluginByHostDecorator,
                              public ParameterInfoProviderByHostDecorator,
                              public ParameterInfoProviderInternalByHostDecorator,
                              public PluginDescriptorByHostDecorator,
                              public ChannelPropertyByHostDecorator,
                              public PresetDataByHostDecorator,
                              public EncoderAssignByHostDecorator {
public:
    SystemGuiObject(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, int32_t editor);
    void destroy(uint32_t flags) override;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t AddRef() override { return ++count_; }
    int32_t Release() override;
    int32_t references() const { return count_; }

private:
    std::atomic<int32_t> count_{0};
};
using KestrelSystemGuiImpl = SystemGuiObject<KestrelSystemGuiByHostDecorator>;
using KestrelSystemGuiTqImpl = SystemGuiObject<TqSystemGuiByHostDecorator>;

// The system object for an editor of the instance under `key`, as its
// system-GUI interface; null when it cannot be made.
std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGui(const std::weak_ptr<CKestrelHostLib>& host,
                                                                       int32_t key, int32_t editor);
std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> createKestrelSystemGuiTq(const std::weak_ptr<CKestrelHostLib>& host,
                                                                             int32_t key, int32_t editor);

} // namespace KestrelHost
