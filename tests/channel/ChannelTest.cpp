// The library's exports over loopback against a scripted peer: handshake, frames on the wire, result codes, and
// the bounds that keep a faulty peer from making a failed read look like a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ScriptedPeer.h"
#include "channel/Channel.h"
#include "channel/MarrowGate.h"
#include "channel/Socket.h"
#include "common/Pack.h"
#include "common/Stream.h"

using Bytes = std::vector<uint8_t>;

namespace {

// What has come on a connection the peer's script holds by its handle: the count, 0 once the other end closed.
long RecvOn(int fd, void* data, size_t size) {
    // Release hands the handle back, so the temporary Socket does not close the script's
    // connection when it goes.
    os::Socket connection = os::Socket::Adopt(fd);
    const long n = connection.RecvSome(data, size, os::Deadline::Never());
    connection.Release();
    return n;
}

struct RawFrame {
    size_t length = 0;
    marrow::DataFrame frame;
    Bytes payload;
};

// Receives one data frame as it is on the wire and opens it with the channel's key.
bool ReceiveRaw(marrow::Channel& peer, RawFrame& out) {
    marrow::FrameBuffer buffer{};
    if (!marrow::ReceiveFrame(peer.Fd(), buffer.data(), out.length))
        return false;
    if (!marrow::OpenDataFrame(peer.Key(), buffer.data(), out.length, out.frame))
        return false;
    // The payload is copied because frame.payload points into `buffer`, which ends with this call.
    out.payload.assign(out.frame.payload, out.frame.payload + out.frame.size);
    return true;
}

// Compresses through the library's stream Pack and checks that it succeeded.
Bytes Packed(const Bytes& plain) {
    BufferStream in(plain.data(), plain.size());
    MemoryStream out;
    EXPECT_EQ(Pack(in, out), PACK_OK);
    return out.Bytes();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads one message through the exports into a buffer of the given room.
int32_t Read(Bytes& into, int32_t room = 1 << 20) {
    // The buffer starts as `room` zero bytes and is cut to the message length only on CHANEL_OK.
    into.assign(static_cast<size_t>(room), 0);
    int32_t size = room;
    const int32_t rc = ChanelRead(into.data(), &size);
    if (rc == CHANEL_OK)
        into.resize(static_cast<size_t>(size));
    return rc;
}

int32_t Open(const std::string& address) { return ChanelOpen(marrow::CountedAddress(address).bytes); }

class ChannelExports : public ::testing::Test {
protected:
    // The exports keep one channel between calls, so each test closes it to leave the next test
    // none open.
    void TearDown() override { ChanelClose(); }
};

}  // namespace

TEST_F(ChannelExports, AboutDllNamesTheLibrary) { EXPECT_STREQ(AboutDll(), "One Marrow chanel. Ver 1.01"); }

TEST_F(ChannelExports, NothingMovesBeforeOpenOrAfterClose) {
    Bytes buffer(16);
    int32_t size = 16;
    EXPECT_EQ(ChanelWrite("x", 1), CHANEL_NOT_OPEN);
    EXPECT_EQ(ChanelRead(buffer.data(), &size), CHANEL_NOT_OPEN);
    // A call on a closed channel leaves `size` as it was.
    EXPECT_EQ(size, 16);
    ChanelClose();  // closing a closed channel does nothing
    ScriptedPeer peer([](int fd) {
        marrow::Channel channel(fd);
        channel.AnswererHandshake();
    });
    ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
    ChanelClose();
    EXPECT_EQ(ChanelWrite("x", 1), CHANEL_NOT_OPEN);
    EXPECT_EQ(ChanelRead(buffer.data(), &size), CHANEL_NOT_OPEN);
}

TEST_F(ChannelExports, AnAddressThatCannotBeUsedGives2001) {
    // These cover no port, an empty or non-numeric port, a port out of range, a negative port, an
    // unresolvable host, no host, and an empty address.
    const char* addresses[] = {"pos:abc", "127.0.0.1", "127.0.0.1:", "127.0.0.1:99999", "127.0.0.1:12x",
                               "127.0.0.1:-5", "no-such-host.invalid:1000", ":1000", ""};
    for (const char* address : addresses)
        EXPECT_EQ(Open(address), CHANEL_BAD_ADDRESS) << address;
    EXPECT_EQ(ChanelOpen(nullptr), CHANEL_BAD_ADDRESS);
}

TEST_F(ChannelExports, NobodyListeningGivesTheRefusedConnectionCode) {
    // A port that was just free: take one, note it, let it go.
    std::uint16_t port;
    {
        // The listener takes a free port and closes at the end of the block, so the connect that
        // follows finds nothing listening.
        const os::Socket probe = os::Socket::Listen(os::NetAddress::Loopback(0), 1);
        ASSERT_TRUE(probe.Valid());
        port = probe.LocalAddress().port;
    }
    EXPECT_EQ(Open("127.0.0.1:" + std::to_string(port)), 10061);
}

TEST_F(ChannelExports, HandshakeAgreesAKeyAndNamesTheChannel) {
    std::string name;
    Bytes hello(marrow::kHelloLength);
    marrow::SessionKey key;
    Bytes received;
    ScriptedPeer peer([&](int fd) {
        marrow::Channel channel(fd);
        ASSERT_TRUE(channel.AnswererHandshake(&name));
        key = channel.Key();
        ASSERT_TRUE(channel.ReceiveMessage());
        received.resize(channel.Message().Size());
        channel.Message().CopyTo(received.data());
    });
    // Port with blanks around it, as the address setting may hold it.
    const std::string address = peer.Address();
    const size_t colon = address.find(':');
    // Puts blanks before and after the port, which the open must accept.
    ASSERT_EQ(Open(address.substr(0, colon + 1) + " " + address.substr(colon + 1) + " "), CHANEL_OK);
    ASSERT_EQ(ChanelWrite("hello", 5), CHANEL_OK);
    peer.Join();
    EXPECT_TRUE(std::regex_match(name, std::regex("Gate_[0-9A-F]{6}"))) << name;
    EXPECT_EQ(received, Text("hello"));
}

TEST_F(ChannelExports, HandshakeSendsItsVersionAndKeyHalfInTheHello) {
    Bytes hello;
    ScriptedPeer peer([&](int fd) {
        // The peer reads the client's hello raw and hangs up, so the open fails but the hello can
        // be inspected.
        marrow::FrameBuffer frame{};
        size_t len = 0;
        if (marrow::ReceiveFrame(fd, frame.data(), len))
            hello.assign(frame.begin(), frame.begin() + static_cast<long>(len));
        ::close(fd);
    });
    EXPECT_EQ(Open(peer.Address()), CHANEL_HANDSHAKE);
    peer.Join();
    ASSERT_EQ(hello.size(), 35u);
    EXPECT_EQ(hello[0], 35);
    EXPECT_EQ(hello[1], 0);
    // Byte 2 follows the two-byte length and opens the client's challenge.
    EXPECT_EQ(hello[2], 2);   // C[0]
    EXPECT_EQ(hello[18], 11); // "Gate_" and six digits
}

TEST_F(ChannelExports, AFaultyHandshakeAnswerGives2002) {
    // Close sends nothing; ShortReply sends 33 bytes where 34 are due; WrongProof flips a proof
    // byte; NoAccept reads the client's frame and hangs up; LongAccept answers with a four-byte
    // frame.
    enum class Answer { Close, ShortReply, WrongProof, NoAccept, LongAccept };
    for (const Answer answer : {Answer::Close, Answer::ShortReply, Answer::WrongProof, Answer::NoAccept,
                                Answer::LongAccept}) {
        ScriptedPeer peer([answer](int fd) {
            marrow::FrameBuffer frame{};
            size_t len = 0;
            marrow::ReceiveFrame(fd, frame.data(), len);
            marrow::Challenge c;
            // The challenge sits in the hello after the two length bytes. The key is derived from
            // it and the peer's own challenge `d`, as an answering end would, so only the chosen
            // fault spoils the reply.
            std::memcpy(c.data(), frame.data() + 2, c.size());
            marrow::Challenge d{};
            d[0] = 0x33;
            marrow::SessionKey key;
            marrow::KeyFromChallenge(c, key);
            marrow::KeyFromAnswerChallenge(d, key);
            marrow::Challenge proof = marrow::ProveChallenge(key, c);
            if (answer == Answer::WrongProof)
                proof[5] ^= 1;
            uint8_t reply[34];
            // The answer frame is 34 bytes: the length, the 16-byte proof, then the peer's 16-byte
            // challenge.
            marrow::PutFrameLength(reply, answer == Answer::ShortReply ? 33 : 34);
            std::memcpy(reply + 2, proof.data(), 16);
            std::memcpy(reply + 18, d.data(), 16);
            if (answer != Answer::Close)
                marrow::SendAll(fd, reply, answer == Answer::ShortReply ? 33 : 34);
            if (answer == Answer::NoAccept || answer == Answer::LongAccept) {
                marrow::ReceiveFrame(fd, frame.data(), len);
                const uint8_t accept[4] = {4, 0, 0, 0};
                if (answer == Answer::LongAccept)
                    marrow::SendAll(fd, accept, sizeof accept);
            }
            ::close(fd);
        });
        EXPECT_EQ(Open(peer.Address()), CHANEL_HANDSHAKE) << static_cast<int>(answer);
        EXPECT_EQ(ChanelWrite("x", 1), CHANEL_NOT_OPEN) << "a failed open leaves no channel";
    }
}

TEST_F(ChannelExports, ASilentPeerTimesOutTheHandshake) {
    ScriptedPeer peer([](int fd) {
        uint8_t sink[64];
        // The peer takes everything and never answers, until the client hangs up after the
        // handshake wait runs out.
        while (RecvOn(fd, sink, sizeof sink) > 0) {
        }
        ::close(fd);
    });
    EXPECT_EQ(Open(peer.Address()), CHANEL_HANDSHAKE);
}

TEST_F(ChannelExports, OpeningAgainClosesTheFirstChannel) {
    bool firstSawClose = false;
    ScriptedPeer first([&](int fd) {
        marrow::Channel channel(fd);
        channel.AnswererHandshake();
        uint8_t byte;
        // RecvOn returns 0 only when the client's end closes, which the second Open must cause.
        firstSawClose = RecvOn(channel.Fd(), &byte, 1) == 0;
    });
    ScriptedPeer second([](int fd) {
        marrow::Channel channel(fd);
        channel.AnswererHandshake();
    });
    ASSERT_EQ(Open(first.Address()), CHANEL_OK);
    ASSERT_EQ(Open(second.Address()), CHANEL_OK);
    first.Join();
    EXPECT_TRUE(firstSawClose);
}

TEST_F(ChannelExports, MessagesAreCutInto4089ByteFrames) {
    struct Case {
        size_t size;
        std::vector<size_t> frames;  // payload sizes on the wire
    };
    // Each frame is its payload plus 7 bytes, and seq counts from 1.
    std::vector<size_t> largest(16, 4089);  // 65,535 = 16 x 4,089 + 111
    largest.push_back(111);
    const Case cases[] = {{1, {1}}, {4089, {4089}}, {4090, {4089, 1}}, {65535, largest}};
    for (const Case& c : cases) {
        std::vector<RawFrame> frames;
        ScriptedPeer peer([&](int fd) {
            marrow::Channel channel(fd);
            ASSERT_TRUE(channel.AnswererHandshake());
            for (;;) {
                RawFrame raw;
                ASSERT_TRUE(ReceiveRaw(channel, raw));
                frames.push_back(raw);
                if (raw.frame.last)
                    break;
            }
        });
        Bytes message(c.size);
        for (size_t i = 0; i < message.size(); ++i)
            message[i] = static_cast<uint8_t>(i % 251);
        ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
        ASSERT_EQ(ChanelWrite(message.data(), static_cast<uint16_t>(message.size())), CHANEL_OK);
        peer.Join();
        ASSERT_EQ(frames.size(), c.frames.size()) << c.size;
        Bytes joined;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].length, c.frames[i] + 7);
            EXPECT_EQ(frames[i].frame.seq, i + 1);
            EXPECT_EQ(frames[i].frame.last, i + 1 == frames.size());
            EXPECT_FALSE(frames[i].frame.compressed);
            joined.insert(joined.end(), frames[i].payload.begin(), frames[i].payload.end());
        }
        EXPECT_EQ(joined, message);
        ChanelClose();
    }
}

