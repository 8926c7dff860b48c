// The server's price-scale collection: made empty when the process starts and freed when it ends. The price scale
// the server works with is the single setting g_iPriceScale; nothing in this release fills or reads the collection,
// which is kept for the server's layout of global objects.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

struct TPriceScaleItem {
  uint16_t Item_ID = 0;
  std::string Name;  // at most 60 characters
  uint8_t RightLevel = 0;
  uint8_t Flags = 0;
  std::bitset<100> Units;  // units 1 to 99
  int16_t MinPercent = 0;
  int16_t MaxPercent = 0;
};

class TPriceScaleList {
 public:
  TPriceScaleItem& Add() { return m_items.emplace_back(); }
  int Count() const { return static_cast<int>(m_items.size()); }

 private:
  std::vector<TPriceScaleItem> m_items;
};

extern TPriceScaleList g_PriceScales;
