// Talking to the discount-card server over the packet channel: the three messages, their replies and the reasons.
#include "server/orders/CardDialogue.h"

#include <array>
#include <mutex>

#include "channel/MarrowGate.h"
#include "platform/os/CodePage.h"

namespace {

// The channel library has one channel per process and no locks of its own.
std::mutex& CardChannelLock() {
  static std::mutex lock;
  return lock;
}

// Closes the channel when the dialogue ends, however it ends.
class TChannelCloser {
 public:
  TChannelCloser() = default;
  ~TChannelCloser() { ChanelClose(); }
  TChannelCloser(const TChannelCloser&) = delete;
  TChannelCloser& operator=(const TChannelCloser&) = delete;
};

void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// One message out and its reply in; false when either fails.
bool Exchange(const std::string& message, std::array<uint8_t, kCardReplyBuffer>& reply, int32_t& size) {
  if (ChanelWrite(message.data(), static_cast<uint16_t>(message.size())) != CHANEL_OK) return false;
  size = kCardReplyBuffer;
  return ChanelRead(reply.data(), &size) == CHANEL_OK;
}

TCardCheck Refused(const char* reason) {
  TCardCheck check;
  check.reason = reason;
  return check;
}

TCardCheck RunDialogue(const std::string& address, int64_t cardNo, const std::string& codePage) {
  if (ChanelOpen(marrow::CountedAddress(address).bytes) != CHANEL_OK)
    return Refused(cardreason::kServerUnavailable);
  const TChannelCloser closer;

  std::array<uint8_t, kCardReplyBuffer> reply{};
  int32_t size = 0;
  // A greeting that cannot be sent or is not answered leaves the card server as unreachable as a wrong answer.
  if (!Exchange(CardGreetingMessage(), reply, size) || size < 4) return Refused(cardreason::kNoConnection);
  const uint32_t greeting = static_cast<uint32_t>(reply[0]) | static_cast<uint32_t>(reply[1]) << 8 |
                            static_cast<uint32_t>(reply[2]) << 16 | static_cast<uint32_t>(reply[3]) << 24;
  if (greeting != kCardServerGreeting) return Refused(cardreason::kNoConnection);

  // The reply to the protocol message is not examined; only its arrival counts.
  if (!Exchange(CardProtocolMessage(), reply, size)) return Refused(cardreason::kNoProtocol29);

  reply.fill(0);
  if (!Exchange(CardInfoMessage(cardNo), reply, size)) return Refused(cardreason::kClientInfoError);
  return ReadCardInformation(reply.data(), static_cast<std::size_t>(size), codePage);
}

}  // namespace

const char* CardStatusReason(uint8_t status) {
  switch (status) {
    case 12: return cardreason::kNoSuchCard;
    case 13: return cardreason::kAccountDeleted;
    case 14: return cardreason::kWithdraw;
    case 15: return cardreason::kExpired;
    case 16: return cardreason::kOutdated;
    case 17: return cardreason::kNotNow;
    case 18: return cardreason::kBlocked;
    case 19: return cardreason::kForbidden;
    default: return nullptr;
  }
}

TCardCheck ReadCardInformation(const uint8_t* reply, std::size_t size, const std::string& codePage) {
  if (size < 1) return Refused(cardreason::kClientInfoError);
  if (reply[0] != 0) {
    const char* reason = CardStatusReason(reply[0]);
    return Refused(reason != nullptr ? reason : cardreason::kClientInfoError);
  }
  // Status 0: name length, name, lock status. A reply cut short must not pass for lock status 0.
  if (size < 2) return Refused(cardreason::kClientInfoError);
  const std::size_t n = reply[1];
  if (size < n + 3) return Refused(cardreason::kClientInfoError);

  std::string name(reinterpret_cast<const char*>(reply + 2), n);
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  TCardCheck check;
  check.holder = os::ToUtf8(name, codePage);

  const uint8_t lock = reply[n + 2];
  if (lock == 0) {
    check.usable = true;
    return check;
  }
  const char* reason = CardStatusReason(lock);
  check.reason = reason != nullptr ? reason : cardreason::kCardReadError;
  return check;
}

std::string CardGreetingMessage() { return std::string(1, '\x01'); }

std::string CardProtocolMessage() {
  std::string message(1, '\x02');
  PutLittleEndian(message, kCardProtocol, 2);
  message.push_back('\x01');
  return message;
}

std::string CardInfoMessage(int64_t cardNo) {
  std::string message(1, '\x05');
  PutLittleEndian(message, static_cast<uint64_t>(cardNo), 8);
  message.append(3, '\0');
  return message;
}

TCardCheck AskCardServer(const std::string& address, int64_t cardNo, const std::string& codePage) {
  const std::lock_guard<std::mutex> lock(CardChannelLock());
  try {
    return RunDialogue(address, cardNo, codePage);
  } catch (...) {
    return Refused(cardreason::kServerUnavailable);
  }
}
