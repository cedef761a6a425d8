// The plug-in as an editor of one half of it sees it: each interface of the
// plug-in wrapped so that parameter numbers, parameter counts and meter
// channels are in the half's numbering, and every call reaches the plug-in
// under the host's lock. For an editor of the whole plug-in the converters
// leave every number as it is. The editor is given the class decorator,
// which joins all seven parts under one reference count.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <kestrel/Interfaces.h>

#include "CountedObject.h"
#include "OffsetConverters.h"

namespace KestrelHost {

// One part: the host's lock, the plug-in's interface (null when the plug-in
// lacks it) and, where numbers are translated, a converter.
template <class Inner, class... Interfaces>
class OffsetPart : public CountedObject<Interfaces...> {
protected:
    using Word = Kestrel::Word;
    OffsetPart(std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Inner> inner,
               std::shared_ptr<IPluginOffsetConverter> converter = nullptr)
        : lock_(std::move(lock)), inner_(std::move(inner)), converter_(std::move(converter))
    {
    }

    // What a translating part cannot work without, in the order its codes
    // name them; 0 when it has all three.
    int32_t unready() const
    {
        if (!inner_)
            return Kestrel::code(0x80000001);
        if (!converter_)
            return Kestrel::code(0x80000002);
        if (!lock_)
            return Kestrel::code(0x80000003);
        return 0;
    }
    template <class Call>
    int32_t locked(Call call)
    {
        return offsetcall::locked(lock_, inner_.get(), 0x80000002, call);
    }
    // The plug-in's answer whatever its sign; 0 when there is nothing to ask.
    template <class Call>
    int32_t lockedAsIs(Call call)
    {
        if (!inner_ || !lock_)
            return 0;
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        return call(*inner_);
    }
    // A number past the half's count is refused as a failed conversion,
    // before the plug-in is asked: it would reach the other half (and, for an
    // odd count, the last parameter belongs to neither half).
    template <class Call>
    int32_t withParameter(int32_t param, Call call)
    {
        if (!unready() && converter_->outsideSide(uint32_t(param)))
            return Kestrel::compose(Kestrel::code(0x80000000), 0x80000004);
        return offsetcall::withParameter(lock_, inner_.get(), converter_.get(), param, call);
    }
    // A count of the plug-in's, in the half's numbering; the caller's count
    // is written only when both the plug-in and the converter answered.
    template <class Call>
    int32_t countOut(uint32_t* out, Call call)
    {
        if (const int32_t missing = unready())
            return missing;
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        uint32_t local = 0;
        const int32_t r = call(*inner_, &local);
        if (r < 0)
            return Kestrel::compose(r, 0x80000004);
        uint32_t outer = 0;
        const int32_t s = converter_->toSideCount(local, &outer);
        if (s < 0)
            return Kestrel::compose(s, 0x80000005);
        if (out)
            *out = outer;
        return s;
    }

    // Declared in this order so that they go converter, interface, lock.
    std::shared_ptr<std::recursive_mutex> lock_;
    std::shared_ptr<Inner> inner_;
    std::shared_ptr<IPluginOffsetConverter> converter_;
};

class CKestrelPluginOffsetDecorator
    : public OffsetPart<KestrelPlugin::IKestrelPlugin_203, KestrelPlugin::IKestrelPlugin_203> {
public:
    CKestrelPluginOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                  std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> plugin)
        : OffsetPart(std::move(lock), std::move(plugin))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t pluginOp4(Word a0) override { return lockedAsIs([&](auto& i) { return i.pluginOp4(a0); }); }
    int32_t pluginOp5(Word a0, Word a1, Word a2, Word a3) override { return locked([&](auto& i) { return i.pluginOp5(a0, a1, a2, a3); }); }
    int32_t pluginOp6(Word a0) override { return locked([&](auto& i) { return i.pluginOp6(a0); }); }
    int32_t pluginOp7(Word a0) override { return locked([&](auto& i) { return i.pluginOp7(a0); }); }
    int32_t pluginOp8(Word a0, Word a1) override { return locked([&](auto& i) { return i.pluginOp8(a0, a1); }); }
    int32_t pluginOp9(Word a0) override { return locked([&](auto& i) { return i.pluginOp9(a0); }); }
    int32_t pluginOp10(Word a0, Word a1) override { return locked([&](auto& i) { return i.pluginOp10(a0, a1); }); }
    int32_t pluginOp11(Word a0) override { return locked([&](auto& i) { return i.pluginOp11(a0); }); }
    int32_t pluginOp12(Word a0, Word a1) override { return locked([&](auto& i) { return i.pluginOp12(a0, a1); }); }
    int32_t pluginOp13(Word a0) override { return locked([&](auto& i) { return i.pluginOp13(a0); }); }
    int32_t pluginOp14(Word a0, Word a1) override { return locked([&](auto& i) { return i.pluginOp14(a0, a1); }); }
    int32_t pluginOp15(Word a0) override { return locked([&](auto& i) { return i.pluginOp15(a0); }); }
    int32_t pluginOp16(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.pluginOp16(a0, a1, a2); }); }
    int32_t pluginOp17(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.pluginOp17(a0, a1, a2); }); }
    int32_t pluginOp18(Word a0) override { return locked([&](auto& i) { return i.pluginOp18(a0); }); }
    int32_t pluginOp19(Word a0, Word a1) override { return locked([&](auto& i) { return i.pluginOp19(a0, a1); }); }
    int32_t pluginOp20() override { return lockedAsIs([&](auto& i) { return i.pluginOp20(); }); }
    int32_t pluginOp21() override { return lockedAsIs([&](auto& i) { return i.pluginOp21(); }); }
    int32_t pluginOp22(Word a0, Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) override { return locked([&](auto& i) { return i.pluginOp22(a0, a1, a2, a3, a4, a5, a6, a7); }); }
    int32_t pluginOp23(Word a0, Word a1, Word a2, float a3, Word a4) override { return locked([&](auto& i) { return i.pluginOp23(a0, a1, a2, a3, a4); }); }
    int32_t pluginOp24() override { return lockedAsIs([&](auto& i) { return i.pluginOp24(); }); }
};

