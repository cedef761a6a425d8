// Loopback test support: the socket service confined to 127.0.0.1, a fake
// engine built from our own components in the server role over an accepted
// connection, parameter memories from small descriptors, and a pump that
// runs both ends' socket events on the test thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AbstractUnit.h"
#include "FieldImpl.h"
#include "FieldMemoryFacade.h"
#include "VComSocket.h"
#include "vsock.h"

namespace ComControl::Testing {

// Every test of a loopback binary runs with the guard on: nothing may leave
// 127.0.0.1, and the guard itself must never have to refuse.
class LoopbackEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        vsock_setLoopbackGuard(true);
        VSOCK_ENDPOINT loopback{};
        loopback.address.family = 4;
        loopback.address.bytes[0] = 127;
        loopback.address.bytes[3] = 1;
        vsock_setDestinations(&loopback, 1);
    }
    void TearDown() override { EXPECT_EQ(vsock_loopbackGuardRefusals(), 0u); }
};

inline VSOCK_ADDR loopbackAddress()
{
    VSOCK_ADDR a{};
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = 1;
    return a;
}

// Records what a unit tells its owner.
class UnitRecorder : public IUnitConnectObserver {
public:
    uint32_t connected(int32_t) override { return ++ups, 0; }
    uint32_t connectFailed(int32_t) override { return ++failures, 0; }
    uint32_t disconnected(int32_t) override { return ++downs, 0; }
    uint32_t onRootStateChanged(int32_t, uint32_t) override { return 0; }
    uint32_t onDirectoryTransferDone(int32_t, uint32_t) override { return ++transfersDone, 0; }
    uint32_t onDirectoryFileChanged(int32_t, uint32_t, uint32_t kind, const char* path, const uint8_t*,
                                    uint32_t) override
    {
        files.emplace_back(kind, path ? path : "");
        return 0;
    }
    int ups = 0, downs = 0, failures = 0, transfersDone = 0;
    std::vector<std::pair<uint32_t, std::string>> files;
};

// Counts the wake-ups the socket service's thread makes.
class Waker : public VCOM::IVComWakeupFunction {
public:
    uint32_t wakeup(uint16_t, VCOM::IVCom*) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
        return 0;
    }
    void waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return count_ != seen_; });
        seen_ = count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t count_ = 0;
    uint64_t seen_ = 0;
};

// A socket object over a connection the service accepted.
class AcceptedSocket : public VCOM::VComAbstractTcpSocket {
public:
    ~AcceptedSocket() override { closeServiceSocket(); }
    uint32_t adopt(int32_t serviceId, const VSOCK_ENDPOINT& peer) { return adoptConnection(serviceId, peer); }
};

// A TCP listener on 127.0.0.1 with an ephemeral port.
class Listener {
public:
    Listener()
    {
        VSOCK_OPEN_PARAM p{};
        p.kind = VSOCK_KIND_LISTENER;
        p.local.address = loopbackAddress();
        VSOCK_NOTIFY n{};
        n.flags = VSOCK_NOTIFY_CALLBACK;
        n.callback = &Listener::callback;
        id_ = int32_t(vsock_open(&p, &n));
        VSOCK_ENDPOINT local{};
        vsock_getLocalEndpoint(id_, &local);
        port_ = local.port;
        accepted() = -1;
        vsock_accept(id_, &peer_);
    }
    ~Listener() { vsock_close(id_); }
    uint16_t port() const { return port_; }
    int32_t takeAccepted()
    {
        const int32_t id = accepted().exchange(-1);
        if (id >= 0)
            vsock_accept(id_, &peer_);
        return id;
    }
    const VSOCK_ENDPOINT& peer() const { return peer_; }
    int32_t id() const { return id_; }

private:
    static std::atomic<int32_t>& accepted()
    {
        static std::atomic<int32_t> id{-1};
        return id;
    }
    // Accepted connections inherit the listener's callback: their events go
    // on to the socket objects.
    static void callback(int32_t id, VSOCK_EVENT* e)
    {
        if (e && e->code == 0) {
            if (!vsock_failed(e->result))
                accepted().store(int32_t(e->result));
            return;
        }
        VCOM::VComSocketMapper::serviceCallback(id, e);
    }
    int32_t id_ = -1;
    uint16_t port_ = 0;
    VSOCK_ENDPOINT peer_{};
};

// The engine end: our own unit in the server role over the accepted socket.
class EngineUnit : public AbstractUnit, public VCOM::IVComCallback {
public:
    bool isServerUnit() const override { return false; }
    uint32_t disconnect() override { return socket_.close(); }
    uint32_t adopt(int32_t serviceId, const VSOCK_ENDPOINT& peer, VCOM::IVComWakeupFunction* wakeup)
    {
        socket_.attach(unitId_, wakeup);
        return socket_.adopt(serviceId, peer);
    }
    uint32_t processSocketEvents() { return socket_.processEvents(this); }
    bool connected() const { return up_; }

    uint32_t onConnected(int32_t, int32_t) override
    {
        up_ = true;
        return connectionUp(&socket_);
    }
    uint32_t onConnectionFailed(int32_t, int32_t, uint32_t) override { return down(); }
    uint32_t onDisconnected(int32_t, int32_t) override { return down(); }
    uint32_t onAccepted(int32_t, int32_t, int32_t) override { return 0; }
    uint32_t onReceived(int32_t, int32_t) override { return traffic(true); }
    uint32_t onSent(int32_t, int32_t) override { return traffic(false); }
    uint32_t onCommunicationFailed(int32_t, int32_t, uint32_t) override { return down(); }

private:
    uint32_t down()
    {
        up_ = false;
        return connectionDown();
    }
    AcceptedSocket socket_;
    bool up_ = false;
};

inline std::string readDescriptor(const char* name)
{
    std::ifstream in(std::string(COMCTRL_TEST_DATA) + "/descriptors/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A parameter memory holding the given roots ({function, root id, file}).
struct RootSpec {
    const char* function;
    const char* rootId;
    const char* file;
};
inline std::unique_ptr<MMS::Field> makeField(std::initializer_list<RootSpec> roots)
{
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    for (const RootSpec& r : roots) {
        const std::string text = readDescriptor(r.file);
        const auto result = mms_loadDefinitionXmlText(field.get(), r.function, uint32_t(strlen(r.function)), r.rootId,
                                                      uint32_t(strlen(r.rootId)), text.data(), uint32_t(text.size()),
                                                      3, nullptr, 0);
        EXPECT_EQ(result, 0u) << r.rootId;
    }
    return field;
}

// Runs the socket events of every unit given until the condition holds or
// the limit passes; answers whether it held.
template <class... Units>
bool pumpUntil(Waker& waker, const std::function<bool()>& done, std::chrono::milliseconds limit, Units*... units)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        (units->processSocketEvents(), ...);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        waker.waitFor(std::chrono::milliseconds(20));
    }
}

} // namespace ComControl::Testing
