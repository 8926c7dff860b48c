// The text records in which the handheld receives the menu and the six other reference lists: every field ends
// with a line feed; menu, modifier and scheme records end with a carriage return as well.
#pragma once

#include <cstdint>
#include <string>

#include "server/refdata/RefLists.h"

// A stored price as the handhelds see it: divided by the price scale and rounded to the nearest integer, halves to
// the even neighbour, when the scale is not 1; else the stored value.
int64_t ScalePrice(int64_t price, int64_t scale);
// The same with [PRICESCALE] Scale.
int64_t ScalePrice(int64_t price);
// Whether a price is not a whole multiple of a scale above 1 (it loses its fraction on the handheld).
bool PriceIsTruncated(int64_t price, int64_t scale);

// One record appended to `out`: `number` is its running number from 1, `last` marks the list's last record.
void AppendMenuRecord(std::string& out, int number, bool last, const TVQ7DishItem& item);
void AppendModiRecord(std::string& out, int number, bool last, const TVQ7ModItem& item);
void AppendSchemeRecord(std::string& out, int number, bool last, const TVQ7ModSchemeItem& item);
void AppendCourceRecord(std::string& out, int number, bool last, const TVQ7CourceItem& item);
void AppendGuestTypeRecord(std::string& out, int number, bool last, const TVQ7GuestTypeItem& item);
void AppendOrderTypeRecord(std::string& out, int number, bool last, const TVQ7UnchngOrderTypeItem& item);
void AppendOrderVoidRecord(std::string& out, int number, bool last, const TVQ7OrderVoidItem& item);

// Every item of a list as records, numbered from 1, the last one flagged.
std::string MenuSection(const TVQ7DishList& list);
std::string ModiSection(const TVQ7ModList& list);
std::string SchemeSection(const TVQ7ModSchemeList& list);
std::string CourceSection(const TVQ7Cources& list);
std::string GuestTypeSection(const TVQ7GuestTypes& list);
std::string OrderTypeSection(const TVQ7UnchngOrderTypes& list);
std::string OrderVoidSection(const TVQ7OrderVoids& list);