// Two tables: the read-only one first, the full one second; each read-only
// entry runs the full table's operation of the same name.
class CParameterInfoProviderOffsetDecorator
    : public OffsetPart<KVP::IParameterInfoProvider_216, KVP::IConstParameterInfoProvider_214,
                        KVP::IParameterInfoProvider_216> {
public:
    CParameterInfoProviderOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                          std::shared_ptr<KVP::IParameterInfoProvider_216> provider,
                                          std::shared_ptr<IPluginOffsetConverter> parameters)
        : OffsetPart(std::move(lock), std::move(provider), std::move(parameters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t toFloat(int32_t a0, uint32_t a1, float* a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.toFloat(p, a1, a2); }); }
    int32_t toInteger(int32_t a0, float a1, uint32_t* a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.toInteger(p, a1, a2); }); }
    int32_t op6(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op6(p, a1, a2); }); }
    int32_t op7(int32_t a0, float a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op7(p, a1, a2); }); }
    int32_t op8(int32_t a0, Word a1, Word a2, Word a3) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op8(p, a1, a2, a3); }); }
    int32_t op9(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op9(p, a1, a2); }); }
    int32_t getCount(uint32_t* a0) override { return countOut(a0, [&](auto& i, uint32_t* n) { return i.getCount(n); }); }
    int32_t getSubCount(uint32_t* a0) override { return countOut(a0, [&](auto& i, uint32_t* n) { return i.getSubCount(n); }); }
    int32_t op12(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op12(p, a1); }); }
    int32_t getName(int32_t a0, char* a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getName(p, a1, a2); }); }
    int32_t op14(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op14(p, a1, a2); }); }
    int32_t getValueFloat(int32_t a0, float* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getValueFloat(p, a1); }); }
    int32_t getMinFloat(int32_t a0, float* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getMinFloat(p, a1); }); }
    int32_t getMaxFloat(int32_t a0, float* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getMaxFloat(p, a1); }); }
    int32_t op18(int32_t a0, float* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op18(p, a1); }); }
    int32_t op19(int32_t a0, float* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op19(p, a1); }); }
    int32_t op20(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op20(p, a1, a2); }); }
    int32_t op21(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op21(p, a1); }); }
    int32_t op22(int32_t a0, Word a1, Word a2, Word a3) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op22(p, a1, a2, a3); }); }
    int32_t op23(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op23(p, a1, a2); }); }
    int32_t op24(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op24(p, a1); }); }
    int32_t op25(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op25(p, a1, a2); }); }
    int32_t op26(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op26(p, a1, a2); }); }
    int32_t op27(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op27(p, a1); }); }
    int32_t op28(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op28(p, a1, a2); }); }
    int32_t op29(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op29(p, a1, a2); }); }
    int32_t op30(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op30(p, a1, a2); }); }
    int32_t op31(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op31(p, a1, a2); }); }
    int32_t op32(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op32(p, a1); }); }
    int32_t op33(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op33(p, a1); }); }
    int32_t op34(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op34(p, a1); }); }
    int32_t op35(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op35(p, a1); }); }
    int32_t op36(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op36(p, a1); }); }
    int32_t op37(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op37(p, a1); }); }
    int32_t op38(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op38(p, a1); }); }
    int32_t setValueFloat(int32_t a0, float a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.setValueFloat(p, a1); }); }
    int32_t op40(int32_t a0, float a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op40(p, a1); }); }
    int32_t op41(int32_t a0, float a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op41(p, a1); }); }
    int32_t op42(int32_t a0, float a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op42(p, a1); }); }
    int32_t op43(int32_t a0, float a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op43(p, a1); }); }
    int32_t op44(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op44(p, a1); }); }
    int32_t op45(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op45(p, a1); }); }
    int32_t op46(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op46(p, a1); }); }
    int32_t op47(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op47(p, a1); }); }
    int32_t op48(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op48(p, a1); }); }
    int32_t op49(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op49(p, a1); }); }
    int32_t op50(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op50(p, a1); }); }
    int32_t op51(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op51(p, a1); }); }
    int32_t op52(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op52(p, a1); }); }
    int32_t op53(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op53(p, a1); }); }
    int32_t op54(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op54(p, a1); }); }
    int32_t op55(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.op55(a0, a1, a2); }); }
    int32_t op56(Word a0, Word a1) override { return locked([&](auto& i) { return i.op56(a0, a1); }); }
    int32_t op57(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.op57(a0, a1, a2); }); }
    int32_t op58(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.op58(a0, a1, a2); }); }
    int32_t op59(Word a0, Word a1) override { return locked([&](auto& i) { return i.op59(a0, a1); }); }
    int32_t op60(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.op60(a0, a1, a2); }); }
    int32_t op61(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op61(p, a1); }); }
    int32_t getValue(int32_t a0, uint32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getValue(p, a1); }); }
    int32_t getMin(int32_t a0, uint32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getMin(p, a1); }); }
    int32_t getMax(int32_t a0, uint32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getMax(p, a1); }); }
    int32_t op65(int32_t a0, int32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op65(p, a1); }); }
    int32_t op66(int32_t a0, int32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op66(p, a1); }); }
    int32_t op67(int32_t a0, int32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op67(p, a1); }); }
    int32_t op68(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op68(p, a1, a2); }); }
    int32_t setValue(int32_t a0, uint32_t a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.setValue(p, a1); }); }
    int32_t op70(int32_t a0, uint32_t a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op70(p, a1); }); }
    int32_t op71(int32_t a0, uint32_t a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op71(p, a1); }); }
    int32_t op72(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op72(p, a1); }); }
    int32_t op73(int32_t a0, uint32_t a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op73(p, a1); }); }
    int32_t op74(int32_t a0, uint32_t a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op74(p, a1); }); }
    int32_t op75(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op75(p, a1); }); }
    int32_t op76(int32_t a0, Word a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op76(p, a1); }); }
    int32_t op77(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op77(p, a1, a2); }); }
    int32_t op78(int32_t a0, Word a1, Word a2) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op78(p, a1, a2); }); }
    int32_t op79(int32_t a0, Word a1, Word a2, Word a3) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op79(p, a1, a2, a3); }); }
    int32_t op80(int32_t a0, Word a1, Word a2, Word a3) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.op80(p, a1, a2, a3); }); }
};

