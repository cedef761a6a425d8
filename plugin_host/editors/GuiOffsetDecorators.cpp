#include "GuiOffsetDecorators.h"

#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using W = Kestrel::Word;
} // namespace

void* CKestrelSystemGuiOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<Kestrel::IKestrelSystemGui_212>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelSystemGui_203_iid, &Kestrel::IKestrelSystemGui_212_iid});
}

template <class Call>
int32_t CKestrelSystemGuiOffsetDecorator::locked(uint32_t noLockCode, Call call)
{
    return offsetcall::locked(lock_, gui_.get(), noLockCode, call);
}

template <class Call>
int32_t CKestrelSystemGuiOffsetDecorator::withParameter(int32_t param, Call call)
{
    return offsetcall::withParameter(lock_, gui_.get(), parameters_.get(), param, call);
}

int32_t CKestrelSystemGuiOffsetDecorator::setParameter(int32_t param, W value)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.setParameter(p, value); });
}
int32_t CKestrelSystemGuiOffsetDecorator::getParameter(int32_t param, uint32_t* value)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.getParameter(p, value); });
}
int32_t CKestrelSystemGuiOffsetDecorator::setParameters(const uint32_t* values, int32_t first, W bytes)
{
    return withParameter(first, [&](auto& g, int32_t p) { return g.setParameters(values, p, bytes); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp7(float v)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp7(v); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp8(W a, W b, W c)
{
    return locked(0x80000003, [&](auto& g) { return g.systemGuiOp8(a, b, c); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp9(W a, W b, W c)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp9(a, b, c); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp11()
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp11(); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp12(int32_t param, W a, W b, W c, W d)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.systemGuiOp12(p, a, b, c, d); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp13(int32_t param)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.systemGuiOp13(p); });
}
int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp14(W a, W b, W c)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp14(a, b, c); });
}

// A half's meters: the first value of every pair becomes the half's own
// channel; the second keeps what the plug-in delivered.
int32_t CKestrelSystemGuiOffsetDecorator::getMeters(float* values, W bytes)
{
    if (!gui_)
        return code(0x80000001);
    if (!meters_)
        return code(0x80000002);
    if (!lock_)
        return code(0x80000003);
    std::lock_guard<std::recursive_mutex> guard(*lock_);
    int32_t r = gui_->getMeters(values, bytes);
    if (r < 0)
        return compose(r, 0x80000004);
    const uint32_t n = uint32_t(bytes / 4);
    if (n > 0 && !values)
        return code(0x80000004);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t src = 0, dst = 0;
        if ((r = meters_->toPluginNumber(i, &src)) < 0)
            return compose(r, 0x80000005);
        if ((r = meters_->toSideNumber(i, &dst)) < 0)
            return compose(r, 0x80000006);
        if (src < n && dst < n)
            values[dst] = values[src];
    }
    return r;
}

void* CKestrelPluginGuiOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KestrelPlugin::IKestrelPluginGui_224>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelPluginGui_203_iid, &Kestrel::IKestrelPluginGui_224_iid});
}

template <class Call>
int32_t CKestrelPluginGuiOffsetDecorator::forward(Call call)
{
    if (!editor_)
        return code(0x80000001);
    const int32_t r = call(*editor_);
    return r < 0 ? compose(r, 0x80000002) : r;
}

#define TO_EDITOR(call) return forward([&](KestrelPlugin::IKestrelPluginGui_224& e) { return e.call; })
int32_t CKestrelPluginGuiOffsetDecorator::guiOp4(W a) { TO_EDITOR(guiOp4(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::detach() { TO_EDITOR(detach()); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp6(W a, W b) { TO_EDITOR(guiOp6(a, b)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp7(W a) { TO_EDITOR(guiOp7(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp8(float a) { TO_EDITOR(guiOp8(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp9() { TO_EDITOR(guiOp9()); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp10() { TO_EDITOR(guiOp10()); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp11() { TO_EDITOR(guiOp11()); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp12(W a, W b, W c, W d) { TO_EDITOR(guiOp12(a, b, c, d)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp13(W a) { TO_EDITOR(guiOp13(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp14(W a, W b, W c, W d) { TO_EDITOR(guiOp14(a, b, c, d)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp15(W a, W b, W c) { TO_EDITOR(guiOp15(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp16(W a, W b, W c) { TO_EDITOR(guiOp16(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::attach(W window, W a, W b, W mode) { TO_EDITOR(attach(window, a, b, mode)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp20(W a) { TO_EDITOR(guiOp20(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp21(W a, W b, W c) { TO_EDITOR(guiOp21(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp22(W a, W b, W c) { TO_EDITOR(guiOp22(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp23(W a, W b, W c) { TO_EDITOR(guiOp23(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp24(W a, W b, W c) { TO_EDITOR(guiOp24(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp25(W a) { TO_EDITOR(guiOp25(a)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp26() { TO_EDITOR(guiOp26()); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp27(W a, W b, W c) { TO_EDITOR(guiOp27(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp28(W a, W b, W c) { TO_EDITOR(guiOp28(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp29(W a, W b, W c) { TO_EDITOR(guiOp29(a, b, c)); }
int32_t CKestrelPluginGuiOffsetDecorator::guiOp30(float a, float b) { TO_EDITOR(guiOp30(a, b)); }
#undef TO_EDITOR

int32_t CKestrelPluginGuiOffsetDecorator::guiOp17(W kind, W number, W value)
{
    if (!editor_)
        return code(0x80000001);
    W n = number;
    if (kind == 0) {
        if (!parameters_)
            return code(0x80000002);
        uint32_t outer = 0;
        const int32_t s = parameters_->toSideNumber(uint32_t(number), &outer);
        if (s < 0)
            return compose(s, 0x80000003);
        n = outer;
    }
    const int32_t r = editor_->guiOp17(kind, n, value);
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t CKestrelPluginGuiOffsetDecorator::guiOp19(W first, W second, W out)
{
    if (!editor_)
        return code(0x80000001);
    if (!parameters_)
        return code(0x80000002);
    int32_t local = 0;
    const int32_t r = editor_->guiOp19(first, second, W(&local));
    if (r < 0 || local < 0)
        return compose(r, 0x80000003);
    uint32_t inner = 0;
    const int32_t s = parameters_->toPluginNumber(uint32_t(local), &inner);
    if (s < 0)
        return compose(s, 0x80000004);
    if (out)
        *reinterpret_cast<int32_t*>(out) = int32_t(inner);
    return s;
}

std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGuiOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        auto* d = new CKestrelSystemGuiOffsetDecorator(std::move(lock), std::move(gui), std::move(parameters), std::move(meters));
        auto* p = static_cast<Kestrel::IKestrelSystemGui_212*>(d->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid));
        return adoptInterface(p);
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> createKestrelPluginGuiOffsetDecorator(
    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        auto* d = new CKestrelPluginGuiOffsetDecorator(std::move(editor), std::move(parameters), std::move(meters));
        auto* p = static_cast<KestrelPlugin::IKestrelPluginGui_224*>(d->QueryInterface(&Kestrel::IKestrelPluginGui_224_iid));
        return adoptInterface(p);
    } catch (...) {
        return nullptr;
    }
}

} // namespace KestrelHost