TEST_F(ChannelExports, AnEmptyMessageSendsNoFrame) {
    Bytes first;
    ScriptedPeer peer([&](int fd) {
        marrow::Channel channel(fd);
        ASSERT_TRUE(channel.AnswererHandshake());
        ASSERT_TRUE(channel.ReceiveMessage());
        first.resize(channel.Message().Size());
        channel.Message().CopyTo(first.data());
    });
    ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
    // A write of no bytes sends no frame, so the first message the peer receives is "next".
    EXPECT_EQ(ChanelWrite(nullptr, 0), CHANEL_OK);
    ASSERT_EQ(ChanelWrite("next", 4), CHANEL_OK);
    peer.Join();
    EXPECT_EQ(first, Text("next"));
}

// A peer that completes the handshake and then sends the frames a test gives it, built with the session key.
struct FrameSpec {
    uint8_t seq;
    bool last;
    bool compressed;
    Bytes payload;
    bool damage = false;  // flip a payload byte after the checksum is taken
};

class FramesFromPeer : public ChannelExports {
protected:
    // Starts a peer that sends the frames, then records what it receives as one message.
    void Start(std::vector<FrameSpec> frames) {
        // The frames are moved into the peer's script. After sending them, the peer waits for one
        // message and keeps it in afterwards_.
        peer_ = std::make_unique<ScriptedPeer>([this, frames = std::move(frames)](int fd) {
            marrow::Channel channel(fd);
            if (!channel.AnswererHandshake())
                return;
            for (const FrameSpec& f : frames) {
                marrow::FrameBuffer buffer{};
                const size_t len = marrow::BuildDataFrame(channel.Key(), f.seq, f.last, f.compressed,
                                                          f.payload.data(), f.payload.size(), buffer.data());
                if (f.damage)
                    buffer[6] ^= 0x01;
                if (!marrow::SendAll(channel.Fd(), buffer.data(), len))
                    return;
            }
            if (channel.ReceiveMessage()) {
                afterwards_.resize(channel.Message().Size());
                channel.Message().CopyTo(afterwards_.data());
            }
        });
        ASSERT_EQ(Open(peer_->Address()), CHANEL_OK);
    }
    // What the peer received after its frames.
    Bytes Afterwards() {
        // The join comes first, so afterwards_ is complete before it is read.
        peer_->Join();
        return afterwards_;
    }
    std::unique_ptr<ScriptedPeer> peer_;
    Bytes afterwards_;
};

