/*
 * Tests how errno values and resolver failures map to the numeric socket codes that callers log,
 * and the texts given for those codes. Codes outside the table pass through unchanged and take the
 * system's own message on one line.
 */
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>

#include "platform/os/SocketError.h"

namespace {

TEST(SocketError, ErrnoMapsToTheSystemsCodesAndTexts) {
  const struct {
    int err;
    int code;
    const char* text;
  } cases[] = {
      {ECONNREFUSED, 10061, "Connection refused"},
      {ETIMEDOUT, 10060, "Connection timed out"},
      {ECONNRESET, 10054, "Connection reset by peer"},
      {EPIPE, 10054, "Connection reset by peer"},
      {EADDRINUSE, 10048, "Address already in use"},
      {EACCES, 10013, "Permission denied"},
      {EHOSTUNREACH, 10065, "No route to host"},
      {ENETUNREACH, 10051, "Network is unreachable"},
      {EWOULDBLOCK, 10035, "Operation would block"},
      {EINTR, 10004, "Interrupted system call"},
      {ENOTCONN, 10057, "Socket is not connected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::SocketErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_EQ(os::SocketErrorMessage(c.code), c.text) << c.code;
  }
  // LastSocketError maps the current errno.
  errno = ECONNREFUSED;
  EXPECT_EQ(os::LastSocketError(), 10061);
}

TEST(SocketError, ResolverErrorsMapToHostNotFoundAndFriends) {
  EXPECT_EQ(os::SocketErrorFromResolver(EAI_NONAME, 0), 11001);
  EXPECT_EQ(os::SocketErrorFromResolver(EAI_AGAIN, 0), 11002);
  EXPECT_EQ(os::SocketErrorFromResolver(EAI_FAIL, 0), 11003);
  // For EAI_SYSTEM the errno passed as the second argument decides the code.
  EXPECT_EQ(os::SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
  EXPECT_EQ(os::SocketErrorMessage(11001), "Host not found");
  EXPECT_EQ(os::SocketErrorMessage(11004), "Valid name, no data record of requested type");
}

TEST(SocketError, TextReadsAsTheFailingStepsSuffix) {
  EXPECT_EQ("connect 10.0.0.5" + os::SocketErrorText(10061), "connect 10.0.0.5. Error=10061 Connection refused");
  // The text begins with a period so it can follow the name of a step, and code 0 has no message
  // after it.
  EXPECT_EQ(os::SocketErrorText(0), ". Error=0");
  EXPECT_EQ(os::SocketErrorFromErrno(0), 0);
}

TEST(SocketError, CodesOutsideTheTableTakeTheSystemsTextOnOneLine) {
  const std::string text = os::SocketErrorMessage(ENOSPC);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_LE(text.size(), 255u);
  EXPECT_EQ(os::SocketErrorFromErrno(ENOSPC), ENOSPC);
}

}  // namespace
