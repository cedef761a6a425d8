// The host-side handle of one plug-in instance: it owns the library loader
// of the instance, creates the plug-in with a system object from the set
// factory, and forwards every other operation to one plug-in interface,
// folding failures into composed codes. No exception thrown by plug-in code
// leaves an operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <kestrel/Interfaces.h>

#include "loader/PluginFactory.h"

namespace KestrelHost {

using Kestrel::Word;
class IKestrelHostLibSetFactory;

class IKestrelPluginHost {
public:
    virtual ~IKestrelPluginHost() = default;
    virtual std::shared_ptr<Kestrel::IKestrelSystem_213> getSystem() = 0;
    virtual std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> getPlugin() = 0;
    virtual int32_t createPlugin(const std::string& path, std::shared_ptr<IKestrelHostLibSetFactory> setFactory,
                                 int32_t firstFigure, int32_t secondFigure, int32_t samplingRate) = 0;
    virtual int32_t deletePlugin() = 0;
    virtual int32_t getParameterCount(uint32_t* count) = 0;
    virtual int32_t getCountDifference(uint32_t* count) = 0;
    virtual int32_t getSubCount(uint32_t* count) = 0;
    virtual int32_t parameterInfoOp4(int32_t param, uint32_t integerForm, float* out) = 0;
    virtual int32_t parameterInfoOp5(int32_t param, float value, uint32_t* out) = 0;
    virtual int32_t parameterInfoOp6(int32_t param, Word, Word) = 0;
    virtual int32_t parameterInfoOp7(int32_t param, float, Word) = 0;
    virtual int32_t parameterInfoOp8(int32_t param, Word, Word, Word) = 0;
    virtual int32_t parameterInfoOp9(int32_t param, Word, Word) = 0;
    virtual int32_t parameterInfoOp12(int32_t param, Word) = 0;
    virtual int32_t parameterInfoOp61(int32_t param, Word) = 0;
    virtual int32_t parameterInfoOp13(int32_t param, char* buffer, Word size) = 0;
    virtual int32_t parameterInfoOp14(int32_t param, Word, Word) = 0;
    virtual int32_t getParameterValue(int32_t param, uint32_t* value) = 0;
    virtual int32_t getParameterMin(int32_t param, uint32_t* value) = 0;
    virtual int32_t getParameterMax(int32_t param, uint32_t* value) = 0;
    virtual int32_t parameterInfoOp65(int32_t param, int32_t* out) = 0;
    virtual int32_t parameterInfoOp66(int32_t param, int32_t* out) = 0;
    virtual int32_t parameterInfoOp67(int32_t param, int32_t* out) = 0;
    virtual int32_t parameterInfoOp20(int32_t param, Word, Word) = 0;
    virtual int32_t parameterInfoOp31(int32_t param, Word, Word) = 0;
    virtual int32_t parameterInfoOp32(int32_t param, Word) = 0;
    virtual int32_t parameterInfoOp33(int32_t param, Word) = 0;
    virtual int32_t parameterInfoOp34(int32_t param, Word* out) = 0;
    virtual int32_t parameterInfoOp35(int32_t param, Word* out) = 0;
    virtual int32_t parameterInfoOp68(int32_t param, Word, Word) = 0;
    virtual int32_t parameterInfoOp79(int32_t param, Word, Word, Word) = 0;
    virtual int32_t parameterInfoOp80(int32_t param, Word, Word, Word) = 0;
    virtual int32_t applyParameterValues(const uint32_t* current, const uint32_t* values, Word kind) = 0;
    virtual int32_t internalOp5(int32_t param, int32_t* changed) = 0;
    virtual int32_t internalOp6() = 0;
    virtual int32_t internalOp7(int32_t param, uint32_t* counter) = 0;
    virtual int32_t descriptorOp4(uint32_t* count) = 0;
    virtual int32_t descriptorOp5(uint32_t index, uint32_t* length) = 0;
    virtual int32_t descriptorOp6(uint32_t index, char* buffer, uint32_t length) = 0;
    virtual int32_t getPropertyLength(const char* key, uint32_t* length) = 0;
    virtual int32_t getProperty(const char* key, char* buffer, uint32_t length) = 0;
    virtual int32_t getConstantValue(uint32_t* value) = 0;
    virtual int32_t channelPropertyOp4(uint32_t group, uint32_t* count) = 0;
    virtual int32_t channelPropertyOp5(uint32_t group, uint32_t item, uint32_t* count) = 0;
    virtual int32_t channelPropertyOp6(uint32_t group, uint32_t item, uint32_t n, uint32_t* length) = 0;
    virtual int32_t channelPropertyOp7(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length) = 0;
    virtual int32_t presetOp4(Word) = 0;
    virtual int32_t presetOp5(Word, Word) = 0;
    virtual int32_t presetOp6(Word, Word, Word) = 0;
    virtual int32_t presetOp7(Word, Word) = 0;
    virtual int32_t presetOp9(Word, Word, int32_t* out) = 0;
    virtual int32_t encoderAssignOp4(uint32_t* count) = 0;
    virtual int32_t encoderAssignOp5(uint32_t entry, uint32_t* size) = 0;
    virtual int32_t encoderAssignOp6(uint32_t entry, uint32_t n, uint32_t* value) = 0;
};

class CKestrelPluginHostImpl final : public IKestrelPluginHost {
public:
    CKestrelPluginHostImpl(int32_t key, std::shared_ptr<CKestrelPluginFactory> factory)
        : factory_(std::move(factory)), key_(key)
    {
    }
    // The plug-in goes first, then the system object, then the loader (and
    // with it the library).
    ~CKestrelPluginHostImpl() override;