TEST_F(FramesFromPeer, FramesMakeOneMessage) {
    Start({{1, false, false, Text("first ")}, {2, false, false, Text("second ")}, {3, true, false, Text("last")}});
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_OK);
    EXPECT_EQ(message, Text("first second last"));
}

TEST_F(FramesFromPeer, ACompressedFrameIsExpanded) {
    // 41 00 02: the byte 0x41 and the end code, 9 bits each.
    Start({{1, true, true, {0x41, 0x00, 0x02}}});
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_OK);
    EXPECT_EQ(message, Text("A"));
}

TEST_F(FramesFromPeer, CompressedAndPlainFramesMix) {
    std::string long_text;
    for (int i = 0; i < 500; ++i)
        long_text += "<Card code=\"" + std::to_string(i) + "\" holder=\"Holder\"/>";
    const Bytes packed = Packed(Text(long_text));
    // The packed text must fit in one frame.
    ASSERT_LE(packed.size(), marrow::kPayloadMax);
    Start({{1, false, true, packed}, {2, false, false, Text("|plain|")}, {3, true, true, Packed(Text("end"))}});
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_OK);
    EXPECT_EQ(message, Text(long_text + "|plain|end"));
}

TEST_F(FramesFromPeer, AnExpansionOfExactly65520BytesIsWhole) {
    // 65520 bytes is the largest expansion a read takes whole; the next test shows one byte more
    // fails.
    const Bytes plain(65520, 'z');
    Start({{1, true, true, Packed(plain)}});
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_OK);
    EXPECT_EQ(message, plain);
}

