// The card server simulator's listener, connections and answers.
#include "sim/cards/CardServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Pack.h"
#include "common/Stream.h"

namespace cards {

bool ParseFault(const std::string& name, Fault& fault) {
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

bool SendPackedMessage(marrow::Channel& channel, const uint8_t* p, size_t n) {
    uint8_t seq = 0;
    while (n > 0) {
        const size_t take = std::min(n, marrow::kPayloadMax);
        BufferStream plain(p, take);
        MemoryStream packed;
        const bool fits = Pack(plain, packed) == PACK_OK && packed.Size() > 0 &&
                          static_cast<size_t>(packed.Size()) <= marrow::kPayloadMax;
        ++seq;
        const bool sent = fits ? channel.SendFrame(seq, take == n, true, packed.Data(), packed.Bytes().size())
                               : channel.SendFrame(seq, take == n, false, p, take);
        if (!sent)
            return false;
        p += take;
        n -= take;
    }
    return true;
}

CardServer::CardServer(ServerOptions options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {}

CardServer::~CardServer() { Stop(); }

void CardServer::Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_)
        log_(line);
}

void CardServer::Start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("card server: socket: ") + std::strerror(errno));
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(options_.port);
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), &at.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(listenFd_, 16) != 0) {
        const std::string why = std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("card server: cannot listen on " + options_.bindAddress + ":" +
                                 std::to_string(options_.port) + ": " + why);
    }
    socklen_t len = sizeof at;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void CardServer::Stop() {
    if (listenFd_ < 0)
        return;
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);  // wakes the accepting thread
    if (acceptor_.joinable())
        acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);  // wakes every connection; each thread closes its own socket
    }
    ReapWorkers(true);
    ::close(listenFd_);
    listenFd_ = -1;
}

void CardServer::ReapWorkers(bool all) {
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
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (!stopping_)
                Log(std::string("accepting connections failed: ") + std::strerror(errno) + "; no further connections");
            break;
        }
        char host[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        const std::string peer = std::string(host) + ":" + std::to_string(ntohs(from.sin_port));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                ::close(fd);
                break;
            }
            connections_.insert(fd);
        }
        ReapWorkers(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, fd, peer, done] {
                                Serve(fd, peer);
                                *done = true;
                            }),
                            done});
    }
}

void CardServer::Serve(int fd, const std::string& peer) {
    marrow::Channel channel(fd);
    auto forget = [this, fd] {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.erase(fd);
    };
    if (options_.fault == Fault::Silent) {
        Log(peer + ": connection held silent");
        uint8_t sink[256];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        forget();
        return;
    }
    std::string name;
    if (!channel.AnswererHandshake(&name)) {
        Log(peer + ": handshake failed");
        forget();
        return;
    }
    const std::string who = peer + " " + name;
    while (channel.ReceiveMessage()) {
        const marrow::MessageBuffer& m = channel.Message();
        std::vector<uint8_t> message(m.Size());
        m.CopyTo(message.data());
        const std::vector<uint8_t> reply = Answer(ParseRequest(message), who);
        ++requests_;
        if (options_.fault == Fault::Mute)
            continue;
        const bool sent = options_.compress ? SendPackedMessage(channel, reply.data(), reply.size())
                                            : channel.SendMessage(reply.data(), reply.size());
        if (!sent) {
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
        const uint32_t value = options_.fault == Fault::NoGreeting ? ~options_.greeting : options_.greeting;
        Log(who + ": greeting" + unanswered);
        return GreetingReply(value);
    }
    case Request::Kind::Protocol:
        Log(who + ": protocol " + std::to_string(request.protocol) + unanswered);
        return ProtocolReply(request.protocol);
    case Request::Kind::CardInfo: {
        std::vector<uint8_t> reply = CardInfoReply(options_.table, request.card, options_.codePage);
        std::string line = who + ": card " + MaskCardNumber(request.card) + " status " + std::to_string(reply[0]);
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