    std::shared_ptr<Kestrel::IKestrelSystem_213> getSystem() override { return system_; }
    std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> getPlugin() override { return plugin_; }
    int32_t createPlugin(const std::string& path, std::shared_ptr<IKestrelHostLibSetFactory> setFactory,
                         int32_t firstFigure, int32_t secondFigure, int32_t samplingRate) override;
    int32_t deletePlugin() override;
    int32_t getParameterCount(uint32_t* count) override;
    int32_t getCountDifference(uint32_t* count) override;
    int32_t getSubCount(uint32_t* count) override;
    int32_t parameterInfoOp4(int32_t param, uint32_t integerForm, float* out) override;
    int32_t parameterInfoOp5(int32_t param, float value, uint32_t* out) override;
    int32_t parameterInfoOp6(int32_t param, Word, Word) override;
    int32_t parameterInfoOp7(int32_t param, float, Word) override;
    int32_t parameterInfoOp8(int32_t param, Word, Word, Word) override;
    int32_t parameterInfoOp9(int32_t param, Word, Word) override;
    int32_t parameterInfoOp12(int32_t param, Word) override;
    int32_t parameterInfoOp61(int32_t param, Word) override;
    int32_t parameterInfoOp13(int32_t param, char* buffer, Word size) override;
    int32_t parameterInfoOp14(int32_t param, Word, Word) override;
    int32_t getParameterValue(int32_t param, uint32_t* value) override;
    int32_t getParameterMin(int32_t param, uint32_t* value) override;
    int32_t getParameterMax(int32_t param, uint32_t* value) override;
    int32_t parameterInfoOp65(int32_t param, int32_t* out) override;
    int32_t parameterInfoOp66(int32_t param, int32_t* out) override;
    int32_t parameterInfoOp67(int32_t param, int32_t* out) override;
    int32_t parameterInfoOp20(int32_t param, Word, Word) override;
    int32_t parameterInfoOp31(int32_t param, Word, Word) override;
    int32_t parameterInfoOp32(int32_t param, Word) override;
    int32_t parameterInfoOp33(int32_t param, Word) override;
    int32_t parameterInfoOp34(int32_t param, Word* out) override;
    int32_t parameterInfoOp35(int32_t param, Word* out) override;
    int32_t parameterInfoOp68(int32_t param, Word, Word) override;
    int32_t parameterInfoOp79(int32_t param, Word, Word, Word) override;
    int32_t parameterInfoOp80(int32_t param, Word, Word, Word) override;
    int32_t applyParameterValues(const uint32_t* current, const uint32_t* values, Word kind) override;
    int32_t internalOp5(int32_t param, int32_t* changed) override;
    int32_t internalOp6() override;
    int32_t internalOp7(int32_t param, uint32_t* counter) override;
    int32_t descriptorOp4(uint32_t* count) override;
    int32_t descriptorOp5(uint32_t index, uint32_t* length) override;
    int32_t descriptorOp6(uint32_t index, char* buffer, uint32_t length) override;
    int32_t getPropertyLength(const char* key, uint32_t* length) override;
    int32_t getProperty(const char* key, char* buffer, uint32_t length) override;
    int32_t getConstantValue(uint32_t* value) override;
    int32_t channelPropertyOp4(uint32_t group, uint32_t* count) override;
    int32_t channelPropertyOp5(uint32_t group, uint32_t item, uint32_t* count) override;
    int32_t channelPropertyOp6(uint32_t group, uint32_t item, uint32_t n, uint32_t* length) override;
    int32_t channelPropertyOp7(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length) override;
    int32_t presetOp4(Word) override;
    int32_t presetOp5(Word, Word) override;
    int32_t presetOp6(Word, Word, Word) override;
    int32_t presetOp7(Word, Word) override;
    int32_t presetOp9(Word, Word, int32_t* out) override;
    int32_t encoderAssignOp4(uint32_t* count) override;
    int32_t encoderAssignOp5(uint32_t entry, uint32_t* size) override;
    int32_t encoderAssignOp6(uint32_t entry, uint32_t n, uint32_t* value) override;