TEST_F(FramesFromPeer, AnExpansionCutAt65520BytesFailsTheRead) {
    Start({{1, true, true, Packed(Bytes(65521, 'z'))}});
    Bytes message;
    EXPECT_EQ(Read(message), CHANEL_NOT_RECEIVED);
}

TEST_F(FramesFromPeer, ACompressedPayloadThatDoesNotUnpackFailsTheRead) {
    Bytes cut = Packed(Text("a text that packs to more than a few bytes, a text that packs"));
    cut.resize(cut.size() - 3);  // the end code is gone
    Start({{1, true, true, cut}});
    Bytes message;
    EXPECT_EQ(Read(message), CHANEL_NOT_RECEIVED);
}

TEST_F(FramesFromPeer, ADamagedFrameFailsTheRead) {
    Start({{1, true, false, Text("payload"), true}});
    Bytes message;
    EXPECT_EQ(Read(message), CHANEL_NOT_RECEIVED);
}

TEST_F(FramesFromPeer, AMessageLongerThanTheBufferGives2004AndIsThrownAway) {
    // The second frame starts a new message at seq 1. The 20-byte message is refused without
    // touching the buffer or `size`, and the next read gets "next".
    Start({{1, true, false, Bytes(20, 'x')}, {1, true, false, Text("next")}});
    Bytes buffer(10, 0);
    int32_t size = 10;
    EXPECT_EQ(ChanelRead(buffer.data(), &size), CHANEL_TOO_LONG);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(buffer, Bytes(10, 0));
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_OK);
    EXPECT_EQ(message, Text("next"));
}

TEST_F(FramesFromPeer, AWriteAfterAFailedReadSendsOnlyItsOwnBytes) {
    // The first frame of a message arrives, then a damaged one: the read fails with part of a message taken in.
    Start({{1, false, false, Text("left over ")}, {2, true, false, Text("damaged"), true}});
    Bytes message;
    ASSERT_EQ(Read(message), CHANEL_NOT_RECEIVED);
    ASSERT_EQ(ChanelWrite("answer", 6), CHANEL_OK);
    EXPECT_EQ(Afterwards(), Text("answer"));
}

