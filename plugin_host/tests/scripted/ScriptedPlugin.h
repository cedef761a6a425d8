// A plug-in of the oldest revision only (the plug-in object, parameter
// information, internal and preset interfaces of 203) whose answers a test sets:
// its counts, the floats it reports, whether its parameters changed, and
// whether it throws. It shows what the host's fallbacks and barriers make
// of a plug-in the shipped ones never imitate.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include <kestrel/Interfaces.h>

namespace scripted {

struct Script {
    uint32_t count = 6;
    uint32_t subCount = 2;
    float reading = 0.0f;      // what #18, #19 and the preset's #8 report
    int32_t readAnswer = 0;    // and their result
    float lastWritten = 0.0f;  // what #40 was handed
    int32_t changed = 0;       // what #5 of the internal interface reports
    int32_t changedAnswer = 0; // its result
    bool throwing = false;     // every parameter operation throws
};

using Kestrel::Word;

class ScriptedPlugin final : public KestrelPlugin::IKestrelPlugin_203,
                             public KVP::IParameterInfoProvider_203,
                             public KVP::IParameterInfoProviderInternal_203,
                             public KVP::IPresetData_203 {
public:
    explicit ScriptedPlugin(Script& script) : s_(script) {}

    void destroy(uint32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    void* QueryInterface(const Foundation::Guid* iid) override
    {
        void* p = nullptr;
        if (Foundation::isEqualGuid(*iid, Foundation::IUnknown_iid) ||
            Foundation::isEqualGuid(*iid, Kestrel::IKestrelPlugin_203_iid))
            p = static_cast<KestrelPlugin::IKestrelPlugin_203*>(this);
        else if (Foundation::isEqualGuid(*iid, Kestrel::IParameterInfoProvider_203_iid))
            p = static_cast<KVP::IParameterInfoProvider_203*>(this);
        else if (Foundation::isEqualGuid(*iid, Kestrel::IParameterInfoProviderInternal_203_iid))
            p = static_cast<KVP::IParameterInfoProviderInternal_203*>(this);
        else if (Foundation::isEqualGuid(*iid, Kestrel::IPresetData_203_iid))
            p = static_cast<KVP::IPresetData_203*>(this);
        if (p)
            AddRef();
        return p;
    }
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override
    {
        const int32_t left = --references_;
        if (left == 0)
            destroy(1);
        return left;
    }

#define SCRIPTED_PLUGIN(n, ...) \
    int32_t pluginOp##n(__VA_ARGS__) override { return 0; }
    SCRIPTED_PLUGIN(4, Word)
    SCRIPTED_PLUGIN(5, Word, Word, Word, Word)
    SCRIPTED_PLUGIN(6, Word)
    SCRIPTED_PLUGIN(7, Word)
    SCRIPTED_PLUGIN(8, Word, Word)
    SCRIPTED_PLUGIN(9, Word)
    SCRIPTED_PLUGIN(10, Word, Word)
    SCRIPTED_PLUGIN(11, Word)
    SCRIPTED_PLUGIN(12, Word, Word)
    SCRIPTED_PLUGIN(13, Word)
    SCRIPTED_PLUGIN(14, Word, Word)
    SCRIPTED_PLUGIN(15, Word)
    SCRIPTED_PLUGIN(16, Word, Word, Word)
    SCRIPTED_PLUGIN(17, Word, Word, Word)
    SCRIPTED_PLUGIN(18, Word)
    SCRIPTED_PLUGIN(19, Word, Word)
    SCRIPTED_PLUGIN(20)
    SCRIPTED_PLUGIN(21)
    SCRIPTED_PLUGIN(22, Word, Word, Word, Word, Word, Word, Word, Word)
    SCRIPTED_PLUGIN(23, Word, Word, Word, float, Word)
    SCRIPTED_PLUGIN(24)
#undef SCRIPTED_PLUGIN

    int32_t toFloat(int32_t p, uint32_t integerForm, float* out) override
    {
        run();
        *out = float(integerForm);
        return 0;
    }
    int32_t toInteger(int32_t p, float value, uint32_t* out) override
    {
        run();
        *out = uint32_t(value);
        return 0;
    }
    int32_t getCount(uint32_t* n) override { return run(), *n = s_.count, 0; }
    int32_t getSubCount(uint32_t* n) override { return run(), *n = s_.subCount, 0; }
    int32_t getValueFloat(int32_t p, float* out) override { return run(), *out = float(10 + p), 0; }
    int32_t getMinFloat(int32_t, float* out) override { return run(), *out = 0.0f, 0; }
    int32_t getMaxFloat(int32_t, float* out) override { return run(), *out = 100.0f, 0; }
    int32_t op18(int32_t, float* out) override { return run(), *out = s_.reading, s_.readAnswer; }
    int32_t op19(int32_t, float* out) override { return run(), *out = s_.reading, s_.readAnswer; }
    int32_t setValueFloat(int32_t, float) override { return run(); }
    int32_t op40(int32_t, float v) override { return run(), s_.lastWritten = v, 0; }

#define SCRIPTED_INFO(name, ...) \
    int32_t name(__VA_ARGS__) override { return run(); }
    SCRIPTED_INFO(op6, int32_t, Word, Word)
    SCRIPTED_INFO(op7, int32_t, float, Word)
    SCRIPTED_INFO(op8, int32_t, Word, Word, Word)
    SCRIPTED_INFO(op9, int32_t, Word, Word)
    SCRIPTED_INFO(op12, int32_t, Word)
    SCRIPTED_INFO(getName, int32_t, char*, Word)
    SCRIPTED_INFO(op14, int32_t, Word, Word)
    SCRIPTED_INFO(op20, int32_t, Word, Word)
    SCRIPTED_INFO(op21, int32_t, Word)
    SCRIPTED_INFO(op22, int32_t, Word, Word, Word)
    SCRIPTED_INFO(op23, int32_t, Word, Word)
    SCRIPTED_INFO(op24, int32_t, Word)
    SCRIPTED_INFO(op25, int32_t, Word, Word)
    SCRIPTED_INFO(op26, int32_t, Word, Word)
    SCRIPTED_INFO(op27, int32_t, Word)
    SCRIPTED_INFO(op28, int32_t, Word, Word)
    SCRIPTED_INFO(op29, int32_t, Word, Word)
    SCRIPTED_INFO(op30, int32_t, Word, Word)
    SCRIPTED_INFO(op31, int32_t, Word, Word)
    SCRIPTED_INFO(op32, int32_t, Word)
    SCRIPTED_INFO(op33, int32_t, Word)
    SCRIPTED_INFO(op34, int32_t, Word)
    SCRIPTED_INFO(op35, int32_t, Word)
    SCRIPTED_INFO(op36, int32_t, Word)
    SCRIPTED_INFO(op37, int32_t, Word)
    SCRIPTED_INFO(op38, int32_t, Word)
    SCRIPTED_INFO(op41, int32_t, float)
    SCRIPTED_INFO(op42, int32_t, float)
    SCRIPTED_INFO(op43, int32_t, float)
    SCRIPTED_INFO(op44, int32_t, Word)
    SCRIPTED_INFO(op45, int32_t, Word)
    SCRIPTED_INFO(op46, int32_t, Word)
    SCRIPTED_INFO(op47, int32_t, Word)
    SCRIPTED_INFO(op48, int32_t, Word)
    SCRIPTED_INFO(op49, int32_t, Word)
    SCRIPTED_INFO(op50, int32_t, Word)
    SCRIPTED_INFO(op51, int32_t, Word)
    SCRIPTED_INFO(op52, int32_t, Word)
    SCRIPTED_INFO(op53, int32_t, Word)
    SCRIPTED_INFO(op54, int32_t, Word)
    SCRIPTED_INFO(op55, Word, Word, Word)
    SCRIPTED_INFO(op56, Word, Word)
    SCRIPTED_INFO(op57, Word, Word, Word)
    SCRIPTED_INFO(op58, Word, Word, Word)
    SCRIPTED_INFO(op59, Word, Word)
    SCRIPTED_INFO(op60, Word, Word, Word)
#undef SCRIPTED_INFO

    int32_t apply(const uint32_t*, const uint32_t*, Word) override { return run(); }
    int32_t getChanged(int32_t, int32_t* changed) override
    {
        run();
        if (s_.changedAnswer >= 0)
            *changed = s_.changed;
        return s_.changedAnswer;
    }
    int32_t internalOp6() override { return run(); }

    int32_t presetOp4(Word) override { return run(); }
    int32_t presetOp5(Word, Word) override { return run(); }
    int32_t presetOp6(Word, Word, Word) override { return run(); }
    int32_t presetOp7(Word, Word) override { return run(); }
    int32_t getPresetFloat(Word, Word, float* out) override { return run(), *out = s_.reading, s_.readAnswer; }

private:
    ~ScriptedPlugin() = default;
    int32_t run() const
    {
        if (s_.throwing)
            throw std::runtime_error("scripted plug-in failure");
        return 0;
    }
    Script& s_;
    std::atomic<int32_t> references_{0};
};

} // namespace scripted
