// A one-connection peer on loopback for channel tests: accepts one connection and runs a script on it.
#pragma once

#include <arpa/inet.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "channel/MarrowGate.h"

class ScriptedPeer {
public:
    // The script gets a descriptor of its own for the connection and closes it (or hands it to a Channel).
    using Script = std::function<void(int fd)>;

    explicit ScriptedPeer(Script script) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listen_, 4) != 0)
            throw std::runtime_error("scripted peer cannot listen");
        socklen_t len = sizeof at;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &len);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this, script = std::move(script)] {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                accepted_ = fd;
            }
            script(::dup(fd));
            // The connection ends with the script, as a real peer's would.
            std::lock_guard<std::mutex> lock(mutex_);
            ::close(accepted_);
            accepted_ = -1;
        });
    }

    ~ScriptedPeer() {
        // Wakes a script still waiting for the client, then waits for it.
        ::shutdown(listen_, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (accepted_ >= 0)
                ::shutdown(accepted_, SHUT_RDWR);
        }
        Join();
        ::close(listen_);
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    marrow::CountedAddress Counted() const { return marrow::CountedAddress(Address()); }

    // Waits until the script has ended.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    int listen_ = -1;
    uint16_t port_ = 0;
    std::mutex mutex_;
    int accepted_ = -1;  // the connection while its script runs
    std::thread thread_;
};
