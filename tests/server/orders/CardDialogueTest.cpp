// The order server's card dialogue against the card server simulator on loopback: every kind of card in the demo
// table, every fault, compressed replies, and dialogues from several threads at once.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/MarrowGate.h"
#include "server/orders/CardDialogue.h"
#include "sim/cards/CardServer.h"

namespace {

// Fixture that starts a card server simulator with the demo card table on each Run and gathers
// every line the simulator logs. Run can be called more than once in one test. Each call replaces
// m_server, which is why the looping tests Stop the previous server before calling Run again.
class CardDialogueTest : public ::testing::Test {
 protected:
  void Run(cards::Fault fault = cards::Fault::None, bool compress = false) {
    cards::ServerOptions options;
    options.table = cards::LoadCardTable(std::string(T7_DEMO_DATA) + "/cards.txt");
    options.fault = fault;
    options.compress = compress;
    // The callback appends under m_mutex, and ServerLog copies under the same lock, so a test
    // never reads the vector while a line is being added.
    m_server = std::make_unique<cards::CardServer>(std::move(options), [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_log.push_back(line);
    });
    m_server->Start();
  }
  // The check is needed because m_server stays null until Run has been called.
  void TearDown() override {
    if (m_server) m_server->Stop();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(m_server->Port()); }
  // Each call is one whole dialogue on a new channel, with CP1251 as the card server's code page.
  // The holder comes back converted, as the UTF-8 expectations below show.
  TCardCheck Ask(int64_t card) { return AskCardServer(Address(), card, "CP1251"); }
  std::vector<std::string> ServerLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
  }

  std::unique_ptr<cards::CardServer> m_server;
  std::mutex m_mutex;
  std::vector<std::string> m_log;
};

TEST_F(CardDialogueTest, AValidCardGivesItsHolderInUtf8) {
  // The same checks run once with plain replies and once with compressed replies. Each pass starts
  // a fresh server, so the request count is per pass.
  for (const bool compress : {false, true}) {
    Run(cards::Fault::None, compress);
    const TCardCheck check = Ask(1000);
    EXPECT_TRUE(check.usable) << check.reason;
    EXPECT_EQ(check.holder, "Иванова Мария Сергеевна");
    EXPECT_EQ(check.reason, "");
    EXPECT_EQ(Ask(4276550012345678).holder, "Smith John");
    // Each Ask costs three requests: greeting, protocol and card information. Two Asks therefore
    // give 6.
    EXPECT_EQ(m_server->Requests(), 6) << "greeting, protocol and card information, twice";
    m_server->Stop();
  }
}

// Every refusing status and lock status in the demo table must give its own reason. A value
// outside the table falls back to a general reading error and is never taken as usable.
TEST_F(CardDialogueTest, EachStatusAndLockStatusGivesItsReason) {
  Run();
  struct Case {
    int64_t card;
    const char* reason;
  };
  const Case cases[] = {
      {1012, "Нет такой карты"},
      {1013, "Счет удален"},
      {1014, "Карту надо изъять"},
      {1015, "Истек срок действия"},
      {1016, "Карта устарела"},
      {1017, "Не рабочее время для карты"},
      {1018, "Временно заблокирована"},
      {1019, "Запрещено"},
      {1005, "Ошибка чтения информации о клиенте"},  // a status outside the table
      {987654321, "Нет такой карты"},                // the card server does not know the card
      {2012, "Нет такой карты"},
      {2013, "Счет удален"},
      {2014, "Карту надо изъять"},
      {2015, "Истек срок действия"},
      {2016, "Карта устарела"},
      {2017, "Не рабочее время для карты"},
      {2018, "Временно заблокирована"},
      {2019, "Запрещено"},
      {2007, "Ошибка чтения карты"},  // a lock status outside the table
  };
  for (const Case& c : cases) {
    const TCardCheck check = Ask(c.card);
    EXPECT_FALSE(check.usable) << c.card;
    EXPECT_EQ(check.reason, c.reason) << c.card;
  }
  // The card is refused for its lock status, yet the holder is filled in. This shows the reply is
  // parsed to its end before the lock status decides.
  EXPECT_EQ(Ask(2018).holder, "Заблокированный Владелец 18") << "a locked card was read whole";
}

TEST_F(CardDialogueTest, TheCardNumberTravelsAsASigned64BitNumber) {
  Run();
  Ask(4276550012345678);
  // The server is stopped before its log is read so that no further line can arrive. The three
  // lines are one per request.
  m_server->Stop();
  const std::vector<std::string> log = ServerLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[1].find("protocol 29"), std::string::npos) << log[1];
  // The simulator's own log shows only the last four digits of the number.
  EXPECT_NE(log[2].find("card ************5678 status 0"), std::string::npos) << log[2];
  // The message builders are pinned byte for byte. Card information is always 12 bytes, and a
  // negative number is accepted and encoded too.
  EXPECT_EQ(CardInfoMessage(4276550012345678),
            std::string("\x05\x4e\x9d\x59\xe4\x7f\x31\x0f\x00\x00\x00\x00", 12));
  EXPECT_EQ(CardInfoMessage(-2), std::string("\x05\xfe\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00", 12));
  EXPECT_EQ(CardProtocolMessage(), std::string("\x02\x1d\x00\x01", 4));
  EXPECT_EQ(CardGreetingMessage(), std::string("\x01", 1));
}

TEST_F(CardDialogueTest, AShortCardInformationReplyIsARefusalNotAnUnlockedCard) {
  Run(cards::Fault::ShortReply);
  const TCardCheck check = Ask(1000);
  EXPECT_FALSE(check.usable);
  EXPECT_EQ(check.reason, "Ошибка чтения информации о клиенте");
}

