// The order server's side of the card dialogue: asks the discount-card server, over the packet channel, whether a
// card may be used and whose it is, and names the reason when it may not.
//
// The channel library keeps one channel per process and a second ChanelOpen closes the first, so every dialogue
// runs under one process-wide lock, from opening the channel to closing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The reasons a card is refused, as the handheld shows them (UTF-8).
namespace cardreason {
inline constexpr const char* kNoSuchCard = "Нет такой карты";                   // status 12
inline constexpr const char* kAccountDeleted = "Счет удален";                   // 13
inline constexpr const char* kWithdraw = "Карту надо изъять";                   // 14
inline constexpr const char* kExpired = "Истек срок действия";                  // 15
inline constexpr const char* kOutdated = "Карта устарела";                      // 16
inline constexpr const char* kNotNow = "Не рабочее время для карты";            // 17
inline constexpr const char* kBlocked = "Временно заблокирована";               // 18
inline constexpr const char* kForbidden = "Запрещено";                          // 19
inline constexpr const char* kClientInfoError = "Ошибка чтения информации о клиенте";
inline constexpr const char* kCardReadError = "Ошибка чтения карты";
inline constexpr const char* kServerUnavailable = "Сервер карт не доступен";
inline constexpr const char* kNoConnection = "нет соединения с сервером карт";
inline constexpr const char* kNoProtocol29 = "Не поддерживается протокол 29";
inline constexpr const char* kNotApplied = "Карта не была применена";
inline constexpr const char* kPromoNotSet = "Промо код не установлен";
}  // namespace cardreason

// The card server's answer to the greeting, as a little-endian 32-bit number.
inline constexpr uint32_t kCardServerGreeting = 0x4E52444B;
// The card protocol the server asks for.
inline constexpr uint16_t kCardProtocol = 29;
// The room given to every reply of the card server.
inline constexpr int32_t kCardReplyBuffer = 1024;

// What the card server said about a card.
struct TCardCheck {
  bool usable = false;  // known (status 0) and not locked (lock status 0)
  std::string holder;   // the holder's name in UTF-8, once the card information was read
  std::string reason;   // why the card cannot be used (UTF-8); empty when it can
};

// The reason text of a status or lock status from 12 to 19; null for any other value.
const char* CardStatusReason(uint8_t status);

// Reads a card information reply: status; for status 0 the counted holder name in `codePage` and the lock status.
// A reply that stops before the field it needs (status 0 without the name length, the name or the lock status) is
// a read error, never a usable card.
TCardCheck ReadCardInformation(const uint8_t* reply, std::size_t size, const std::string& codePage);

// The three messages of the dialogue.
std::string CardGreetingMessage();
std::string CardProtocolMessage();
std::string CardInfoMessage(int64_t cardNo);

// Runs the whole dialogue with the card server at `address` (host:port) for one card: open the channel, greeting,
// protocol, card information, close. Every failure gives the reason of the step that failed; nothing raises.
TCardCheck AskCardServer(const std::string& address, int64_t cardNo, const std::string& codePage);
