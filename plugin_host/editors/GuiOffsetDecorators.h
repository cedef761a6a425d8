// The editor's side of an editor for one half of a dual-mono plug-in: the
// system GUI the editor calls and the editor the host calls, each turning
// parameter numbers and meter values between the half's numbering and the
// plug-in's. Calls into the system GUI run under the host's lock; calls
// into the editor take none. The TQ library's tables differ at their ends
// (its system GUI has a further operation at #14, its editors end at #25),
// so each side is one core over the operations both tables share.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <kestrel/Interfaces.h>

#include "CountedObject.h"
#include "OffsetConverters.h"

namespace KestrelHost {

// #4-#13 of either library's system GUI.
template <class Table>
class SystemGuiOffsetCore : public CountedObject<Table> {
public:
    using W = Kestrel::Word;
    SystemGuiOffsetCore(std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Table> gui,
                        std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters)
        : lock_(std::move(lock)), gui_(std::move(gui)), parameters_(std::move(parameters)), meters_(std::move(meters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t setParameter(int32_t param, W value) override;
    int32_t getParameter(int32_t param, uint32_t* value) override;
    int32_t setParameters(const uint32_t* values, int32_t first, W bytes) override;
    int32_t systemGuiOp7(float v) override;
    int32_t systemGuiOp8(W a, W b, W c) override;
    int32_t systemGuiOp9(W a, W b, W c) override;
    int32_t getMeters(float* values, W bytes) override;
    int32_t systemGuiOp11() override;
    int32_t systemGuiOp12(int32_t param, W a, W b, W c, W d) override;
    int32_t systemGuiOp13(int32_t param) override;

protected:
    template <class Call>
    int32_t locked(uint32_t noLockCode, Call call)
    {
        return offsetcall::locked(lock_, gui_.get(), noLockCode, call);
    }
    template <class Call>
    int32_t withParameter(int32_t param, Call call)
    {
        return offsetcall::withParameter(lock_, gui_.get(), parameters_.get(), param, call);
    }

    std::shared_ptr<std::recursive_mutex> lock_;
    std::shared_ptr<Table> gui_;
    std::shared_ptr<IPluginOffsetConverter> parameters_;
    std::shared_ptr<IPluginOffsetConverter> meters_;
};

class CKestrelSystemGuiOffsetDecorator final : public SystemGuiOffsetCore<Kestrel::IKestrelSystemGui_212> {
public:
    using SystemGuiOffsetCore::SystemGuiOffsetCore;
    int32_t systemGuiOp14(W a, W b, W c) override;
};

class CKestrelSystemGuiTqOffsetDecorator final : public SystemGuiOffsetCore<Kestrel::tq::IKestrelSystemGui_212> {
public:
    using SystemGuiOffsetCore::SystemGuiOffsetCore;
    int32_t systemGuiOp14(W out1, W out2) override;
    int32_t systemGuiOp15(W a, W b, W c) override;
};

// #4-#25 of either library's editor table. `anyAnswer`: the TQ editors'
// #19 answer is converted whatever its sign; the other library refuses a
// negative one.
template <class Table, bool anyAnswer>
class PluginGuiOffsetCore : public CountedObject<Table> {
public:
    using W = Kestrel::Word;
    PluginGuiOffsetCore(std::shared_ptr<Table> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
                        std::shared_ptr<IPluginOffsetConverter> meters)
        : editor_(std::move(editor)), parameters_(std::move(parameters)), meters_(std::move(meters))
    {
    }
    int32_t guiOp4(W a) override { return forward([&](auto& e) { return e.guiOp4(a); }); }
    int32_t detach() override { return forward([&](auto& e) { return e.detach(); }); }
    int32_t guiOp6(W a, W b) override { return forward([&](auto& e) { return e.guiOp6(a, b); }); }
    int32_t guiOp7(W a) override { return forward([&](auto& e) { return e.guiOp7(a); }); }
    int32_t guiOp8(float a) override { return forward([&](auto& e) { return e.guiOp8(a); }); }
    int32_t guiOp9() override { return forward([&](auto& e) { return e.guiOp9(); }); }
    int32_t guiOp10() override { return forward([&](auto& e) { return e.guiOp10(); }); }
    int32_t guiOp11() override { return forward([&](auto& e) { return e.guiOp11(); }); }
    int32_t guiOp12(W a, W b, W c, W d) override { return forward([&](auto& e) { return e.guiOp12(a, b, c, d); }); }
    int32_t guiOp13(W a) override { return forward([&](auto& e) { return e.guiOp13(a); }); }
    int32_t guiOp14(W a, W b, W c, W d) override { return forward([&](auto& e) { return e.guiOp14(a, b, c, d); }); }
    int32_t guiOp15(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp15(a, b, c); }); }
    int32_t guiOp16(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp16(a, b, c); }); }
    // A change notice: a parameter outside the half is dropped (0x80000003).
    int32_t guiOp17(W kind, W number, W value) override;
    int32_t attach(W window, W a, W b, W mode) override
    {
        return forward([&](auto& e) { return e.attach(window, a, b, mode); });
    }
    // The parameter the editor names, turned into the plug-in's number.
    int32_t guiOp19(W first, W second, W out) override;
    int32_t guiOp20(W a) override { return forward([&](auto& e) { return e.guiOp20(a); }); }
    int32_t guiOp21(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp21(a, b, c); }); }
    int32_t guiOp22(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp22(a, b, c); }); }
    int32_t guiOp23(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp23(a, b, c); }); }
    int32_t guiOp24(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp24(a, b, c); }); }
    int32_t guiOp25(W a) override { return forward([&](auto& e) { return e.guiOp25(a); }); }

protected:
    template <class Call>
    int32_t forward(Call call)
    {
        if (!editor_)
            return Kestrel::code(0x80000001);
        const int32_t r = call(*editor_);
        return r < 0 ? Kestrel::compose(r, 0x80000002) : r;
    }

    std::shared_ptr<Table> editor_;
    std::shared_ptr<IPluginOffsetConverter> parameters_;
    std::shared_ptr<IPluginOffsetConverter> meters_;
};

class CKestrelPluginGuiOffsetDecorator final : public PluginGuiOffsetCore<KestrelPlugin::IKestrelPluginGui_224, false> {
public:
    using PluginGuiOffsetCore::PluginGuiOffsetCore;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t guiOp26() override { return forward([&](auto& e) { return e.guiOp26(); }); }
    int32_t guiOp27(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp27(a, b, c); }); }
    int32_t guiOp28(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp28(a, b, c); }); }
    int32_t guiOp29(W a, W b, W c) override { return forward([&](auto& e) { return e.guiOp29(a, b, c); }); }
    int32_t guiOp30(float a, float b) override { return forward([&](auto& e) { return e.guiOp30(a, b); }); }
};

class CKestrelPluginGuiTqOffsetDecorator final : public PluginGuiOffsetCore<KestrelPlugin::tq::IKestrelPluginGui_218, true> {
public:
    using PluginGuiOffsetCore::PluginGuiOffsetCore;
    void* QueryInterface(const Foundation::Guid* iid) override;
};

// Each holds one reference of the new object; null when it cannot be made.
std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGuiOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters);
std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> createKestrelPluginGuiOffsetDecorator(
    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters);
std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> createKestrelSystemGuiTqOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters);
// Made over the editor's revision 218 table.
std::shared_ptr<KestrelPlugin::tq::IKestrelPluginGui_218> createKestrelPluginGuiTqOffsetDecorator(
    std::shared_ptr<KestrelPlugin::tq::IKestrelPluginGui_218> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters);

} // namespace KestrelHost