TEST_F(CardDialogueTest, FaultsOfTheCardServerGiveTheReasonOfTheStepThatFailed) {
  struct Case {
    cards::Fault fault;
    const char* reason;
    int requests;  // what the card server was asked before the dialogue ended
  };
  const Case cases[] = {
      {cards::Fault::NoGreeting, "нет соединения с сервером карт", 1},  // no protocol message after a wrong greeting
      {cards::Fault::Mute, "нет соединения с сервером карт", 1},        // the greeting is never answered
      {cards::Fault::Silent, "Сервер карт не доступен", 0},             // not even the handshake
  };
  for (const Case& c : cases) {
    Run(c.fault);
    const TCardCheck check = Ask(1000);
    EXPECT_FALSE(check.usable);
    EXPECT_EQ(check.reason, c.reason);
    // The server is stopped first so that Requests is final when it is read.
    m_server->Stop();
    EXPECT_EQ(m_server->Requests(), c.requests) << c.reason;
  }
}

TEST_F(CardDialogueTest, AnAddressThatCannotBeReachedMeansTheServerIsUnavailable) {
  Run();
  // The port is taken before Stop, so the first address names a port nobody listens on. The
  // non-numeric port and the empty address must fail the same way.
  const std::string port = std::to_string(m_server->Port());
  m_server->Stop();
  for (const std::string& address : {"127.0.0.1:" + port, std::string("127.0.0.1:abc"), std::string("")}) {
    const TCardCheck check = AskCardServer(address, 1000, "CP1251");
    EXPECT_FALSE(check.usable) << address;
    EXPECT_EQ(check.reason, "Сервер карт не доступен") << address;
  }
}

// Two dialogues, one of them refused (1015), must both leave the process-wide channel closed.
// After them, read and write both report CHANEL_NOT_OPEN.
TEST_F(CardDialogueTest, TheChannelIsClosedAfterEveryDialogue) {
  Run();
  Ask(1000);
  Ask(1015);
  int32_t size = 4;
  char buffer[4];
  EXPECT_EQ(ChanelRead(buffer, &size), CHANEL_NOT_OPEN);
  EXPECT_EQ(ChanelWrite("x", 1), CHANEL_NOT_OPEN);
}

// The channel library holds one channel per process: dialogues from several session threads must take turns.
TEST_F(CardDialogueTest, DialoguesFromSeveralThreadsTakeTurnsOnTheOneChannel) {
  // Six threads run eight rounds each, which makes 48 dialogues. Through (t + i) % 3, neighbouring
  // threads ask for different cards at the same moment, so a reply crossed between dialogues would
  // show up as a wrong holder.
  Run(cards::Fault::None, true);
  const std::vector<std::pair<int64_t, std::string>> cards = {
      {1000, "Иванова Мария Сергеевна"}, {1001, "Петров Пётр"}, {4276550012345678, "Smith John"}};
  constexpr int kThreads = 6;
  constexpr int kRounds = 8;
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the slots are read only after every join.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const auto& [card, holder] = cards[static_cast<size_t>((t + i) % 3)];
        const TCardCheck check = Ask(card);
        if (!check.usable || check.holder != holder) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

// ReadCardInformation is driven on raw replies. A reply is a status byte, a length byte, that many
// holder bytes and then a lock status byte. For example, {0,2,'A','n',19} gives holder "An" and
// refuses the card on lock status 19. A status such as 12 refuses at once without further bytes.
// Any reply too short for its length or missing the lock status gives the reading error.
TEST(CardInformation, RepliesAreReadOnlyAsFarAsTheyGo) {
  struct Case {
    std::vector<uint8_t> reply;
    bool usable;
    const char* reason;
    const char* holder;
  };
  const Case cases[] = {
      {{}, false, "Ошибка чтения информации о клиенте", ""},
      {{0}, false, "Ошибка чтения информации о клиенте", ""},
      {{0, 3, 'A', 'n'}, false, "Ошибка чтения информации о клиенте", ""},
      {{0, 2, 'A', 'n'}, false, "Ошибка чтения информации о клиенте", ""},  // no lock status
      {{0, 2, 'A', 'n', 0}, true, "", "An"},
      {{0, 2, 'A', 'n', 0, 99, 99}, true, "", "An"},  // bytes after the lock status are not used
      {{0, 0, 0}, true, "", ""},
      {{0, 2, 0xC6, 0xE5, 0}, true, "", "Же"},  // the holder in the card server's code page
      {{0, 2, 'A', 'n', 19}, false, "Запрещено", "An"},
      {{0, 2, 'A', 'n', 11}, false, "Ошибка чтения карты", "An"},
      {{0, 2, 'A', 'n', 20}, false, "Ошибка чтения карты", "An"},
      {{12}, false, "Нет такой карты", ""},
      {{20, 0, 0}, false, "Ошибка чтения информации о клиенте", ""},
      {{1}, false, "Ошибка чтения информации о клиенте", ""},
  };
  for (const Case& c : cases) {
    const TCardCheck check = ReadCardInformation(c.reply.data(), c.reply.size(), "CP1251");
    EXPECT_EQ(check.usable, c.usable) << ::testing::PrintToString(c.reply);
    EXPECT_EQ(check.reason, c.reason) << ::testing::PrintToString(c.reply);
    EXPECT_EQ(check.holder, c.holder) << ::testing::PrintToString(c.reply);
  }
}

}  // namespace
