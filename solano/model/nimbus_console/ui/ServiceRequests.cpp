// The platform interface's requests to the engine units and to the
// console's own services: event commands handed to an engine's "Event" item
// (which the communication task publishes and carries over the console
// network), time-code notices to the time-code task, and plug-ins mounted
// through the plug-in host or, while an engine is connected, by the engine.
#include "PlatformInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandRepository.h"
#include "ConsoleEvents.h"
#include "FileRequests.h"
#include "ItemBroker.h"
#include "PluginHostBackend.h"
#include "TimeCode.h"
#include "console/KX40EventListFacade.h"
#include "rack/HostBuilder.h"
#include "requests/RackRequests.h"

namespace UI {

namespace {

constexpr uint32_t kEngineCount = 2;
// Link 0's connection progress once the console is connected to its engine.
constexpr uint32_t kConnected = 5;
constexpr uint32_t kConnecting = 4;
// The longest text an engine's command slot carries; a longer one would
// arrive cut, so it is refused before anything is sent.
constexpr size_t kSlotText = sizeof(TCM_COMMAND::text) - 1;

const char* cardKindName(uint32_t kind)
{
    static const char* const kNames[] = {"ZX", "PX", "WX"};
    return kind < 3 ? kNames[kind] : nullptr;
}

// NAME:VALUE items separated by one space in a buffer of the command's own
// size; an item that does not fit (with the terminator) fails the text.
class EventText {
public:
    explicit EventText(uint32_t size) : buffer_(size, '\0') {}

    EventText& number(const char* name, uint32_t value)
    {
        return add([&](char* b, uint32_t s, uint32_t* n) { return ComControl::appendNamedUInt(b, s, name, value, n); });
    }
    EventText& shortNumber(const char* name, uint32_t value)
    {
        return add(
            [&](char* b, uint32_t s, uint32_t* n) { return ComControl::appendNamedUShort(b, s, name, value, n); });
    }
    EventText& text(const char* name, const char* value, uint32_t length = 0)
    {
        if (value == nullptr) {
            failed_ = true;
            return *this;
        }
        return add([&](char* b, uint32_t s, uint32_t* n) {
            return ComControl::event_putParamStringN(b, s, name, value, length, n);
        });
    }
    bool ok() const { return !failed_; }
    const char* c_str() const { return buffer_.data(); }

private:
    template <class Write>
    EventText& add(Write write)
    {
        if (failed_)
            return *this;
        if (used_ != 0) {
            if (used_ + 2 > buffer_.size()) {
                failed_ = true;
                return *this;
            }
            buffer_[used_++] = ' ';
        }
        uint32_t n = 0;
        if (write(buffer_.data() + used_, uint32_t(buffer_.size() - used_), &n) != 0 || used_ + n >= buffer_.size()) {
            failed_ = true;
            return *this;
        }
        used_ += n;
        buffer_[used_] = '\0';
        return *this;
    }

