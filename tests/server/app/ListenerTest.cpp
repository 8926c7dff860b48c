// The listener's address table and the pause before new sessions.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "server/foundation/Listener.h"
#include "server/foundation/Settings.h"

namespace {

std::uint32_t Ip(int n) { return htonl(0x7F000000u + static_cast<std::uint32_t>(n)); }

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    InitListenerState();
  }
  void TearDown() override {
    InitListenerState();
    ResetSettings();
  }
};

TEST_F(ListenerTest, TableHoldsTheFirst255AddressesOnce) {
  for (int i = 1; i <= 255; ++i) {
    // The server admits an address that is known or that it can still add; a second visit takes no entry.
    EXPECT_TRUE(FindIPConnection(Ip(i)) || AddIPConnection(Ip(i)));
    EXPECT_TRUE(FindIPConnection(Ip(i)) || AddIPConnection(Ip(i)));
  }
  EXPECT_EQ(ConnectedIPCount(), 255);
  EXPECT_FALSE(FindIPConnection(Ip(256)));
  EXPECT_FALSE(AddIPConnection(Ip(256)));
  EXPECT_EQ(ConnectedIPCount(), 255);
  EXPECT_TRUE(FindIPConnection(Ip(100)));
}

TEST_F(ListenerTest, DottedAddressReadsTheNetworkOrder) {
  EXPECT_EQ(DottedAddress(htonl(0xC0A80105u)), "192.168.1.5");
}

struct PauseCase {
  int dtmc, dtwt;
  std::vector<int> pauses;  // for sessions 1, 2, 3, 4
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << "DTMC " << c.dtmc << ", DTWT " << c.dtwt; }

class ListenerPauseTest : public ListenerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(ListenerPauseTest, PausesFromTheConfiguredSessionOn) {
  const PauseCase& c = GetParam();
  g_WBX.iDataThreadMaxCount = c.dtmc;
  g_WBX.iDataThreadWait = c.dtwt;
  std::vector<int> pauses;
  for (int count = 1; count <= 4; ++count) pauses.push_back(DataThreadPauseMs(count));
  EXPECT_EQ(pauses, c.pauses);
}

INSTANTIATE_TEST_SUITE_P(Settings, ListenerPauseTest,
                         ::testing::Values(PauseCase{3, 5, {0, 0, 500, 500}},      // the first two start at once
                                           PauseCase{0, 1, {100, 100, 100, 100}},  // the defaults of WBX7.ini
                                           PauseCase{0, 0, {0, 0, 0, 0}},          // DTWT 0: no session waits
                                           PauseCase{2, -3, {0, 0, 0, 0}}));

}  // namespace
