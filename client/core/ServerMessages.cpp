// The server message queue, its poll and beeper threads, and the message boxes that show it.
#include "client/core/ServerMessages.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "client/core/ClientSettings.h"
#include "client/core/Commands.h"
#include "client/core/ServerConnection.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceClock.h"

namespace {

constexpr std::size_t kMessageTextMax = 255;
constexpr int kPollEvery = 11;  // seconds: the counter runs 0 to 10

// The queue and the two threads' state.
struct TMessageQueue {
  // Every writer changes `messages` and `unread` together under this lock, so `unread` stays equal
  // to the number of queued messages.
  std::mutex lock;  // guards the messages; held while the boxes show them, so a poll that arrives meanwhile waits
  std::deque<CServerMessage> messages;
  // Atomic so the beeper and the early check in ShowQueuedMessages can read it without taking the
  // lock.
  std::atomic<int> unread{0};

  // Guards `stop` and `sleeper`; `stopWake` is signalled when `stop` is set.
  std::mutex stopLock;
  std::condition_variable stopWake;
  bool stop = false;
  MessageThreadSleeper sleeper;
  std::thread poller, beeper;
};

TMessageQueue& Queue() {
  static TMessageQueue queue;
  return queue;
}

// Returns true when the thread should go on and false once the threads are stopped. An installed
// sleeper is copied and run with the lock released, so StopMessageThreads can set `stop` during
// the wait; `stop` is then checked again. Without a sleeper, wait_for returns true exactly when
// `stop` was set, which the negation turns into false.
bool Sleep(std::chrono::milliseconds ms) {
  TMessageQueue& q = Queue();
  std::unique_lock<std::mutex> hold(q.stopLock);
  if (q.stop) return false;
  if (q.sleeper) {
    MessageThreadSleeper sleeper = q.sleeper;
    hold.unlock();
    if (!sleeper(ms)) return false;
    hold.lock();
    return !q.stop;
  }
  return !q.stopWake.wait_for(hold, ms, [&] { return q.stop; });
}

void PollThread() {
  if (!Sleep(std::chrono::seconds(1))) return;
  // The first poll comes after one second, when counter is 0. Ten more one-second sleeps take
  // counter through 1 to 10, so the next poll is 11 seconds later.
  for (int counter = 0;; counter = (counter + 1) % kPollEvery) {
    // The session is read again on every turn, and a null session skips the poll.
    CWaiterSession* session = g_pSession;
    if (counter == 0 && session) session->PollMessages();
    if (!Sleep(std::chrono::seconds(1))) return;
  }
}

void BeeperThread() {
  for (;;) {
    // While messages are unread, a round of three beeps 200 ms apart precedes each 5-second wait,
    // so a round sounds about every 5.4 seconds.
    if (Queue().unread.load() > 0) {
      StatusBeep(EStatusBeep::Asterisk);
      if (!Sleep(std::chrono::milliseconds(200))) return;
      StatusBeep(EStatusBeep::Exclamation);
      if (!Sleep(std::chrono::milliseconds(200))) return;
      StatusBeep(EStatusBeep::Asterisk);
    }
    if (!Sleep(std::chrono::milliseconds(5000))) return;
  }
}

std::u16string ArrivalTime(const os::DateTime& t) {
  char text[32];
  // Seconds get three digits: 9:05:07 gives "09.05:007".
  std::snprintf(text, sizeof text, "%02i.%02i:%03i", t.hour, t.minute, t.second);
  return Utf8ToWideString(text);
}

}  // namespace

std::vector<CServerMessage> ParseMessageAnswer(std::string_view answer, const os::DateTime& arrival) {
  std::vector<CServerMessage> found;
  std::size_t start = answer.find("MSGS:");
  if (start == std::string_view::npos) return found;
  std::string_view rest = answer.substr(start + 5);
  std::u16string time = ArrivalTime(arrival);
  while (!rest.empty()) {
    std::size_t s1 = rest.find(':');
    std::size_t s2 = s1 == std::string_view::npos ? s1 : rest.find(':', s1 + 1);
    std::size_t s3 = s2 == std::string_view::npos ? s2 : rest.find(':', s2 + 1);
    std::size_t lf = rest.find('\n');
    // Text may itself contain colons, since only the first three separate fields; a line feed
    // before the third colon ends reading.
    if (s3 == std::string_view::npos || lf == std::string_view::npos || lf < s3) break;
    if (lf + 1 >= rest.size() || rest[lf + 1] != '\r') break;
    CServerMessage message;
    // A field that is not a number reads as 0 (atoi). Example: "MSGS:1:2:3:Hi\n\r" gives Ident 1,
    // Type 2, Param 3 and Text "Hi".
    message.Ident = std::atoi(std::string(rest.substr(0, s1)).c_str());
    message.Type = std::atoi(std::string(rest.substr(s1 + 1, s2 - s1 - 1)).c_str());
    message.Param = std::atoi(std::string(rest.substr(s2 + 1, s3 - s2 - 1)).c_str());
    message.Text = Utf8ToWideString(rest.substr(s3 + 1, lf - s3 - 1)).substr(0, kMessageTextMax);
    message.Time = time;
    found.push_back(std::move(message));
    rest.remove_prefix(lf + 2);
  }
  return found;
}