class CParameterInfoProviderInternalOffsetDecorator
    : public OffsetPart<KVP::IParameterInfoProviderInternal_217, KVP::IParameterInfoProviderInternal_217> {
public:
    CParameterInfoProviderInternalOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                                  std::shared_ptr<KVP::IParameterInfoProviderInternal_217> internal,
                                                  std::shared_ptr<IPluginOffsetConverter> parameters)
        : OffsetPart(std::move(lock), std::move(internal), std::move(parameters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t apply(const uint32_t* a0, const uint32_t* a1, Word a2) override { return locked([&](auto& i) { return i.apply(a0, a1, a2); }); }
    int32_t getChanged(int32_t a0, int32_t* a1) override { return withParameter(a0, [&](auto& i, int32_t p) { return i.getChanged(p, a1); }); }
    int32_t internalOp6() override { return locked([&](auto& i) { return i.internalOp6(); }); }
    int32_t getChangeCounter(int32_t a0, uint32_t* a1) override { return locked([&](auto& i) { return i.getChangeCounter(a0, a1); }); }
};

class CPluginDescriptorOffsetDecorator : public OffsetPart<KVP::IPluginDescriptor_203, KVP::IPluginDescriptor_203> {
public:
    CPluginDescriptorOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                     std::shared_ptr<KVP::IPluginDescriptor_203> descriptor)
        : OffsetPart(std::move(lock), std::move(descriptor))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getPropertyCount(uint32_t* a0) override { return locked([&](auto& i) { return i.getPropertyCount(a0); }); }
    int32_t getKeyLength(uint32_t a0, uint32_t* a1) override { return locked([&](auto& i) { return i.getKeyLength(a0, a1); }); }
    int32_t getKey(uint32_t a0, char* a1, uint32_t a2) override { return locked([&](auto& i) { return i.getKey(a0, a1, a2); }); }
    int32_t getPropertyLength(const char* a0, uint32_t* a1) override { return locked([&](auto& i) { return i.getPropertyLength(a0, a1); }); }
    int32_t getProperty(const char* a0, char* a1, uint32_t a2) override { return locked([&](auto& i) { return i.getProperty(a0, a1, a2); }); }
};