    std::vector<char> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
};

const char* onOff(uint32_t on) { return on ? "ON" : "OFF"; }

ComControl::PluginRequest toRequest(const KestrelFunc::PluginInfo& p)
{
    ComControl::PluginRequest r;
    r.rack = p.rack;
    r.slot = p.slot;
    r.lr = p.lr;
    r.option = p.option;
    std::memcpy(r.name, p.name, sizeof r.name);
    r.bypassL = p.bypassL;
    r.bypassR = p.bypassR;
    r.result = uint32_t(p.result);
    r.reuse = p.reuse;
    return r;
}

} // namespace

uint32_t PAPlatformInterface::sendEngineEvent(const char* command, const char* text, uint32_t engine)
{
    if (command == nullptr || text == nullptr || std::strlen(text) > kSlotText)
        return kFailed;
    ComControl::IItemBroker* broker = ComControl::itemBroker();
    if (broker == nullptr)
        return kFailed;
    char unit[24] = {};
    char path[48] = {};
    uint32_t r = ComControl::event_makeEngineUnitName(unit, nullptr, sizeof unit, engine);
    if (r == 0)
        r = ComControl::event_joinUnitPath(path, sizeof path, unit, ComControl::event_getItemName(0, nullptr));
    if (r != 0)
        return r;
    void* object = nullptr;
    if (broker->acquireObject(&object, path) != 0 || object == nullptr)
        return kFailed;
    uint32_t target = 0;
    r = sysInfo_.getInt("Communication", engine, "TargetUnitID", 0, &target);
    if (!failedResult(r)) {
        const uint32_t sender = getCurrentTaskId();
        r = static_cast<TCM::ICommunicator*>(static_cast<TCM::CommandRepository*>(object))
                ->post(1, target, command, text, sender, nullptr, 0, nullptr);
    }
    broker->releaseObject(&object, path);
    return r;
}

uint32_t PAPlatformInterface::sendEngineEventToAll(const char* command, const char* text)
{
    uint32_t result = 0;
    for (uint32_t engine = 0; engine < kEngineCount; ++engine)
        if (failedResult(sendEngineEvent(command, text, engine)))
            result = kFailed;
    return result;
}

uint32_t PAPlatformInterface::sendDateSet(const char* text)
{
    return text ? sendEngineEventToAll("dateset", text) : kFailed;
}

uint32_t PAPlatformInterface::sendIdentify(uint32_t type, uint32_t number, uint32_t cardKind, const char* pattern,
                                           uint32_t patternLength, uint32_t out, uint32_t off)
{
    const char* card = cardKindName(cardKind);
    if (card == nullptr)
        return kFailed;
    const uint32_t unit = type < 4 ? unitKindOf(type) * 256 + (number & 0xFF) : number;
    EventText t(54);
    t.number("UNIT", unit).text("CAT", card).text("DIR", out ? "OUT" : "IN").text("SET", off ? "OFF" : "ON");
    t.text("PAT", pattern, patternLength);
    return t.ok() ? sendEngineEventToAll("identify", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::refreshDanteNetwork(uint32_t slot)
{
    EventText t(17);
    t.text("CAT", "WX").number("SLOTNO", slot);
    return t.ok() ? sendEngineEventToAll("refreshDanteNetwork", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::deviceIdentify(uint32_t slot, const char* product, const char* uniqueId, uint32_t on)
{
    EventText t(84);
    t.text("CAT", "WX").number("SLOTNO", slot).text("PRODUCT", product).text("UNIQUEID", uniqueId);
    t.text("SET", onOff(on));
    return t.ok() ? sendEngineEventToAll("deviceidentify", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::mountDeviceIdentify(uint32_t slot, uint32_t rack, uint32_t on)
{
    EventText t(35);
    t.text("CAT", "WX").number("SLOTNO", slot).number("RACKNO", rack).text("SET", onOff(on));
    return t.ok() ? sendEngineEventToAll("mountdeviceidentify", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::portIdentify(uint32_t slot, uint32_t rack, uint32_t unit, uint32_t out,
                                           const char* pattern, uint32_t length, uint32_t on)
{
    EventText t(79);
    t.text("CAT", "WX").number("SLOTNO", slot).number("RACKNO", rack).number("UNIT", unit);
    t.text("DIR", out ? "OUT" : "IN").text("SET", onOff(on)).text("PAT", pattern, length);
    return t.ok() ? sendEngineEventToAll("portIdentify", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::requestMeter(uint32_t slot, uint32_t on, uint32_t interval)
{
    EventText t(44);
    t.text("CAT", "WX").number("SLOTNO", slot).text("SET", onOff(on)).number("INTERVAL", interval);
    return t.ok() ? sendEngineEventToAll("requestmeter", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::requestIOMeters(uint32_t duration, uint32_t interval, uint32_t main, uint32_t sub,
                                              uint32_t csio)
{
    if (interval < 30 || interval > 480)
        return kFailed;
    char csioText[8], mainText[8], subText[8];
    std::snprintf(csioText, sizeof csioText, "0x%03x", csio & 3);
    std::snprintf(mainText, sizeof mainText, "0x%03x", main & 0x3FF);
    std::snprintf(subText, sizeof subText, "0x%03x", sub & 0x3FF);
    EventText t(62);
    t.shortNumber("DURATION", std::min(duration, 999u)).shortNumber("INTERVAL", interval);
    t.text("CSIO", csioText).text("MAINIO", mainText).text("SUBIO", subText);
    return t.ok() ? sendEngineEventToAll("hkiometerreq", t.c_str()) : kFailed;
}

uint32_t PAPlatformInterface::changeVCard(uint32_t type, uint32_t a, uint32_t kind, uint32_t b, const char* name)
{
    uint32_t progress = 0;
    if (sysif_getConnectProgress(0, &progress, &sysInfo_) != 0 || progress != kConnected || name == nullptr)
        return kNotConnected;
    const uint32_t unitCategory = type == 2 ? 2 : type == 3 ? 7 : 1;
    const uint32_t unitNumber = type == 1 ? 0 : a;
    const uint32_t slotType = kind == 1 || kind == 2 ? kind : 0;
    char text[256] = {};
    if (ComControl::event_putChangeVCardParams(text, sizeof text, nullptr, unitCategory, unitNumber, slotType, b,
                                               name, 0) != 0)
        return kNotConnected;
    return failedResult(sendEngineEvent("changeVCard", text, 0)) ? kNotConnected : 0;
}

uint32_t PAPlatformInterface::sendUIEvent(const char* text, uint32_t length)
{
    if (text == nullptr)
        return kFailed;
    uint32_t target = 0, unitId = 0;
    uint32_t r = sysInfo_.getInt("Communication", 0, "TargetUnitID", 0, &target);
    if (failedResult(r))
        return r;
    if (failedResult(sysif_getUnitId(&unitId, &sysInfo_)))
        return kFailed;
    const std::string prm(text, strnlen(text, length));
    char items[1024] = {};
    if (ComControl::event_putUiEventParams(items, sizeof items, nullptr, unitId, prm.c_str()) != 0)
        return kFailed;
    r = 0;
    for (uint32_t engine = 0; engine < kEngineCount; ++engine)
        r |= sendEngineEvent("uievt", items, engine);
    return r;
}

uint32_t PAPlatformInterface::sendOperatingNotify(uint32_t value)
{
    uint32_t target = 0, unitId = 0;
    const uint32_t r = sysInfo_.getInt("Communication", 0, "TargetUnitID", 0, &target);
    if (failedResult(r))
        return r;
    if (failedResult(sysif_getUnitId(&unitId, &sysInfo_)))
        return kFailed;
    char items[1024] = {};
    if (ComControl::event_putKindSourceParams(items, sizeof items, nullptr, isOne(value), unitId) != 0)
        return kFailed;
    return sendEngineEvent("OperatingNotify", items, 0);
}

// --- plug-ins ------------------------------------------------------------------------

uint32_t PAPlatformInterface::plugins(bool create, uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count)
{
    if (list == nullptr)
        return kNotConnected;
    const int32_t rackType = kind == 0 ? 0 : kind == 1 ? 1 : 2;
    KestrelFunc::RackAccess access;
    const bool host = DeviceControl::kx40HostAccess(&access) && access.host != nullptr;
    // A host that edits the preview memory works here; otherwise the engine
    // does once connected, and no one while the link is coming up.
    const bool local = host && access.host->previewFlag.load() != 0;
    uint32_t progress = 0;
    const bool read = sysif_getConnectProgress(0, &progress, &sysInfo_) == 0;
    if (!local && (!read || progress == kConnecting))
        return kFailed;
    if (local || progress != kConnected) {
        if (!host)
            return kFailed;
        const int32_t selector = access.host->previewFlag.load();
        const int32_t r = create ? KestrelFunc::createPlugins(access, rackType, list, count, selector)
                                 : KestrelFunc::deletePlugins(access, rackType, list, count, selector);
        return r < 0 ? kNotConnected : uint32_t(r);
    }
    if (count > 2)
        return kNotConnected;
    ComControl::PluginRequest requests[2];
    for (uint32_t i = 0; i < count; ++i)
        requests[i] = toRequest(list[i]);
    char text[256] = {};
    const uint32_t written =
        create ? ComControl::event_putCreatePluginParams(text, sizeof text, nullptr, uint32_t(rackType), requests, count)
               : ComControl::event_putDeletePluginParams(text, sizeof text, nullptr, uint32_t(rackType), requests, count);
    if (written != 0)
        return kNotConnected;
    const uint32_t r = sendEngineEvent(create ? "createPlugin" : "deletePlugin", text, 0);
    return failedResult(r) ? kNotConnected : r;
}

uint32_t PAPlatformInterface::createPlugin(uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count)
{
    return plugins(true, kind, list, count);
}

uint32_t PAPlatformInterface::deletePlugin(uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count)
{
    return plugins(false, kind, list, count);
}

// --- time-code notices -------------------------------------------------------------------

uint32_t PAPlatformInterface::sendTimeCodeNotice(uint32_t kind, uint32_t timeCode)
{
    static_assert(kMessageSize == EventList::kTimeCodeNotifySize);
    TaskMessage notice;
    uint8_t* message = notice.data();
    EventList::TimeCode time;
    uint32_t built = kFailed;
    switch (kind) {
    case 0:
    case 1:
        built = time.unpack(timeCode);
        if (!failedResult(built))
            built = kind == 0 ? EventList::makeTimeCodeNotifyKind0(message, time)
                              : EventList::makeTimeCodeNotifyKind1(message, time);
        break;
    case 3:
        built = EventList::makeTimeCodeNotifyKind3(message);
        break;
    case 4:
        built = EventList::makeTimeCodeNotifyKind4(message);
        break;
    case 5:
        built = EventList::makeTimeCodeNotifyKind5(message);
        break;
    default:
        break;
    }
    if (failedResult(built))
        return built;
    KRNL_COMMAND command;
    notice.toCommand(&command);
    return sendRequest(&command);
}

uint32_t PAPlatformInterface::sendTimeCodeNotice0(uint32_t timeCode) { return sendTimeCodeNotice(0, timeCode); }
uint32_t PAPlatformInterface::sendTimeCodeNotice1(uint32_t timeCode) { return sendTimeCodeNotice(1, timeCode); }
uint32_t PAPlatformInterface::sendTimeCodeNotice3() { return sendTimeCodeNotice(3, 0); }
uint32_t PAPlatformInterface::sendTimeCodeNotice4() { return sendTimeCodeNotice(4, 0); }
uint32_t PAPlatformInterface::sendTimeCodeNotice5() { return sendTimeCodeNotice(5, 0); }

} // namespace UI
