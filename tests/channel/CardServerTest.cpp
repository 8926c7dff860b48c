// The card server simulator against the channel library on loopback: the card dialogue as the order server runs it,
// for every kind of card in the demo table and every fault, and the frames of a packed reply.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel/Channel.h"
#include "channel/MarrowGate.h"
#include "channel/Socket.h"
#include "platform/os/CodePage.h"
#include "platform/os/Socket.h"
#include "sim/cards/CardLink.h"
#include "sim/cards/CardServer.h"
#include "sim/poswire/Lzw.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Where a dialogue stopped, and the card information reply when it got that far.
struct Outcome {
    // Each stage sets `stopped` before it is tried, so a failure leaves the name of the stage that
    // failed. For example, under the Silent fault the open itself fails, and `stopped` keeps its
    // first value, Open.
    enum class Step { Open, Greeting, WrongGreeting, Protocol, CardInfo, Done } stopped = Step::Open;
    // This is the code of the last export called, so it is CHANEL_OK unless the stage in `stopped`
    // failed.
    int32_t rc = 0;
    // It is filled only by the card information exchange; the greeting and protocol replies are
    // not kept.
    Bytes reply;
};

// Makes one write and then one read through the exports, and returns the first code that is not
// CHANEL_OK.
int32_t Exchange(const Bytes& request, Bytes& reply) {
    if (const int32_t rc = ChanelWrite(request.data(), static_cast<uint16_t>(request.size())); rc != CHANEL_OK)
        return rc;
    // The read gets 1024 bytes of room, and `size` goes in as the room and comes back as the
    // length read.
    reply.assign(1024, 0);
    int32_t size = 1024;
    const int32_t rc = ChanelRead(reply.data(), &size);
    // On failure `reply` is emptied, so a caller never sees bytes left from an earlier exchange.
    reply.resize(rc == CHANEL_OK ? static_cast<size_t>(size) : 0);
    return rc;
}

// The three messages of the card dialogue, in the order and form the order server sends them.
Outcome Dialogue(uint16_t port, int64_t card, uint32_t greeting = cards::kGreetingAnswer) {
    Outcome o;
    o.rc = ChanelOpen(marrow::CountedAddress("127.0.0.1:" + std::to_string(port)).bytes);
    if (o.rc != CHANEL_OK)
        return o;
    Bytes reply;
    o.stopped = Outcome::Step::Greeting;
    // The greeting request is the single byte 0x01.
    if ((o.rc = Exchange({0x01}, reply)) != CHANEL_OK) {
        ChanelClose();
        return o;
    }
    // Reads the first four bytes of the reply as a little-endian 32-bit value. The cast on the top
    // byte keeps the shift by 24 out of a signed int. A reply shorter than four bytes counts as a
    // wrong greeting too.
    if (reply.size() < 4 || (reply[0] | reply[1] << 8 | reply[2] << 16 | static_cast<uint32_t>(reply[3]) << 24) !=
                                greeting) {
        o.stopped = Outcome::Step::WrongGreeting;
        ChanelClose();
        return o;
    }
    o.stopped = Outcome::Step::Protocol;
    // The protocol request is kind 0x02, then 29 as two little-endian bytes (29, 0), then 0x01;
    // ParseRequest reads the 29 back as the protocol number.
    if ((o.rc = Exchange({0x02, 29, 0, 0x01}, reply)) != CHANEL_OK) {
        ChanelClose();
        return o;
    }
    o.stopped = Outcome::Step::CardInfo;
    // The card information request is 12 bytes: kind 0x05, the card number as eight little-endian
    // bytes, then three zero bytes. Card 1000, for example, goes as 05 E8 03 00 00 00 00 00 00 00
    // 00 00.
    Bytes request{0x05};
    for (int i = 0; i < 8; ++i)
        request.push_back(static_cast<uint8_t>(static_cast<uint64_t>(card) >> (8 * i)));
    request.insert(request.end(), 3, 0);
    if ((o.rc = Exchange(request, o.reply)) == CHANEL_OK)
        o.stopped = Outcome::Step::Done;
    // The channel is closed on every path, so the next Dialogue opens a fresh one.
    ChanelClose();
    return o;
}

