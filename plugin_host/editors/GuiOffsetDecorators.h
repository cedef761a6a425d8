// The editor's side of an editor for one half of a dual-mono plug-in: the
// system GUI the editor calls and the editor the host calls, each turning
// parameter numbers and meter values between the half's numbering and the
// plug-in's. Calls into the system GUI run under the host's lock; calls
// into the editor take none.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <kestrel/Interfaces.h>

#include "CountedObject.h"
#include "OffsetConverters.h"

namespace KestrelHost {

class CKestrelSystemGuiOffsetDecorator final : public CountedObject<Kestrel::IKestrelSystemGui_212> {
public:
    CKestrelSystemGuiOffsetDecorator(std::shared_ptr<std::recursive_mutex> lock,
                                     std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui,
                                     std::shared_ptr<IPluginOffsetConverter> parameters,
                                     std::shared_ptr<IPluginOffsetConverter> meters)
        : lock_(std::move(lock)), gui_(std::move(gui)), parameters_(std::move(parameters)), meters_(std::move(meters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;

    using W = Kestrel::Word;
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
    int32_t systemGuiOp14(W a, W b, W c) override;

private:
    template <class Call>
    int32_t locked(uint32_t noLockCode, Call call);
    template <class Call>
    int32_t withParameter(int32_t param, Call call);

    std::shared_ptr<std::recursive_mutex> lock_;
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui_;
    std::shared_ptr<IPluginOffsetConverter> parameters_;
    std::shared_ptr<IPluginOffsetConverter> meters_;
};

class CKestrelPluginGuiOffsetDecorator final : public CountedObject<KestrelPlugin::IKestrelPluginGui_224> {
public:
    CKestrelPluginGuiOffsetDecorator(std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor,
                                     std::shared_ptr<IPluginOffsetConverter> parameters,
                                     std::shared_ptr<IPluginOffsetConverter> meters)
        : editor_(std::move(editor)), parameters_(std::move(parameters)), meters_(std::move(meters))
    {
    }
    void* QueryInterface(const Foundation::Guid* iid) override;

    using W = Kestrel::Word;
    int32_t guiOp4(W a) override;
    int32_t detach() override;
    int32_t guiOp6(W a, W b) override;
    int32_t guiOp7(W a) override;
    int32_t guiOp8(float a) override;
    int32_t guiOp9() override;
    int32_t guiOp10() override;
    int32_t guiOp11() override;
    int32_t guiOp12(W a, W b, W c, W d) override;
    int32_t guiOp13(W a) override;
    int32_t guiOp14(W a, W b, W c, W d) override;
    int32_t guiOp15(W a, W b, W c) override;
    int32_t guiOp16(W a, W b, W c) override;
    // A change notice: a parameter outside the half is dropped (0x80000003).
    int32_t guiOp17(W kind, W number, W value) override;
    int32_t attach(W window, W a, W b, W mode) override;
    // The parameter the editor names, turned into the plug-in's number.
    int32_t guiOp19(W first, W second, W out) override;
    int32_t guiOp20(W a) override;
    int32_t guiOp21(W a, W b, W c) override;
    int32_t guiOp22(W a, W b, W c) override;
    int32_t guiOp23(W a, W b, W c) override;
    int32_t guiOp24(W a, W b, W c) override;
    int32_t guiOp25(W a) override;
    int32_t guiOp26() override;
    int32_t guiOp27(W a, W b, W c) override;
    int32_t guiOp28(W a, W b, W c) override;
    int32_t guiOp29(W a, W b, W c) override;
    int32_t guiOp30(float a, float b) override;

private:
    template <class Call>
    int32_t forward(Call call);

    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor_;
    std::shared_ptr<IPluginOffsetConverter> parameters_;
    std::shared_ptr<IPluginOffsetConverter> meters_;
};

// Each holds one reference of the new object; null when it cannot be made.
std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGuiOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters);
std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> createKestrelPluginGuiOffsetDecorator(
    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters);

} // namespace KestrelHost