void StartMessageThreads() {
  // Stops and joins any threads already running, so a second start never leaves a thread unjoined.
  StopMessageThreads();
  TMessageQueue& q = Queue();
  {
    // `stop` is reset before the new threads start, or their first Sleep would end them at once.
    std::lock_guard<std::mutex> hold(q.stopLock);
    q.stop = false;
  }
  q.poller = std::thread(PollThread);
  q.beeper = std::thread(BeeperThread);
}

void StopMessageThreads() {
  TMessageQueue& q = Queue();
  // The queue is emptied first, so the beeper's next check finds nothing unread.
  ClearMessageQueue();
  {
    std::lock_guard<std::mutex> hold(q.stopLock);
    q.stop = true;
  }
  q.stopWake.notify_all();
  // Joined, so that a poll under way never outlives the queue it fills.
  if (q.poller.joinable()) q.poller.join();
  if (q.beeper.joinable()) q.beeper.join();
}

void SetMessageThreadSleeper(MessageThreadSleeper sleeper) {
  std::lock_guard<std::mutex> hold(Queue().stopLock);
  Queue().sleeper = std::move(sleeper);
}

void QueueServerMessage(const CServerMessage& message) {
  std::lock_guard<std::mutex> hold(Queue().lock);
  Queue().messages.push_back(message);
  ++Queue().unread;
}

void QueueServerMessages(const std::vector<CServerMessage>& messages, const std::function<bool()>& stillFor) {
  std::lock_guard<std::mutex> hold(Queue().lock);
  // Asked under the queue's lock: a log-in that begins clears the queue after it has ended the former one.
  if (stillFor && !stillFor()) return;
  for (const CServerMessage& message : messages) {
    Queue().messages.push_back(message);
    ++Queue().unread;
  }
}

void ClearMessageQueue() {
  std::lock_guard<std::mutex> hold(Queue().lock);
  Queue().messages.clear();
  Queue().unread = 0;
}

int DropFirstMessage() {
  std::lock_guard<std::mutex> hold(Queue().lock);
  if (Queue().messages.empty()) return 0;
  Queue().messages.pop_front();
  // Returns the count after the decrement, e.g. 3 queued becomes 2.
  return --Queue().unread;
}

int UnreadMessageCount() { return Queue().unread.load(); }

std::vector<CServerMessage> QueuedMessages() {
  std::lock_guard<std::mutex> hold(Queue().lock);
  return {Queue().messages.begin(), Queue().messages.end()};
}

int ShowQueuedMessages(const MessageBoxShower& showBox) {
  TMessageQueue& q = Queue();
  // Read without the lock. A message queued just after this check waits for the next call.
  if (q.unread.load() == 0) return 0;
  std::lock_guard<std::mutex> hold(q.lock);
  // A zero or negative SMN shows one message per box. With SMN 3 and 7 messages, the boxes hold 3,
  // 3 and 1.
  std::size_t perBox = g_Settings.MSGQ.SMN > 0 ? static_cast<std::size_t>(g_Settings.MSGQ.SMN) : 1;
  while (!q.messages.empty()) {
    std::size_t count = std::min(perBox, q.messages.size());
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (i) text += u"\n\n";
      text += q.messages[i].Time + u"\n" + q.messages[i].Text;
    }
    // Titled message 87, "Message" in the language of the settings.
    showBox(text, std::u16string(GetString(87)));
    q.messages.erase(q.messages.begin(), q.messages.begin() + static_cast<std::ptrdiff_t>(count));
    q.unread -= static_cast<int>(count);
  }
  return 1;
}

int CWaiterSession::PollMessages() {
  std::string code;
  std::uint32_t login = 0;
  // With no waiter to poll for, no connection is made.
  if (!WaiterForPoll(code, login)) return 0;
  // A connection of the poll's own, outside the session: the waiter's commands go on while it waits. A failed poll
  // tells nobody (a progress dialog that is open belongs to another exchange) and changes nothing.
  CServerConnection connection;
  if (!connection.Request(MakeRequestPacket("MSGS", {}, code))) return 0;
  // An error answer (bit 7 of the status byte set) queues nothing.
  if (!connection.Receive() || connection.IsErrorAnswer()) return 0;
  std::vector<CServerMessage> messages =
      ParseMessageAnswer(AnswerText(connection), os::ToDateTime(os::GetDeviceLocalTime()));
  // The login captured at the start decides whether the messages are still for the waiter logged
  // in now.
  QueueServerMessages(messages, [&] { return IsLoginInForce(login); });
  return 1;
}

void CWaiterSession::QueueMessage(const CServerMessage& message) { QueueServerMessage(message); }
