// Waiting for the order server to know the waiters before a shift begins.
#include "tools/waiter/ServerReady.h"

#include <chrono>
#include <optional>
#include <thread>

#include "sim/handheld/HandheldClient.h"

namespace waiter {

// Each round opens a fresh connection and sends one registration. Rounds repeat every 200 ms, and
// error keeps the reason from the last round.
bool AwaitServerReady(const TAddress& server, const std::string& waiterCode, int seconds, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  handheld::TConnectOptions options;
  options.host = server.host;
  options.port = server.port;
  options.timeoutMs = 10000;
  handheld::TRequest registration;
  registration.command = "REGIS";
  registration.data = "7" + waiterCode + '\0' + '\2';
  for (;;) {
    handheld::THandheldConnection connection;
    if (!connection.Connect(options)) {
      error = "the order server at " + server.Text() + " does not answer: " + connection.LastError();
    } else if (const std::optional<handheld::TReply> reply = connection.Request(registration)) {
      connection.End();
      const std::string answer = reply->DataText();
      // A reply whose data is empty or starts with '0' means the waiter is not known yet; any
      // other reply means he is.
      if (!answer.empty() && answer[0] != '0') return true;
      error = "the order server at " + server.Text() + " does not know waiter " + waiterCode + " yet";
    } else {
      error = "the order server at " + server.Text() + " did not answer the registration: " + connection.LastError();
    }
    // The deadline is checked after each try, so one registration is always attempted, even with 0
    // seconds. A slow round can run past the deadline.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace waiter