    // Why the last createPlugin made nothing (the loader's text), for the log.
    const std::string& lastError() const { return lastError_; }

private:
    template <class I, class Call>
    int32_t forward(const Foundation::Guid& iid, Call call);
    template <class I, class T, class Call>
    int32_t guarded(const Foundation::Guid& iid, T* out, Call call);

    std::shared_ptr<CKestrelPluginFactory> factory_;
    std::shared_ptr<Kestrel::IKestrelSystem_213> system_;
    std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> plugin_;
    int32_t key_;
    std::string lastError_;
};

// A new plug-in host with a loader of its own; null when either cannot be made.
std::shared_ptr<IKestrelPluginHost> createPluginHost(int32_t key);

// The set factory: makes the objects the registry and its hosts need.
class IKestrelHostLibSetFactory {
public:
    virtual ~IKestrelHostLibSetFactory() = default;
    virtual std::shared_ptr<IKestrelPluginHost> createPluginHost(int32_t key) = 0;
    virtual std::shared_ptr<Kestrel::IKestrelSystem_213> createSystem(int32_t key, int32_t firstFigure,
                                                                      int32_t secondFigure, int32_t samplingRate) = 0;
};

class CKestrelHostLibSetFactoryImpl final : public IKestrelHostLibSetFactory {
public:
    std::shared_ptr<IKestrelPluginHost> createPluginHost(int32_t key) override;
    std::shared_ptr<Kestrel::IKestrelSystem_213> createSystem(int32_t key, int32_t firstFigure, int32_t secondFigure,
                                                              int32_t samplingRate) override;
};

// An interface pointer that is released when the last owner goes.
template <class I>
std::shared_ptr<I> adoptInterface(I* p)
{
    return std::shared_ptr<I>(p, [](I* x) {
        if (x)
            x->Release();
    });
}

} // namespace KestrelHost
