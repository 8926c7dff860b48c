// Messages from the POS server to the logged-in waiter: a thread asks the order server for them every eleventh
// second (MSGS), a queue keeps them, a beeper sounds while unread ones wait, and the main screen shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Clock.h"

struct CServerMessage {
  std::u16string Text;  // from UTF-8, at most 255 characters
  std::u16string Time;  // local time of arrival, "hh.mm:sss"
  std::int32_t Ident = 0;
  std::int32_t Type = 0;
  std::int32_t Param = 0;
};

// Starts the poll thread (for the session of the program) and the beeper thread.
void StartMessageThreads();
// Empties the queue, stops both threads and waits for them.
void StopMessageThreads();

// Shows the queued messages, at most `MSGQ SMN` of them to a box: `showBox` shows one box's text under its title
// (message 87, "Message") and returns once the waiter has confirmed it; the box's messages are then removed. The
// screens own the boxes. 1 when there were messages, else 0.
using MessageBoxShower = std::function<void(std::u16string_view text, std::u16string_view title)>;
int ShowQueuedMessages(const MessageBoxShower& showBox);
void ClearMessageQueue();
// Removes the oldest message; the new unread count (0 when the queue was empty).
int DropFirstMessage();
int UnreadMessageCount();
// A copy of the queued messages, oldest first.
std::vector<CServerMessage> QueuedMessages();
// Appends a message to the queue and counts it unread.
void QueueServerMessage(const CServerMessage& message);
// Appends the messages when `stillFor` (asked under the queue's lock) says their waiter is still the one logged in.
void QueueServerMessages(const std::vector<CServerMessage>& messages, const std::function<bool()>& stillFor);

// The messages of an MSGS answer text: after "MSGS:", lines of identifier, type, parameter and text separated by
// ":", each ended by a line feed and a carriage return. Reading stops at a line that lacks a separator or its line
// feed, or whose line feed is not followed by a carriage return. `arrival` stamps them.
std::vector<CServerMessage> ParseMessageAnswer(std::string_view answer, const os::DateTime& arrival);

// How the two threads wait between their steps; false ends the thread. By default a wait that ends early when the
// threads are stopped; tests put in one that runs on a set clock.
using MessageThreadSleeper = std::function<bool(std::chrono::milliseconds)>;
void SetMessageThreadSleeper(MessageThreadSleeper sleeper);