// Only the meter channels (kind 2) are translated, with the meter converter.
class CChannelPropertyOffsetDecorator : public OffsetPart<KVP::IChannelProperty_203, KVP::IChannelProperty_203> {
public:
    CChannelPropertyOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                    std::shared_ptr<KVP::IChannelProperty_203> channels,
                                    std::shared_ptr<IPluginOffsetConverter> meters)
        : OffsetPart(std::move(lock), std::move(channels), std::move(meters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getItemCount(uint32_t kind, uint32_t* count) override;
    int32_t getStringCount(uint32_t kind, uint32_t channel, uint32_t* count) override;
    int32_t getStringLength(uint32_t kind, uint32_t channel, uint32_t n, uint32_t* length) override;
    int32_t getString(uint32_t kind, uint32_t channel, uint32_t n, char* buffer, uint32_t length) override;

private:
    template <class Call>
    int32_t withChannel(uint32_t kind, uint32_t channel, Call call);
};

class CPresetDataOffsetDecorator : public OffsetPart<KVP::IPresetData_214, KVP::IPresetData_214> {
public:
    CPresetDataOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<KVP::IPresetData_214> presets)
        : OffsetPart(std::move(lock), std::move(presets))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t presetOp4(Word a0) override { return locked([&](auto& i) { return i.presetOp4(a0); }); }
    int32_t presetOp5(Word a0, Word a1) override { return locked([&](auto& i) { return i.presetOp5(a0, a1); }); }
    int32_t presetOp6(Word a0, Word a1, Word a2) override { return locked([&](auto& i) { return i.presetOp6(a0, a1, a2); }); }
    int32_t presetOp7(Word a0, Word a1) override { return locked([&](auto& i) { return i.presetOp7(a0, a1); }); }
    int32_t getPresetFloat(Word a0, Word a1, float* a2) override { return locked([&](auto& i) { return i.getPresetFloat(a0, a1, a2); }); }
    int32_t getPresetInteger(Word a0, Word a1, int32_t* a2) override { return locked([&](auto& i) { return i.getPresetInteger(a0, a1, a2); }); }
};

class CEncoderAssignOffsetDecorator : public OffsetPart<KVP::IEncoderAssign_203, KVP::IEncoderAssign_203> {
public:
    CEncoderAssignOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                  std::shared_ptr<KVP::IEncoderAssign_203> assignments)
        : OffsetPart(std::move(lock), std::move(assignments))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t getAssignCount(uint32_t* a0) override { return locked([&](auto& i) { return i.getAssignCount(a0); }); }
    int32_t getAssignSize(uint32_t a0, uint32_t* a1) override { return locked([&](auto& i) { return i.getAssignSize(a0, a1); }); }
    int32_t getAssignValue(uint32_t a0, uint32_t a1, uint32_t* a2) override { return locked([&](auto& i) { return i.getAssignValue(a0, a1, a2); }); }
};

// Every part over the same plug-in, lock and converters; the parts are
// asked in this order, so the common id gives the plug-in part. One count
// for all of them: the last release through any part ends the whole object.
class CKestrelPluginClassOffsetDecorator final : public CKestrelPluginOffsetDecorator,
                                                 public CParameterInfoProviderOffsetDecorator,
                                                 public CParameterInfoProviderInternalOffsetDecorator,
                                                 public CPluginDescriptorOffsetDecorator,
                                                 public CChannelPropertyOffsetDecorator,
                                                 public CPresetDataOffsetDecorator,
                                                 public CEncoderAssignOffsetDecorator {
public:
    CKestrelPluginClassOffsetDecorator(const std::shared_ptr<std::recursive_mutex>& lock,
                                       const std::shared_ptr<KestrelPlugin::IKestrelPlugin_203>& plugin,
                                       const std::shared_ptr<IPluginOffsetConverter>& parameters,
                                       const std::shared_ptr<IPluginOffsetConverter>& meters);
    void destroy(uint32_t flags) override;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t AddRef() override { return ++count_; }
    int32_t Release() override;
    int32_t references() const { return count_; }

private:
    std::atomic<int32_t> count_{0};
    std::shared_ptr<std::recursive_mutex> classLock_;
};

// The class decorator as the editor's plug-in, holding one reference; null
// when it cannot be made.
std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> createKestrelPluginClassOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> plugin,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters);

} // namespace KestrelHost
