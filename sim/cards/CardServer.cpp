// The card server simulator's listener, connections and answers.
#include "sim/cards/CardServer.h"

#include <stdexcept>

#include "sim/cards/CardLink.h"

namespace cards {

bool ParseFault(const std::string& name, Fault& fault) {
    // Names must match exactly; an unknown name returns false and leaves fault unchanged.
    static const std::pair<const char*, Fault> kNames[] = {
        {"none", Fault::None},     {"no-greeting", Fault::NoGreeting}, {"short-reply", Fault::ShortReply},
        {"silent", Fault::Silent}, {"mute", Fault::Mute},
    };
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            fault = value;
            return true;
        }
    }
    return false;
}

CardServer::CardServer(ServerOptions options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {}

CardServer::~CardServer() { Stop(); }

void CardServer::Log(const std::string& line) {
    // Worker threads log concurrently; the mutex serialises calls to log_ and also guards
    // connections_.
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_)
        log_(line);
}

void CardServer::Start() {
    os::NetAddress at;
    os::NetError err;
    // When the address cannot be resolved, listener_ stays invalid and err holds the reason for
    // the exception.
    if (os::ResolveIPv4(options_.bindAddress, options_.port, at, &err))
        listener_ = os::Socket::Listen(at, 16, &err);
    if (!listener_.Valid())
        throw std::runtime_error("card server: cannot listen on " + options_.bindAddress + ":" +
                                 std::to_string(options_.port) + ": " + err.text);
    // Read back from the socket, so a configured port 0 reports the port the system chose.
    port_ = listener_.LocalAddress().port;
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void CardServer::Stop() {
    if (!listener_.Valid())
        return;
    // Set before the cancel so the accept loop, seeing its Accept fail, exits without logging a
    // failure.
    stopping_ = true;
    stop_.Cancel();  // wakes the accepting thread
    if (acceptor_.joinable())
        acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Wakes every connection; each thread closes its own socket, after taking it out of this set.
        for (const int handle : connections_) {
            // The handle is adopted only to shut it down and is released again, so this thread
            // never closes a socket its worker still owns.
            os::Socket lent = os::Socket::Adopt(handle);
            lent.ShutdownBoth();
            lent.Release();
        }
    }
    // Joined after the shutdowns, which make the workers' blocking reads return.
    ReapWorkers(true);
    listener_.Close();
}

void CardServer::ReapWorkers(bool all) {
    // Only the accepting thread, or Stop after that thread is joined, touches workers_, so the
    // list needs no lock.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CardServer::AcceptLoop() {
    while (!stopping_) {
        os::NetAddress from;
        os::NetError err;
        os::Socket connection = listener_.Accept(&from, os::Deadline::Never(), &stop_, &err);
        if (!connection.Valid()) {
            if (!stopping_)
                Log("accepting connections failed: " + err.text + "; no further connections");
            break;
        }
        const std::string peer = from.Dotted() + ":" + std::to_string(from.port);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked under the mutex: either Stop's sweep sees this handle, or the loop leaves
            // without serving it.
            if (stopping_)
                break;
            connections_.insert(connection.Handle());
        }
        // Finished workers are joined here, between connections, so the list does not grow with
        // every connection served.
        ReapWorkers(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, connection = std::move(connection), peer, done]() mutable {
                                Serve(std::move(connection), peer);
                                *done = true;
                            }),
                            done});
    }
}

void CardServer::Serve(os::Socket connection, const std::string& peer) {
    // Taken before the socket moves into the link, since forget() needs it to erase the entry.
    const int handle = connection.Handle();
    auto forget = [this, handle] {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.erase(handle);
    };
    if (options_.fault == Fault::Silent) {
        Log(peer + ": connection held silent");
        uint8_t sink[256];
        // Reads and discards until the peer closes or Stop shuts the socket down, never answering.
        while (connection.RecvSome(sink, sizeof sink, os::Deadline::Never()) > 0) {
        }
        forget();
        return;
    }
    // The link closes the connection when it goes, after forget().
    CardLink link(std::move(connection));
    std::string name;
    if (!link.Handshake(&name)) {
        Log(peer + ": handshake failed");
        forget();
        return;
    }
    const std::string who = peer + " " + name;
    std::vector<uint8_t> message;
    while (link.Receive(message)) {
        const std::vector<uint8_t> reply = Answer(ParseRequest(message), who);
        // Counted even under the mute fault, where the request is read and logged but gets no
        // reply.
        ++requests_;
        if (options_.fault == Fault::Mute)
            continue;
        if (!link.Send(reply, options_.compress)) {
            Log(who + ": reply not sent");
            break;
        }
    }
    forget();
}

std::vector<uint8_t> CardServer::Answer(const Request& request, const std::string& who) {
    const bool mute = options_.fault == Fault::Mute;
    const std::string unanswered = mute ? " (not answered)" : "";
    switch (request.kind) {
    case Request::Kind::Greeting: {
        // The complement of the configured value, so it always differs from the configured
        // greeting.
        const uint32_t value = options_.fault == Fault::NoGreeting ? ~options_.greeting : options_.greeting;
        Log(who + ": greeting" + unanswered);
        return GreetingReply(value);
    }
    case Request::Kind::Protocol:
        Log(who + ": protocol " + std::to_string(request.protocol) + unanswered);
        return ProtocolReply(request.protocol);
    case Request::Kind::CardInfo: {
        std::vector<uint8_t> reply = CardInfoReply(options_.table, request.card, options_.codePage);
        // reply[0] is always present, since CardInfoReply returns at least the status byte.
        std::string line = who + ": card " + MaskCardNumber(request.card) + " status " + std::to_string(reply[0]);
        // Only a status-0 reply has a lock byte to drop.
        if (reply[0] == 0 && options_.fault == Fault::ShortReply) {
            reply.pop_back();  // the lock status goes missing
            line += " (short reply)";
        } else if (reply[0] == 0) {
            line += " lock " + std::to_string(reply.back());
        }
        Log(line + unanswered);
        return reply;
    }
    case Request::Kind::Unknown:
        break;
    }
    Log(who + ": unknown request" + unanswered);
    return {kBadRequest};
}

}  // namespace cards
