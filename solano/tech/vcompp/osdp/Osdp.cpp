#include "Osdp.h"

#include <chrono>
#include <cstring>

#include "ConsoleLog.h"
#include "oswrap.h"

namespace OSDP {

namespace {

uint32_t now()
{
    return uint32_t(oswrap_getTimeMs());
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace

// ---- packets -------------------------------------------------------------------------------------

uint32_t osdp_decode(const uint8_t* d, uint32_t length, OSDP_PACKET* out)
{
    if (d == nullptr || out == nullptr || length < 34 || std::memcmp(d, "OSDP", 4) != 0)
        return 0x80000000;
    const uint32_t l = be16(d + 4);
    if (l < OSDP_MIN_LENGTH || l > OSDP_MAX_LENGTH || l + 6 > length)
        return 0x80000000;
    const uint32_t n = d[30];
    if (n == 0 || 33 + n > l + 6)
        return 0x80000000;
    const uint32_t dataLength = be16(d + 31 + n);
    if (dataLength > OSDP_MAX_DATA || 33 + n + dataLength != l + 6)
        return 0x80000000;
    *out = OSDP_PACKET{};
    std::memcpy(out->magic, d, 4);
    out->flags = d[6];
    out->kind = (d[6] & 0x80) ? 1 : 2;
    out->version = uint8_t((d[6] >> 4) & 0x07);
    out->type = uint8_t(d[6] & 0x0F);
    out->family = d[7];
    if (d[7] == 6) {
        out->device.family = 6;
        std::memcpy(out->device.bytes, d + 8, 16);
    } else {
        out->device.family = 4;
        std::memcpy(out->device.bytes, d + 8, 4);
    }
    std::memcpy(out->hardware, d + 24, 6);
    out->nameLength = uint8_t(n);
    std::memcpy(out->name, d + 31, n);
    out->dataLength = uint16_t(dataLength);
    std::memcpy(out->data, d + 33 + n, dataLength);
    return 0;
}

uint32_t osdp_encode(uint8_t* buffer, uint32_t size, uint32_t* length, bool response, uint8_t version, uint8_t type,
                     const VSOCK_ADDR& device, const uint8_t hardware[6], const char* name, uint32_t nameLength,
                     const uint8_t* data, uint32_t dataLength)
{
    if (buffer == nullptr || name == nullptr || nameLength == 0 || nameLength > 255 || dataLength > OSDP_MAX_DATA
        || (data == nullptr && dataLength))
        return 0x80000000;
    const uint32_t total = 33 + nameLength + dataLength;
    if (total > size || total - 6 > OSDP_MAX_LENGTH)
        return 0x80000000;
    std::memset(buffer, 0, total);
    std::memcpy(buffer, "OSDP", 4);
    buffer[4] = uint8_t((total - 6) >> 8);
    buffer[5] = uint8_t(total - 6);
    buffer[6] = uint8_t((response ? 0x80 : 0) | (version & 0x07) << 4 | (type & 0x0F));
    buffer[7] = uint8_t(device.family == 6 ? 6 : 4);
    std::memcpy(buffer + 8, device.bytes, device.family == 6 ? 16 : 4);
    if (hardware)
        std::memcpy(buffer + 24, hardware, 6);
    buffer[30] = uint8_t(nameLength);
    std::memcpy(buffer + 31, name, nameLength);
    buffer[31 + nameLength] = uint8_t(dataLength >> 8);
    buffer[32 + nameLength] = uint8_t(dataLength);
    if (dataLength)
        std::memcpy(buffer + 33 + nameLength, data, dataLength);
    if (length)
        *length = total;
    return 0;
}

bool osdp_sameAddress(const VSOCK_ADDR& a, const VSOCK_ADDR& b)
{
    if (a.family != b.family)
        return false;
    if (a.family == 4)
        return std::memcmp(a.bytes, b.bytes, 4) == 0;
    if (a.family == 6)
        return std::memcmp(a.bytes, b.bytes, 16) == 0 && a.scopeId == b.scopeId;
    return std::memcmp(a.bytes, b.bytes, 16) == 0 && a.scopeId == b.scopeId;
}

bool osdp_samePacket(const OSDP_PACKET& a, const OSDP_PACKET& b)
{
    return a.kind == b.kind && a.version == b.version && a.type == b.type && osdp_sameAddress(a.device, b.device)
           && std::memcmp(a.hardware, b.hardware, 6) == 0 && a.nameLength == b.nameLength
           && std::memcmp(a.name, b.name, a.nameLength) == 0 && a.dataLength == b.dataLength
           && std::memcmp(a.data, b.data, a.dataLength < OSDP_MAX_DATA ? a.dataLength : OSDP_MAX_DATA) == 0
           && osdp_sameAddress(a.local, b.local) && osdp_sameAddress(a.sender, b.sender);
}

// ---- the service --------------------------------------------------------------------------------

Service& Service::instance()
{
    static Service service;
    return service;
}

uint32_t osdp_start()
{
    return Service::instance().start(true);
}

uint32_t osdp_stop()
{
    return Service::instance().stop();
}

uint32_t Service::start(bool withThread)
{
    std::lock_guard<std::mutex> lock(tables_);
    if (starts_ > 0) {
        ++starts_;
        return 0x80000005;
    }
    starts_ = 1;
    state_ = 2;
    stopping_ = false;
    pending_ = 0;
    if (withThread)
        thread_ = std::thread([this] { run(); });
    return 0;
}

uint32_t Service::stop()
{
    {
        std::lock_guard<std::mutex> lock(tables_);
        if (starts_ == 0)
            return 0x80000005;
        if (--starts_ > 0)
            return 9;
    }
    stopping_ = true;
    woken_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(tables_);
    resetAll();
    {
        std::lock_guard<std::mutex> trackers(trackers_);
        for (Network& n : networks_)
            n = Network{};
    }
    for (ServiceRecord& s : services_)
        s = ServiceRecord{};
    for (ObserverRecord& o : observers_)
        o = ObserverRecord{};
    state_ = 0;
    return 0;
}

int32_t Service::addNetwork(const VSOCK_ADDR& local, uint16_t port)
{
    std::lock_guard<std::mutex> lock(tables_);
    for (int i = 0; i < OSDP_NETWORKS; ++i) {
        if (networks_[i].used)
            continue;
        std::lock_guard<std::mutex> trackers(trackers_);
        networks_[i] = Network{};
        networks_[i].used = true;
        networks_[i].local = local;
        networks_[i].port = port;
        return i;
    }
    return -1;
}

int32_t Service::addService(int32_t network, uint8_t role, const char* name, const uint8_t* packet, uint32_t length,
                            const VSOCK_ENDPOINT& destination, uint32_t periodMs, bool joinGroup,
                            const VSOCK_ADDR& group, OsdpNotify notify)
{
    if (name == nullptr || *name == '\0' || std::strlen(name) > 255 || (packet == nullptr && length)
        || length > OSDP_MAX_LENGTH + 6 || role == 0 || role > 3)
        return -1;
    std::lock_guard<std::mutex> lock(tables_);
    if (network < 0 || network >= OSDP_NETWORKS || !networks_[network].used
        || networks_[network].services.size() >= size_t(OSDP_SERVICES))
        return -1;
    for (int i = 0; i < OSDP_SERVICES; ++i) {
        if (services_[i].used)
            continue;
        ServiceRecord& s = services_[i];
        s = ServiceRecord{};
        s.used = true;
        s.id = i;
        s.role = role;
        s.joinGroup = joinGroup;
        s.group = group;
        s.name.assign(name, name + std::strlen(name));
        s.packet.assign(packet, packet + length);
        s.tx.destination = destination;
        s.periodMs = periodMs;
        s.notify = notify;
        networks_[network].services.push_back(i);
        return i;
    }
    return -1;
}

int32_t Service::addObserver(OsdpObserver observer, void* user)
{
    if (observer == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(tables_);
    for (int i = 0; i < OSDP_OBSERVERS; ++i) {
        if (observers_[i].function)
            continue;
        observers_[i] = {observer, user};
        return i;
    }
    return -1;
}

void Service::requestReset()
{
    {
        std::lock_guard<std::mutex> lock(tables_);
        state_ = 4;
    }
    post(OSDP_BIT_RESET);
}

size_t Service::hostCount()
{
    std::lock_guard<std::mutex> lock(tables_);
    size_t n = 0;
    for (const LocalHost& h : hosts_)
        n += h.used ? 1 : 0;
    return n;
}

void Service::post(uint32_t bits)
{
    pending_.fetch_or(bits);
    woken_.notify_all();
}

uint32_t Service::takePending()
{
    return pending_.exchange(0);
}

void Service::socketCallback(int32_t socketId, VSOCK_EVENT* event)
{
    Service& self = instance();
    if (event == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(self.trackers_);
        Tracker* t = nullptr;
        // Only the trackers are read here: they change under this lock alone.
        for (Network& n : self.networks_)
            if (n.live.socketId >= 0 && n.live.socketId == socketId)
                t = &n.live;
        if (t == nullptr)
            return;
        if (event->code == 4) {
            t->bits |= 2;
            t->sendResult = event->result;
        } else if (event->code == 5) {
            t->bits |= 1;
            if (vsock_failed(event->result))
                t->receiveError = event->result;
            else
                ++t->received;
        } else {
            return;
        }
    }
    self.post(OSDP_BIT_SOCKET);
}

void Service::run()
{
    while (!stopping_) {
        uint32_t bits = 0;
        {
            std::unique_lock<std::mutex> lock(wake_);
            woken_.wait_for(lock, std::chrono::milliseconds(100),
                            [&] { return stopping_.load() || pending_.load() != 0; });
        }
        if (stopping_)
            break;
        bits = takePending();
        cycle(bits ? bits : OSDP_BIT_TICK);
    }
}

void Service::cycle(uint32_t bits)
{
    bits |= takePending();
    std::lock_guard<std::mutex> lock(tables_);
    if (state_ != 2 && state_ != 4)
        return;
    if (bits & OSDP_BIT_RESET) {
        if (state_ == 4) {
            resetAll();
            state_ = 2;
        } else {
            bits |= OSDP_BIT_TICK;
        }
    }
    if (bits & OSDP_BIT_TICK)
        bits |= networkPass() | expiryPass();
    if (bits & OSDP_BIT_SOCKET)
        bits |= trackerPass();
    uint32_t again = 0;
    if (bits & OSDP_BIT_RECEIVE) {
        const uint32_t r = receivePass();
        bits |= r & ~OSDP_BIT_RECEIVE;
        again |= r & OSDP_BIT_RECEIVE;
    }
    if (bits & OSDP_BIT_TRANSMIT)
        again |= transmitPass();
    if (bits & OSDP_BIT_NOTIFY)
        observerPass();
    // More datagrams, or a send that goes on: the next cycle continues.
    if (again)
        post(OSDP_BIT_RECEIVE | (again & OSDP_BIT_TRANSMIT));
}

void Service::closeNetwork(Network& n)
{
    if (n.socketId >= 0)
        vsock_close(n.socketId);
    {
        std::lock_guard<std::mutex> lock(trackers_);
        n.live = Tracker{};
        n.snapshot = Tracker{};
    }
    n.socketId = -1;
    n.waiting = 0;
    for (Tx* t : n.transmit)
        t->queued = false;
    n.transmit.clear();
    n.txState = 0;
    n.openState = 0;
}

void Service::resetAll()
{
    for (Network& n : networks_)
        if (n.used)
            closeNetwork(n);
    for (int i = 0; i < OSDP_HOSTS; ++i) {
        hosts_[i] = LocalHost{};
        answers_[i] = Tx{};
    }
    for (ServiceRecord& s : services_)
        s.started = false, s.tx.queued = false;
}

bool Service::queue(Network& n, Tx* item)
{
    if (item->queued || n.transmit.size() >= size_t(OSDP_TX_QUEUE))
        return false;
    item->queued = true;
    n.transmit.push_back(item);
    return true;
}

namespace {

bool isInterfaceAddress(const VSOCK_ADDR& a)
{
    for (int32_t index = 0; index < 16; ++index) {
        VSOCK_IFADDR list[10];
        const uint32_t r = vsock_getInterfaceAddresses(index, a.family, list, 10);
        if (vsock_failed(r))
            continue;
        for (uint32_t i = 0; i < r && i < 10; ++i) {
            VSOCK_ADDR x{};
            x.family = list[i].family;
            std::memcpy(x.bytes, list[i].bytes, 16);
            x.scopeId = list[i].scopeId;
            if (osdp_sameAddress(x, a))
                return true;
        }
    }
    return false;
}

} // namespace

uint32_t Service::networkPass()
{
    uint32_t bits = 0;
    const uint32_t t = now();
    for (Network& n : networks_) {
        if (!n.used)
            continue;
        if (n.openState == 0) {
            VSOCK_OPEN_PARAM p{};
            p.kind = VSOCK_KIND_UDP;
            p.local.address = n.local;
            p.local.port = n.port;
            VSOCK_NOTIFY notify{};
            notify.flags = VSOCK_NOTIFY_CALLBACK;
            notify.callback = &Service::socketCallback;
            const uint32_t id = vsock_open(&p, &notify);
            if (vsock_failed(id)) {
                n.openState = 2;
                VSOCK_EVENT e{1, 0x80000001};
                for (int32_t s : n.services)
                    if (services_[s].notify)
                        services_[s].notify(services_[s].id, e);
                continue;
            }
            n.socketId = int32_t(id);
            {
                std::lock_guard<std::mutex> lock(trackers_);
                n.live = Tracker{};
                n.live.socketId = n.socketId;
            }
            n.openState = 1;
        }
        if (n.openState != 1)
            continue;
        for (int32_t id : n.services) {
            ServiceRecord& s = services_[id];
            if (!s.started) {
                if (s.role != OSDP_ROLE_SEARCHER && s.joinGroup && isInterfaceAddress(n.local))
                    vsock_joinGroup(n.socketId, &s.group);
                if (s.role & OSDP_ROLE_SEARCHER) {
                    s.tx.data = s.packet.data();
                    s.tx.length = uint32_t(s.packet.size());
                    if (queue(n, &s.tx))
                        bits |= OSDP_BIT_TRANSMIT;
                    s.periodStart = t;
                }
                s.started = true;
            } else if ((s.role & OSDP_ROLE_SEARCHER) && t - s.periodStart >= s.periodMs && !s.tx.queued) {
                if (queue(n, &s.tx))
                    bits |= OSDP_BIT_TRANSMIT;
                s.periodStart = t;
            }
        }
    }
    return bits;
}

uint32_t Service::expiryPass()
{
    uint32_t bits = 0;
    const uint32_t t = now();
    for (LocalHost& h : hosts_) {
        if (h.used && h.present && t - h.heardAt >= OSDP_EXPIRY_MS) {
            h.present = false;
            h.changed = true;
            bits |= OSDP_BIT_NOTIFY;
        }
    }
    return bits;
}

uint32_t Service::trackerPass()
{
    uint32_t bits = 0;
    {
        std::lock_guard<std::mutex> lock(trackers_);
        for (Network& n : networks_) {
            if (!n.used)
                continue;
            n.snapshot = n.live;
            const int32_t id = n.live.socketId;
            n.live = Tracker{};
            n.live.socketId = id;
        }
    }
    for (Network& n : networks_) {
        if (!n.used || n.socketId < 0 || n.snapshot.socketId != n.socketId)
            continue;
        n.waiting += n.snapshot.received;
        if (n.waiting > 0)
            bits |= OSDP_BIT_RECEIVE;
        if ((n.snapshot.bits & 2) && n.txState == 2) {
            n.txResult = n.snapshot.sendResult;
            n.txState = 3;
            bits |= OSDP_BIT_TRANSMIT;
        }
    }
    return bits;
}

uint32_t Service::handlePacket(Network& n, const OSDP_PACKET& p, const VSOCK_ENDPOINT& from)
{
    uint32_t bits = 0;
    int32_t matches[2] = {-1, -1};
    int found = 0;
    for (int32_t id : n.services) {
        const ServiceRecord& s = services_[id];
        if (found < 2 && s.name.size() == p.nameLength && std::memcmp(s.name.data(), p.name, p.nameLength) == 0)
            matches[found++] = id;
    }
    const ServiceRecord* handler = nullptr;
    for (int i = 0; i < found && handler == nullptr; ++i) {
        const ServiceRecord& s = services_[matches[i]];
        if ((p.kind == 2 && (s.role & OSDP_ROLE_RESPONDER)) || (p.kind == 1 && (s.role & OSDP_ROLE_SEARCHER)))
            handler = &s;
    }
    if (handler == nullptr)
        return 0;
    const uint32_t t = now();
    int at = -1;
    for (int i = 0; i < OSDP_HOSTS && at < 0; ++i) {
        const LocalHost& h = hosts_[i];
        if (h.used && h.packet.kind == p.kind && osdp_sameAddress(h.packet.device, p.device)
            && osdp_sameAddress(h.packet.local, p.local) && osdp_sameAddress(h.packet.sender, p.sender)
            && h.packet.nameLength == p.nameLength && std::memcmp(h.packet.name, p.name, p.nameLength) == 0)
            at = i;
    }
    if (at >= 0) {
        LocalHost& h = hosts_[at];
        if (!osdp_samePacket(h.packet, p)) {
            h.packet = p;
            h.changed = true;
        }
        if (!h.present)
            h.changed = h.present = true;
        h.heardAt = t;
    } else {
        for (int i = 0; i < OSDP_HOSTS && at < 0; ++i) {
            if (hosts_[i].used)
                continue;
            at = i;
            hosts_[i] = LocalHost{};
            hosts_[i].used = true;
            hosts_[i].packet = p;
            hosts_[i].changed = hosts_[i].present = true;
            hosts_[i].heardAt = t;
            // An answer to the record's former device that still waits keeps its slot.
            if (!answers_[i].queued)
                answers_[i] = Tx{};
        }
    }
    if (at >= 0 && hosts_[at].changed)
        bits |= OSDP_BIT_NOTIFY;
    // Answers go only to a recorded device, and at most once a second to it.
    if (at >= 0 && p.kind == 2 && handler->role == OSDP_ROLE_RESPONDER) {
        LocalHost& h = hosts_[at];
        if (!h.answered || t - h.answeredAt >= OSDP_ANSWER_INTERVAL_MS) {
            Tx& answer = answers_[at];
            answer.destination = from;
            answer.data = handler->packet.data();
            answer.length = uint32_t(handler->packet.size());
            if (queue(n, &answer)) {
                h.answered = true;
                h.answeredAt = t;
                bits |= OSDP_BIT_TRANSMIT;
            }
        }
    }
    return bits;
}

uint32_t Service::receivePass()
{
    uint32_t bits = 0;
    for (Network& n : networks_) {
        if (!n.used || n.openState != 1 || n.socketId < 0 || n.waiting <= 0)
            continue;
        uint8_t buffer[OSDP_RECEIVE_SIZE];
        VSOCK_ENDPOINT from{};
        const uint32_t r = vsock_receiveFrom(n.socketId, buffer, sizeof buffer, &from, 0);
        --n.waiting;
        if (r == VSOCK_E_BOVR) {
            // Larger than any packet: dropped, and the socket stays as it is.
            uint8_t scratch[2048];
            vsock_receiveFrom(n.socketId, scratch, sizeof scratch, &from, 0);
            dropped_.fetch_add(1);
        } else if (vsock_failed(r)) {
            n.waiting = 0;
            if (r != VSOCK_E_NODATA) {
                ConsoleLog::put(4, 0, "osdp receive error 0x%08X: the socket is opened again.", unsigned(r));
                closeNetwork(n);
            }
            continue;
        } else if (osdp_sameAddress(from.address, n.local)) {
            // Our own query or answer coming back.
        } else if (!vsock_sourceConfigured(from.address)) {
            // Only devices of the configured console network are recorded.
            dropped_.fetch_add(1);
        } else {
            OSDP_PACKET p;
            if (osdp_decode(buffer, r, &p) == 0) {
                p.local = n.local;
                p.sender = from.address;
                bits |= handlePacket(n, p, from);
            } else {
                dropped_.fetch_add(1);
            }
        }
        if (n.waiting > 0)
            bits |= OSDP_BIT_RECEIVE;
    }
    return bits;
}

uint32_t Service::transmitPass()
{
    uint32_t more = 0;
    for (Network& n : networks_) {
        if (!n.used || n.socketId < 0)
            continue;
        int steps = 0;
        for (; steps < 100; ++steps) {
            if (n.txState == 0) {
                if (n.transmit.empty() || n.transmit.front()->data == nullptr)
                    break;
                n.txState = 1;
            } else if (n.txState == 1) {
                Tx* head = n.transmit.front();
                n.txState = 2;
                const uint32_t r =
                    vsock_sendTo(n.socketId, head->data, int32_t(head->length), &head->destination, -1);
                if (r == VSOCK_E_PENDING)
                    break;
                n.txResult = r;
                n.txState = 3;
            } else if (n.txState == 2) {
                break;
            } else {
                if (n.txResult == VSOCK_E_PAR) {
                    closeNetwork(n);
                    break;
                }
                Tx* head = n.transmit.front();
                head->queued = false;
                n.transmit.erase(n.transmit.begin());
                n.txState = 0;
            }
        }
        if (steps >= 100)
            more |= OSDP_BIT_TRANSMIT;
    }
    return more;
}

void Service::observerPass()
{
    for (int i = 0; i < OSDP_HOSTS; ++i) {
        LocalHost& h = hosts_[i];
        if (!h.used || !h.changed)
            continue;
        for (const ObserverRecord& o : observers_)
            if (o.function)
                o.function(o.user, h, h.present ? 1 : 0);
        h.changed = false;
        if (!h.present)
            h.used = false;
    }
}

} // namespace OSDP
