// Reading the SENDING_ORDERS document the order server hands to the kitchen display library: one order per child
// element, its texts converted to the displays' code page and fitted to the packet's fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/display/DisplayText.h"
#include "kitchen/display/VduPacket.h"

struct TVduOrder {
  std::int32_t VDUID = 0;
  std::uint8_t UnitNum = 0;
  std::int32_t StartSession = 0;
  std::uint16_t ExtraOrderID = 0;
  std::string Waiter;            // code page, at most 50 characters
  std::vector<TVduDish> Dishes;  // any number; a packet takes 74 of them
};

// Names are converted to codePage. Throws std::runtime_error with the reason when the document cannot be read.
std::vector<TVduOrder> ReadSendingOrders(std::string_view document, const std::string& codePage);

// DishName and AltDishName fitted into a slot's 102 bytes (100 characters of a single-byte code page), each cut
// between characters: when both do not fit, each keeps at least half of the room and gets what the other leaves.
void FitSlotNames(const TEncodedText& name, const TEncodedText& altName, TVduDish& dish);

// The packets of an order: its dishes 74 to a packet, in order, each packet with the order's head fields; an order
// without dishes gives one packet.
std::vector<TVduPacket> OrderPackets(const TVduOrder& order, const TVduTime& time);