TEST_F(FramesFromPeer, AWriteAfterATooLongMessageSendsOnlyItsOwnBytes) {
    // After CHANEL_TOO_LONG, the write must not send any of the refused 20 bytes.
    Start({{1, true, false, Bytes(20, 'x')}});
    Bytes buffer(10);
    int32_t size = 10;
    ASSERT_EQ(ChanelRead(buffer.data(), &size), CHANEL_TOO_LONG);
    ASSERT_EQ(ChanelWrite("answer", 6), CHANEL_OK);
    EXPECT_EQ(Afterwards(), Text("answer"));
}

TEST_F(ChannelExports, APeerThatNeverEndsItsMessageIsCutOffAtTheSizeLimit) {
    bool peerStopped = false;
    ScriptedPeer peer([&](int fd) {
        marrow::Channel channel(fd);
        ASSERT_TRUE(channel.AnswererHandshake());
        // Every frame is a full payload of 'm' with seq 1 and no last flag. The peer stops only
        // when a send fails after the client closes.
        const Bytes payload(marrow::kPayloadMax, 'm');
        // Far more than the limit, never with the last-frame flag; the reader gives up and closes on the way.
        for (size_t sent = 0; sent < 2 * marrow::kMessageLimit; sent += payload.size()) {
            if (!channel.SendFrame(1, false, false, payload.data(), payload.size())) {
                peerStopped = true;
                return;
            }
        }
    });
    ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
    Bytes buffer(16);
    int32_t size = 16;
    // The read fails once the message passes kMessageLimit instead of reading without end.
    EXPECT_EQ(ChanelRead(buffer.data(), &size), CHANEL_NOT_RECEIVED);
    ChanelClose();
    peer.Join();
    EXPECT_TRUE(peerStopped);
}

TEST_F(ChannelExports, APeerSilentAfterTheHandshakeTimesOutTheRead) {
    ScriptedPeer peer([](int fd) {
        marrow::Channel channel(fd);
        channel.AnswererHandshake();
        uint8_t byte;
        RecvOn(channel.Fd(), &byte, 1);  // until the client closes
    });
    ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
    Bytes message;
    // The peer never sends after the handshake, so the read runs out of time.
    EXPECT_EQ(Read(message, 16), CHANEL_NOT_RECEIVED);
    // The channel stays open after a failed read: the caller decides.
    EXPECT_EQ(ChanelWrite("x", 1), CHANEL_OK);
}

TEST_F(ChannelExports, AWriteToAPeerThatHasGoneFailsWith2005) {
    ScriptedPeer peer([](int fd) {
        marrow::Channel channel(fd);
        channel.AnswererHandshake();
    });
    ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
    peer.Join();
    // The first sends may still be taken by the system; a closed peer is seen within a few.
    int32_t rc = CHANEL_OK;
    // Writes of 60000 bytes, at most 50 of them, go on until one fails.
    const Bytes big(60000, 'b');
    for (int i = 0; i < 50 && rc == CHANEL_OK; ++i)
        rc = ChanelWrite(big.data(), static_cast<uint16_t>(big.size()));
    EXPECT_EQ(rc, CHANEL_NOT_SENT);
}

TEST_F(ChannelExports, FrameLengthsOutsideTheBoundsFailTheRead) {
    // Lengths 2, 5 and 7 leave no payload, since 7 is the header and checksum alone. Lengths 4097
    // and 0xFFFF are above the frame bounds and are followed by only 16 bytes.
    for (const uint16_t length : {uint16_t{2}, uint16_t{5}, uint16_t{7}, uint16_t{4097}, uint16_t{0xFFFF}}) {
        ScriptedPeer peer([length](int fd) {
            marrow::Channel channel(fd);
            channel.AnswererHandshake();
            Bytes frame(length < 4097 ? length : 16, 0);
            // The frame gets at least two bytes, so the length field fits.
            frame.resize(std::max<size_t>(frame.size(), 2));
            marrow::PutFrameLength(frame.data(), length);
            marrow::SendAll(channel.Fd(), frame.data(), frame.size());
            uint8_t byte;
            RecvOn(channel.Fd(), &byte, 1);
        });
        ASSERT_EQ(Open(peer.Address()), CHANEL_OK);
        Bytes message;
        EXPECT_EQ(Read(message, 16), CHANEL_NOT_RECEIVED) << length;
        ChanelClose();
    }
}
