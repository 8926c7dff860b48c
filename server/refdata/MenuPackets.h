// The menu packets a handheld downloads in one datagram: LMNU32 and LMN325 (the seven reference lists as text
// records, the menu and modifiers cut down to what the waiter may sell), LMNUBG (the menu and modifiers as the zip
// archives of the big menu, the other five lists as text) and LMNU33 (the prices of one table as text).
//
// Packet data: seven section lengths (signed 32-bit, little-endian) for the menu, modifiers, schemes, courses,
// guest types, order types and order voids, then the seven sections without separators. The packet is written
// straight into the session buffer; a section that would not fit the buffer is cut where it stops fitting (an
// archive is left out whole), with a log line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/Datagram.h"

inline constexpr int32_t kPricesArrayCapacity = 10000;
inline constexpr int kMaxMenuRecords = 2500;
// The menu and modifier records together.
inline constexpr int kMaxMenuAndModiRecords = 3500;
inline constexpr std::size_t kMenuPacketLengthBytes = 28;
inline constexpr int kMenuPacketSections = 7;

// The identifiers a waiter may sell: the dish entries first (each dish followed by the dishes its combo scheme
// offers), then the modifier entries.
struct TWaiterMenu {
  std::vector<int64_t> Entries;
  int32_t DishCount = 0;

  bool HasDishes() const { return DishCount > 0; }
  bool HasModifiers() const { return static_cast<int32_t>(Entries.size()) > DishCount; }
};

// Fills `menu` from a GetOrderMenu reply for a waiter (its document element), at most `capacity` entries, looking
// the combo schemes up in the cached menu. The caller holds g_vq7CS. Returns the number of entries.
int32_t ReadPricesArray(const pugi::xml_node& root, int32_t capacity, TWaiterMenu& menu);
// Asks the POS server what the waiter with that code may sell. Only a code of the staff list is asked for; for any
// other, and when the POS server cannot be asked, the list is empty. Returns the number of entries.
int32_t LoadPricesArray(const std::string& waiterCode, int32_t capacity, TWaiterMenu& menu);

// The price text of a table from a GetOrderMenu reply for the table: "<n>;" and n times "<ident>;<price>;" for the
// dishes, the same for the modifiers, prices scaled; "0;0" when the reply is not a price list.
std::string TablePriceText(const pugi::xml_node& root);
// Asks the POS server for the prices of a table; "0;0" when they cannot be had.
void LoadNonOrderPrices(const std::string& tableCode, std::string& text);

// The LMNU32, LMN325 (price flag 0) and LMNU33 (price flag 1) answers. Without a menu (the reread failed) the
// datagram is left as it came. Both lengths get the new FullLength.
void VQ7CreateMenuInfo32(int32_t version, TDatagramBuffer& dg, int32_t& length, int32_t priceFlag, int32_t& length2);
// The LMNUBG answer.
void VQ7CreateMenuInfoBig(TDatagramBuffer& dg, int32_t& length, int32_t& length2);

// The menu packet of the cached lists for a waiter's menu: every folder and every listed item (LMNU32), or, with
// `archives`, the menu and modifier archives (LMNUBG). The caller holds g_vq7CS. For the handlers and benchmarks.
void FillMenuPacket(TDatagramBuffer& dg, const TWaiterMenu* menu, bool archives);

// The request texts, as sent.
namespace menurequest {
std::string WaiterPrices(const std::string& waiterCode);
std::string TablePrices(const std::string& tableCode);
}  // namespace menurequest
