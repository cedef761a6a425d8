#include "GuiOffsetDecorators.h"

#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using W = Kestrel::Word;

template <class I>
std::shared_ptr<I> adopted(I* made)
{
    auto* p = static_cast<I*>(made->QueryInterface(&Foundation::IUnknown_iid));
    return adoptInterface(p);
}
} // namespace

template <class Table>
void* SystemGuiOffsetCore<Table>::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<Table>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelSystemGui_203_iid, &Kestrel::IKestrelSystemGui_212_iid});
}

template <class Table>
int32_t SystemGuiOffsetCore<Table>::setParameter(int32_t param, W value)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.setParameter(p, value); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::getParameter(int32_t param, uint32_t* value)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.getParameter(p, value); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::setParameters(const uint32_t* values, int32_t first, W bytes)
{
    return withParameter(first, [&](auto& g, int32_t p) { return g.setParameters(values, p, bytes); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp7(float v)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp7(v); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp8(W a, W b, W c)
{
    return locked(0x80000003, [&](auto& g) { return g.systemGuiOp8(a, b, c); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp9(W a, W b, W c)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp9(a, b, c); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp11()
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp11(); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp12(int32_t param, W a, W b, W c, W d)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.systemGuiOp12(p, a, b, c, d); });
}
template <class Table>
int32_t SystemGuiOffsetCore<Table>::systemGuiOp13(int32_t param)
{
    return withParameter(param, [&](auto& g, int32_t p) { return g.systemGuiOp13(p); });
}

// A half's meters: the first value of every pair becomes the half's own
// channel; the second keeps what the plug-in delivered.
template <class Table>
int32_t SystemGuiOffsetCore<Table>::getMeters(float* values, W bytes)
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

template class SystemGuiOffsetCore<Kestrel::IKestrelSystemGui_212>;
template class SystemGuiOffsetCore<Kestrel::tq::IKestrelSystemGui_212>;

int32_t CKestrelSystemGuiOffsetDecorator::systemGuiOp14(W a, W b, W c)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp14(a, b, c); });
}
int32_t CKestrelSystemGuiTqOffsetDecorator::systemGuiOp14(W out1, W out2)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp14(out1, out2); });
}
int32_t CKestrelSystemGuiTqOffsetDecorator::systemGuiOp15(W a, W b, W c)
{
    return locked(0x80000002, [&](auto& g) { return g.systemGuiOp15(a, b, c); });
}

template <class Table, bool anyAnswer>
int32_t PluginGuiOffsetCore<Table, anyAnswer>::guiOp17(W kind, W number, W value)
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

template <class Table, bool anyAnswer>
int32_t PluginGuiOffsetCore<Table, anyAnswer>::guiOp19(W first, W second, W out)
{
    if (!editor_)
        return code(0x80000001);
    if (!parameters_)
        return code(0x80000002);
    int32_t local = 0;
    const int32_t r = editor_->guiOp19(first, second, W(&local));
    if (r < 0 || (!anyAnswer && local < 0))
        return compose(r, 0x80000003);
    uint32_t inner = 0;
    const int32_t s = parameters_->toPluginNumber(uint32_t(local), &inner);
    if (s < 0)
        return compose(s, 0x80000004);
    if (out)
        *reinterpret_cast<int32_t*>(out) = int32_t(inner);
    return s;
}

template class PluginGuiOffsetCore<KestrelPlugin::IKestrelPluginGui_224, false>;
template class PluginGuiOffsetCore<KestrelPlugin::tq::IKestrelPluginGui_218, true>;

void* CKestrelPluginGuiOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KestrelPlugin::IKestrelPluginGui_224>(
        this, iid,
        {&Foundation::IUnknown_iid, &Kestrel::IKestrelPluginGui_203_iid, &Kestrel::IKestrelPluginGui_212_iid,
         &Kestrel::IKestrelPluginGui_213_iid, &Kestrel::IKestrelPluginGui_216_iid, &Kestrel::IKestrelPluginGui_218_iid,
         &Kestrel::IKestrelPluginGui_224_iid});
}

void* CKestrelPluginGuiTqOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KestrelPlugin::tq::IKestrelPluginGui_218>(
        this, iid,
        {&Foundation::IUnknown_iid, &Kestrel::IKestrelPluginGui_203_iid, &Kestrel::IKestrelPluginGui_212_iid,
         &Kestrel::IKestrelPluginGui_213_iid, &Kestrel::IKestrelPluginGui_216_iid, &Kestrel::IKestrelPluginGui_218_iid});
}

std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGuiOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        return adopted<Kestrel::IKestrelSystemGui_212>(new CKestrelSystemGuiOffsetDecorator(
            std::move(lock), std::move(gui), std::move(parameters), std::move(meters)));
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> createKestrelPluginGuiOffsetDecorator(
    std::shared_ptr<KestrelPlugin::IKestrelPluginGui_224> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        return adopted<KestrelPlugin::IKestrelPluginGui_224>(
            new CKestrelPluginGuiOffsetDecorator(std::move(editor), std::move(parameters), std::move(meters)));
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> createKestrelSystemGuiTqOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> gui,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        return adopted<Kestrel::tq::IKestrelSystemGui_212>(new CKestrelSystemGuiTqOffsetDecorator(
            std::move(lock), std::move(gui), std::move(parameters), std::move(meters)));
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<KestrelPlugin::tq::IKestrelPluginGui_218> createKestrelPluginGuiTqOffsetDecorator(
    std::shared_ptr<KestrelPlugin::tq::IKestrelPluginGui_218> editor, std::shared_ptr<IPluginOffsetConverter> parameters,
    std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        return adopted<KestrelPlugin::tq::IKestrelPluginGui_218>(
            new CKestrelPluginGuiTqOffsetDecorator(std::move(editor), std::move(parameters), std::move(meters)));
    } catch (...) {
        return nullptr;
    }
}

} // namespace KestrelHost