class CardServerFixture : public ::testing::Test {
protected:
    // Each call reloads the demo table and starts a new server in place of any earlier one.
    void Run(cards::Fault fault = cards::Fault::None, bool compress = false) {
        cards::ServerOptions options;
        options.table = cards::LoadCardTable(std::string(T7_DEMO_DATA) + "/cards.txt");
        options.fault = fault;
        options.compress = compress;
        // The lock keeps the logger's appends apart from the test's reads through Log.
        server_ = std::make_unique<cards::CardServer>(std::move(options), [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(line);
        });
        server_->Start();
    }
    // The channel is closed before the server is stopped, so the server has no dialogue open while
    // it stops.
    void TearDown() override {
        ChanelClose();
        if (server_)
            server_->Stop();
    }
    uint16_t Port() const { return server_->Port(); }
    // Returns a copy taken under the lock, so the caller can read it while the server goes on
    // logging.
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

    std::unique_ptr<cards::CardServer> server_;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// A reply reads status byte, holder length byte, that many CP1251 holder bytes, then the lock
// byte. This takes the holder and turns it into UTF-8 for comparison. It needs at least 2 +
// reply[1] bytes.
std::string Holder(const Bytes& reply) {
    return os::ToUtf8(std::string(reply.begin() + 2, reply.begin() + 2 + reply[1]), "CP1251");
}

}  // namespace

TEST_F(CardServerFixture, AValidCardGivesItsHolderAndLockStatus0) {
    // The same dialogue runs once with plain replies and once with packed ones; the Stop at the
    // end of the pass ends the first server before Run starts the second.
    for (const bool compress : {false, true}) {
        Run(cards::Fault::None, compress);
        const Outcome o = Dialogue(Port(), 1000);
        ASSERT_EQ(o.stopped, Outcome::Step::Done) << o.rc;
        ASSERT_GE(o.reply.size(), 3u);
        EXPECT_EQ(o.reply[0], 0);
        // The length is 1 status + 1 length + holder + 1 lock, hence reply[1] + 3.
        ASSERT_EQ(o.reply.size(), o.reply[1] + 3u);
        EXPECT_EQ(Holder(o.reply), "Иванова Мария Сергеевна");
        EXPECT_EQ(o.reply.back(), 0);
        server_->Stop();
    }
}

TEST_F(CardServerFixture, EachRefusalStatusComesAlone) {
    Run(cards::Fault::None, true);
    // Cards 1012 to 1019 carry refusal statuses 12 to 19, and a refused card gets a one-byte reply
    // holding only the status.
    for (int status = 12; status <= 19; ++status) {
        const Outcome o = Dialogue(Port(), 1000 + status);
        ASSERT_EQ(o.stopped, Outcome::Step::Done) << status;
        EXPECT_EQ(o.reply, Bytes{static_cast<uint8_t>(status)});
    }
    EXPECT_EQ(Dialogue(Port(), 1005).reply, Bytes{5}) << "a status outside the table";
    // A card missing from the table is answered with status 12.
    EXPECT_EQ(Dialogue(Port(), 987654321).reply, Bytes{12}) << "a card the table does not hold";
}

TEST_F(CardServerFixture, EachLockStatusFollowsTheHolder) {
    Run();
    // Cards 2012 to 2019 and 2007 have status 0 and the listed lock, which comes as the last byte
    // after the holder.
    for (const int lock : {12, 13, 14, 15, 16, 17, 18, 19, 7}) {
        const Outcome o = Dialogue(Port(), 2000 + lock);
        ASSERT_EQ(o.stopped, Outcome::Step::Done) << lock;
        ASSERT_EQ(o.reply[0], 0);
        ASSERT_EQ(o.reply.size(), o.reply[1] + 3u);
        EXPECT_EQ(o.reply.back(), lock);
    }
}

