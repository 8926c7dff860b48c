// The card server simulator: answers the order server's card dialogue over the packet channel, from a card table,
// with faults that tests can select. Runs in its own threads, in a test process or in the `cards` program.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Socket.h"
#include "sim/cards/CardMessages.h"
#include "sim/cards/CardTable.h"

namespace cards {

enum class Fault {
    None,
    NoGreeting,   // answers the greeting request with a value other than the greeting answer
    ShortReply,   // a card information reply that stops before the lock status
    Silent,       // accepts connections and never sends a byte, not even the handshake
    Mute,         // completes the handshake, then never answers a message
};

// "none", "no-greeting", "short-reply", "silent", "mute"; false for any other name.
bool ParseFault(const std::string& name, Fault& fault);

struct ServerOptions {
    uint16_t port = 0;                  // 0: any free port (see CardServer::Port)
    std::string bindAddress = "127.0.0.1";
    CardTable table;
    Fault fault = Fault::None;
    bool compress = false;              // send reply frames packed
    uint32_t greeting = kGreetingAnswer;
    std::string codePage = "CP1251";    // the code page of the holders' names on the wire
};

class CardServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    CardServer(ServerOptions options, LogSink log);
    ~CardServer();
    CardServer(const CardServer&) = delete;
    CardServer& operator=(const CardServer&) = delete;

    // Binds and starts listening; raises std::runtime_error when the port cannot be used.
    void Start();
    // Stops accepting, ends every connection and waits for their threads.
    void Stop();

    uint16_t Port() const { return port_; }
    // Requests answered (or, under a fault, left unanswered) so far.
    int Requests() const { return requests_.load(); }

private:
    void AcceptLoop();
    void Serve(os::Socket connection, const std::string& peer);
    std::vector<uint8_t> Answer(const Request& request, const std::string& who);
    void Log(const std::string& line);

    ServerOptions options_;
    LogSink log_;
    os::Socket listener_;
    os::SocketCancel stop_;             // fired by Stop to end the accepting wait
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void ReapWorkers(bool all);

    std::mutex mutex_;                  // guards connections_ and the log sink
    std::set<int> connections_;         // the handles of the connections being served
    std::list<Worker> workers_;         // touched by the accepting thread, and by Stop after it has ended
};

}  // namespace cards
