// A one-connection peer on loopback for channel tests: accepts one connection and runs a script on it.
#pragma once

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "channel/MarrowGate.h"
#include "platform/os/Socket.h"

class ScriptedPeer {
public:
    // The script gets a descriptor of its own for the connection and closes it (or hands it to a Channel).
    using Script = std::function<void(int fd)>;

    explicit ScriptedPeer(Script script) {
        listen_ = os::Socket::Listen(os::NetAddress::Loopback(0), 4);
        if (!listen_.Valid())
            throw std::runtime_error("scripted peer cannot listen");
        port_ = listen_.LocalAddress().port;
        thread_ = std::thread([this, script = std::move(script)] {
            os::Socket connection = listen_.Accept(nullptr, os::Deadline::Never(), &stop_);
            if (!connection.Valid())
                return;
            int fd;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                accepted_ = std::move(connection);
                fd = ::dup(accepted_.Handle());
            }
            script(fd);
            // The connection ends with the script, as a real peer's would.
            std::lock_guard<std::mutex> lock(mutex_);
            accepted_.Close();
        });
    }

    ~ScriptedPeer() {
        // Wakes a script still waiting for the client, then waits for it.
        stop_.Cancel();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            accepted_.ShutdownBoth();
        }
        Join();
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    marrow::CountedAddress Counted() const { return marrow::CountedAddress(Address()); }

    // Waits until the script has ended.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    os::Socket listen_;
    os::SocketCancel stop_;
    uint16_t port_ = 0;
    std::mutex mutex_;
    os::Socket accepted_;  // the connection while its script runs
    std::thread thread_;
};