TEST_F(CardServerFixture, ALongHolderNameTravelsInTheCodePage) {
    Run();
    const Outcome o = Dialogue(Port(), 3000);
    ASSERT_EQ(o.stopped, Outcome::Step::Done);
    // Each Ж takes one byte in CP1251 but two in UTF-8. The 200 still fits the single length byte.
    EXPECT_EQ(o.reply[1], 200);  // 200 Cyrillic letters, one byte each
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "Ж";
    EXPECT_EQ(Holder(o.reply), expected);
}

TEST_F(CardServerFixture, NoGreetingAnswerStopsTheDialogueBeforeTheProtocol) {
    // Under this fault the greeting answer is not the expected value, so the client stops after
    // the greeting; the one log line is the greeting's.
    Run(cards::Fault::NoGreeting);
    const Outcome o = Dialogue(Port(), 1000);
    EXPECT_EQ(o.stopped, Outcome::Step::WrongGreeting);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("greeting"), std::string::npos);
}

TEST_F(CardServerFixture, AShortReplyLacksTheLockStatus) {
    // The reply keeps status, length and holder but drops the last byte, so its size is reply[1] +
    // 2.
    Run(cards::Fault::ShortReply);
    const Outcome o = Dialogue(Port(), 1000);
    ASSERT_EQ(o.stopped, Outcome::Step::Done);
    ASSERT_GE(o.reply.size(), 2u);
    EXPECT_EQ(o.reply[0], 0);
    EXPECT_EQ(o.reply.size(), o.reply[1] + 2u);
}

TEST_F(CardServerFixture, ASilentServerFailsTheHandshake) {
    // The server never completes the handshake, so ChanelOpen itself fails and `stopped` stays
    // Open.
    Run(cards::Fault::Silent);
    const Outcome o = Dialogue(Port(), 1000);
    EXPECT_EQ(o.stopped, Outcome::Step::Open);
    EXPECT_EQ(o.rc, CHANEL_HANDSHAKE);
}

TEST_F(CardServerFixture, AMuteServerFailsTheFirstRead) {
    // The handshake passes but the greeting gets no answer, so the first read fails.
    Run(cards::Fault::Mute);
    const Outcome o = Dialogue(Port(), 1000);
    EXPECT_EQ(o.stopped, Outcome::Step::Greeting);
    EXPECT_EQ(o.rc, CHANEL_NOT_RECEIVED);
}

TEST_F(CardServerFixture, LogsALinePerRequestWithTheCardMasked) {
    Run();
    // For a 16-digit card the log shows twelve stars and the last four digits. Stopping the server
    // first lets every line reach the log before it is read.
    ASSERT_EQ(Dialogue(Port(), 4276550012345678).stopped, Outcome::Step::Done);
    server_->Stop();
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find(": greeting"), std::string::npos);
    EXPECT_NE(log[1].find(": protocol 29"), std::string::npos);
    EXPECT_NE(log[2].find("card ************5678 status 0 lock 0"), std::string::npos) << log[2];
    EXPECT_EQ(log[2].find("42765500"), std::string::npos);
    EXPECT_EQ(server_->Requests(), 3);
}

