// What the server knows about the waiter behind a handheld: whether a login code belongs to a waiter registered on
// the POS server (refreshing that waiter's rights and tables), the stored rights and tables for the RIGHTS command,
// the waiter's new POS messages (MSGS) and the message sound (MSGSND).
//
// Every function here holds g_vq7CS for its whole run, the POS requests included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Datagram.h"
#include "server/refdata/RefLists.h"

// The rights word and bit value of a POS right identifier; false for identifiers the handhelds do not know.
bool RightBit(int32_t rightId, int& word, int32_t& value);
// Adds the value of one right to its word (a right listed twice adds twice); unknown identifiers change nothing.
void AddRight(std::array<int32_t, kWaiterRightsWords>& words, int32_t rightId);

// A waiter's login code as the log may show it: never the code itself.
std::string MaskWaiterCode(std::string_view code);

// True when `code` belongs to a waiter of the staff list who is registered on the POS server: then `id` and `name`
// (cut to maxName bytes) are the waiter's, and the waiter's rights and tables are refreshed from the POS server
// (left as they were when it cannot be reached). Otherwise false with id 0 and the name "" (unknown code) or
// "Unregistered" (known, not registered). When the POS server could not tell whether the waiter is registered
// (not reachable, a refusal, an unreadable answer), false with id 0, the name "" and the reason in `failure`, which
// is emptied otherwise: such a waiter is neither unknown nor unregistered.
bool GetWaiterInfo(const std::string& code, int32_t& id, std::string& name, std::size_t maxName,
                   std::string* failure = nullptr);
// Whether the POS server lists `code` among the waiters registered today; false when it cannot be asked, with the
// reason in `failure` (emptied when the POS server gave its answer).
bool TestWaiterRegistration(const std::string& code, std::string* failure = nullptr);

// The rights and tables the last GetWaiterInfo stored for the waiter with that code, for the RIGHTS command.
// `rights` gets words 0 to 2; `tables` has room for `tableCount` codes: all are set to 0, then the first
// min(tableCount, stored tables) get the codes of the stored tables (0 for a table that no hall holds), and
// tableCount becomes that number. False, with zero rights and tableCount 0, when no waiter has that code. A table
// code that is not a decimal number raises RefValueError.
bool GetWaiterRights(const std::string& code, std::array<int32_t, 3>& rights, int32_t& tableCount, int32_t* tables);

// The new messages of a waiter (identifier `waiterId`, the number of its code): fetched from the POS server into the
// shared message list, and the MSGS answer text of those not yet delivered to this waiter. `carried` gets their
// identifiers; they count as delivered, and are deleted on the POS server, only when MessagesDelivered is called
// for them after the answer was sent.
std::string ReadWaiterMessage(int32_t waiterId, std::vector<int32_t>& carried);
// Marks the messages delivered and asks the POS server to delete them.
void MessagesDelivered(const std::vector<int32_t>& carried);

// The MSGS answer. Only a waiter code of the staff list is asked for; any other gets "MSGS:". `afterSent` is set to
// the work to run once the answer has reached the handheld (empty when there is none). A WaiterNum that is not a
// decimal number raises RefValueError.
void VQ7GetWaiterMessages(TDatagramBuffer& dg, int32_t& length, int32_t& length2, std::function<void()>& afterSent);

// The folder, beside the program, that holds the sounds a handheld may ask for.
inline constexpr const char* kSoundsFolder = "Sounds";
// A sound file is sent only when it is smaller than this.
inline constexpr std::size_t kMaxSoundFile = 131069;
// The file MSGSND serves for a requested name: the name's last component, made safe, in the sounds folder.
std::string SoundFilePath(std::string_view requested);
// The MSGSND answer: the count and the bytes of the sound file, or "ERR:1" (cannot be opened), "ERR:2" (empty),
// "ERR:3" (too large).
void VQ7GetMessagesSound(TDatagramBuffer& dg, int32_t& length, int32_t& length2);

// The request texts, as sent.
namespace waiterrequest {
std::string EmployeeInfo(const std::string& code);
extern const char* const kRegisteredWaiters;
std::string WaiterMessages(int32_t waiterId);
std::string DeleteMessages(const std::vector<int32_t>& ids);
}  // namespace waiterrequest