// A packed reply goes frame by frame: a frame whose packed bytes fit travels compressed, one whose packed form would
// be longer than a frame travels plain, and the channel puts the message together again.
TEST(CardReplies, FramesThatPackGoCompressedTheRestPlain) {
    // The message starts with one full payload of bytes from a linear congruential generator,
    // which will not pack into a frame, and then 3000 'a's, which pack well.
    Bytes message(marrow::kPayloadMax);
    uint32_t seed = 1;
    for (uint8_t& b : message) {
        seed = seed * 134775813u + 1;
        // The top byte is taken because the low bits of a power-of-two-modulus generator repeat in
        // short cycles.
        b = static_cast<uint8_t>(seed >> 24);
    }
    message.insert(message.end(), 3000, 'a');

    os::Socket opener, answerer;
    ASSERT_TRUE(os::Socket::Pair(opener, answerer));
    std::thread server([&message, socket = std::move(answerer)]() mutable {
        cards::CardLink link(std::move(socket));
        // A null name pointer means the peer's channel name is not wanted.
        if (!link.Handshake(nullptr))
            return;
        // The message goes twice: the first copy is read frame by frame off the wire, and the
        // second is assembled by ReceiveMessage.
        for (int i = 0; i < 2; ++i)
            link.Send(message, true);
    });
    marrow::Channel client(opener.Release());
    const bool opened = client.OpenerHandshake("Gate_0C4D5E");
    std::vector<bool> compressed;
    Bytes unpacked;
    // The first copy is read as two raw frames; a compressed payload is unpacked with LzwUnpack
    // and appended, a plain one is appended as it is.
    for (int i = 0; opened && i < 2; ++i) {
        marrow::FrameBuffer buffer{};
        size_t len = 0;
        marrow::DataFrame frame;
        if (!marrow::ReceiveFrame(client.Fd(), buffer.data(), len) ||
            !marrow::OpenDataFrame(client.Key(), buffer.data(), len, frame))
            break;
        compressed.push_back(frame.compressed);
        if (!frame.compressed)
            unpacked.insert(unpacked.end(), frame.payload, frame.payload + frame.size);
        else
            EXPECT_EQ(poswire::LzwUnpack({frame.payload, frame.size}, unpacked), poswire::LzwStatus::Ok);
    }
    const bool received = opened && client.ReceiveMessage();
    // The join comes before any ASSERT, so a failed assertion cannot return while the thread still
    // uses `message`.
    server.join();

    ASSERT_TRUE(opened);
    EXPECT_EQ(compressed, (std::vector<bool>{false, true}));
    EXPECT_TRUE(unpacked == message);
    ASSERT_TRUE(received);
    Bytes whole(client.Message().Size());
    client.Message().CopyTo(whole.data());
    EXPECT_TRUE(whole == message);
}

TEST(CardMessages, RequestsAreReadByKindAndLength) {
    EXPECT_EQ(cards::ParseRequest({0x01}).kind, cards::Request::Kind::Greeting);
    const cards::Request protocol = cards::ParseRequest({0x02, 29, 0, 0x01});
    EXPECT_EQ(protocol.kind, cards::Request::Kind::Protocol);
    EXPECT_EQ(protocol.protocol, 29);
    // E8 03 is 1000 in little-endian order.
    const cards::Request card = cards::ParseRequest({0x05, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(card.kind, cards::Request::Kind::CardInfo);
    EXPECT_EQ(card.card, 1000);
    // A card request shorter than 12 bytes, like an empty request, is Unknown.
    EXPECT_EQ(cards::ParseRequest({0x05, 0xE8, 0x03}).kind, cards::Request::Kind::Unknown);
    EXPECT_EQ(cards::ParseRequest({}).kind, cards::Request::Kind::Unknown);
}

TEST(CardTable, ReadsTheDemoTableAndRefusesMalformedLines) {
    const cards::CardTable table = cards::LoadCardTable(std::string(T7_DEMO_DATA) + "/cards.txt");
    ASSERT_TRUE(table.count(1000));
    EXPECT_EQ(table.at(1000).holder, "Иванова Мария Сергеевна");
    EXPECT_EQ(table.at(2018).lock, 18);
    EXPECT_EQ(table.at(1015).status, 15);

    const std::string path = ::testing::TempDir() + "cards_bad.txt";
    // The bad lines are: one field too few, a card that is not a number, status 300 (beyond a
    // byte), and lock -1. The file is rewritten with one bad line on each pass.
    for (const char* bad : {"1000;0;0\n", "x;0;0;Name\n", "1000;300;0;Name\n", "1000;0;-1;Name\n"}) {
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(bad, f);
        std::fclose(f);
        EXPECT_THROW(cards::LoadCardTable(path), std::runtime_error) << bad;
    }
    EXPECT_THROW(cards::LoadCardTable(path + ".missing"), std::runtime_error);
}
