// The reference lists the order server keeps from the POS server: one item class and one list class per kind
// (menu, modifiers, schemes, staff, halls, messages, courses, guest types, order types, void reasons).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Date and time as the system counts it: days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// Capacities of the fixed-size texts (characters; the waiter's UTF-8 Name counts bytes).
inline constexpr std::size_t kDishCodeLen = 12;
inline constexpr std::size_t kDishNameLen = 80;
inline constexpr std::size_t kModNameLen = 41;
inline constexpr std::size_t kModCodeLen = 12;
inline constexpr std::size_t kSchemeCodeLen = 255;
inline constexpr std::size_t kWaiterCodeLen = 14;
inline constexpr std::size_t kWaiterNameBytes = 40;
inline constexpr std::size_t kWaiterWNameLen = 80;
inline constexpr std::size_t kWaiterPasswordLen = 6;
inline constexpr std::size_t kHallNameLen = 255;
inline constexpr std::size_t kHallCodeLen = 20;
inline constexpr std::size_t kTableCodeLen = 12;
inline constexpr std::size_t kTableNameLen = 81;
inline constexpr std::size_t kTableTextLen = 200;

// The bytes a zipped menu or modifier archive may take in its list (and in the LMNUBG packet).
inline constexpr std::size_t kZipCapacity = 2000001;
inline constexpr int kSchemeDetailSlots = 20;
inline constexpr int kSchemeDetailsFromPos = 19;
inline constexpr int kWaiterRightsWords = 5;
inline constexpr int kWaiterTableSlots = 1000;
inline constexpr int kHallTableSlots = 5001;
inline constexpr int kHallTablesInUse = 5000;
inline constexpr std::size_t IMG_PAGE_SIZE = 300000;

// Raised when a value that must be a decimal number is not one (a dish code when sorting by code, a hall code).
class RefValueError : public std::exception {
 public:
  explicit RefValueError(std::string text) : m_text(std::move(text)) {}
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  std::string m_text;
};

// The decimal value of `text` (blanks around it allowed, optional sign); throws RefValueError naming `what`.
int32_t DecimalValue(std::string_view text, std::string_view what);
// The same without raising: false when `text` is not a 32-bit (or 64-bit) decimal integer.
bool TryDecimal(std::string_view text, int32_t& value);
bool TryDecimal64(std::string_view text, int64_t& value);

// `text` cut to at most n characters, never inside a character.
std::string CutChars(std::string_view text, std::size_t n);
// `text` cut to at most n bytes, never inside a character.
std::string CutBytes(std::string_view text, std::size_t n);

// An ordered list of heap items; the list creates (Add), owns and frees them. Item addresses stay put while the
// list grows, so a pointer from a lookup is good until the list is cleared or the item deleted.
template <class T>
class TVQ7Collection {
 public:
  using value_type = T;

  class iterator {
   public:
    using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit iterator(Base it) : m_it(it) {}
    T& operator*() const { return **m_it; }
    T* operator->() const { return m_it->get(); }
    iterator& operator++() {
      ++m_it;
      return *this;
    }
    bool operator==(const iterator& o) const { return m_it == o.m_it; }
    bool operator!=(const iterator& o) const { return m_it != o.m_it; }

   private:
    Base m_it;
  };

  TVQ7Collection() = default;
  TVQ7Collection(const TVQ7Collection&) = delete;
  TVQ7Collection& operator=(const TVQ7Collection&) = delete;
  TVQ7Collection(TVQ7Collection&&) noexcept = default;
  TVQ7Collection& operator=(TVQ7Collection&&) noexcept = default;
  virtual ~TVQ7Collection() = default;

  int Count() const { return static_cast<int>(m_items.size()); }
  bool Empty() const { return m_items.empty(); }
  // Appends a new item with every field at its zero value and returns it.
  T* Add() {
    m_items.push_back(std::make_unique<T>());
    return m_items.back().get();
  }
  // The item at a 0-based position; null outside the list.
  T* GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
  }
  T* Items(int index) const { return GetItem(index); }
  T* First() const { return m_items.empty() ? nullptr : m_items.front().get(); }
  T* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
  void Delete(int index) {
    if (index >= 0 && index < Count()) m_items.erase(m_items.begin() + index);
  }
  void Clear() { m_items.clear(); }
  void Reserve(std::size_t n) { m_items.reserve(n); }

  iterator begin() const { return iterator(m_items.cbegin()); }
  iterator end() const { return iterator(m_items.cend()); }

  // The raw order of the items, for sorting and moving whole lists.
  std::vector<std::unique_ptr<T>>& Slots() { return m_items; }
  const std::vector<std::unique_ptr<T>>& Slots() const { return m_items; }

 protected:
  // Empties the list and appends a copy of every item of `src`, in order.
  void CopyItems(const TVQ7Collection& src) {
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(src.m_items.size());
    for (const auto& item : src.m_items) copy.push_back(std::make_unique<T>(*item));
    m_items.swap(copy);
  }

  std::vector<std::unique_ptr<T>> m_items;
};

// A category ('T'), a dish ('F') or a dish whose scheme requires a modifier ('L').
struct TVQ7DishItem {
  int32_t Sifr = 0;
  std::string Code;     // at most kDishCodeLen
  std::string Name;     // at most kDishNameLen; the configured alternative name when one applies
  std::string AltName;  // at most kDishNameLen; the loader leaves it empty
  int32_t Parent = 0;
  char Dish = 0;
  int64_t Price = 0;
  bool IsCombo = false;
  int32_t DigNum = 0;
  int32_t ModScheme = 0;
  int32_t ImgSifr = 0;
  uint32_t crBkg = 0;
  uint32_t crFg = 0;
  int32_t DishCateg = 0;
};

// The zipped archive bytes a menu or modifier list carries for the big-menu packet.
struct TVQ7ZipBytes {
  std::vector<uint8_t> FZipped;  // FZipSize bytes in use, never more than kZipCapacity
  int32_t FZipSize = 0;

  // Stores `bytes` when they fit kZipCapacity; otherwise empties the buffer and returns false.
  bool SetZipped(const std::vector<uint8_t>& bytes);
};

class TVQ7DishList : public TVQ7Collection<TVQ7DishItem>, public TVQ7ZipBytes {
 public:
  TDateTime FLastUpdate = 0;

  // Deep copy of `src`, its zip bytes included; FLastUpdate stays this list's own.
  void Assign(const TVQ7DishList& src);
  TVQ7DishItem* GetBySifr(int32_t sifr) const;
  // 1 by code (items whose code is empty or "0" are never compared and stay in place), 2 by name (bytes), other
  // values leave the order. Throws RefValueError when a compared code is not a decimal number.
  void SortBy(int32_t iWhat);
};

// A modifier group (Group 1, Parent 0) or a modifier (Group 0, Parent = its group).
struct TVQ7ModItem {
  int32_t Sifr = 0;
  std::string Name;  // at most kModNameLen
  std::string Code;  // at most kModCodeLen
  int32_t Parent = 0;
  uint8_t Group = 0;
  int64_t Price = 0;
  uint32_t crBkg = 0;
  uint32_t crFg = 0;
  bool Common = false;
  int32_t Dish = 0;
  int32_t ModSchm = 0;
  bool VarName = false;
  int32_t MaxUse = 0;
};

class TVQ7ModList : public TVQ7Collection<TVQ7ModItem>, public TVQ7ZipBytes {
 public:
  void Assign(const TVQ7ModList& src);
  TVQ7ModItem* GetBySifr(int32_t sifr) const;
  // Only 2 sorts: groups and modifiers together, by name.
  void SortBy(int32_t iWhat);
};

// One modifier group of a scheme. ModiGroup 1 marks a combo scheme.
struct TVQ7ModSchemeDetail {
  int32_t ModiGroup = 0;
  int32_t UpLimit = 0;
  int32_t DownLimit = 0;
  int32_t DefaultModifier = 0;
  uint8_t ReplaceDefModifier = 0;
  friend bool operator==(const TVQ7ModSchemeDetail&, const TVQ7ModSchemeDetail&) = default;
};

struct TVQ7ModSchemeItem {
  int32_t Ident = 0;
  std::string Code;  // at most kSchemeCodeLen
  bool AutoOpen = false;
  bool IgnoreDefaultForKitchen = false;
  int32_t DetailNumber = 0;
  std::array<TVQ7ModSchemeDetail, kSchemeDetailSlots> Detailes{};
};

class TVQ7ModSchemeList : public TVQ7Collection<TVQ7ModSchemeItem> {
 public:
  void Assign(const TVQ7ModSchemeList& src);
  // The scheme with that Ident.
  TVQ7ModSchemeItem* GetBySifr(int32_t ident) const;
};

// A waiter. Operations and Tables are filled by the registration; the refresh carries them over.
struct TVQ7PersonalItem {
  int32_t Ident = 0;
  std::string Code;  // at most kWaiterCodeLen
  char Ptype = 0;
  std::string Name;   // UTF-8, at most kWaiterNameBytes bytes
  std::string WName;  // at most kWaiterWNameLen
  std::string Password;
  std::array<int32_t, kWaiterRightsWords> Operations{};
  std::array<int32_t, kWaiterTableSlots> Tables{};
  int32_t TableCount = 0;
};

class TVQ7PersonalList : public TVQ7Collection<TVQ7PersonalItem> {
 public:
  TDateTime FLastUpdate = 0;

  // Deep copy of `src`, FLastUpdate included.
  void Assign(const TVQ7PersonalList& src);
  // The waiter whose Code equals `code` byte for byte.
  TVQ7PersonalItem* GetByCode(std::string_view code) const;
  TVQ7PersonalItem* GetByIdent(int32_t ident) const;
};

struct TVQ7HallPlanTable {
  int32_t Ident = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t ImageIndex = 0;
  std::string Code;  // at most kTableCodeLen
  std::string Name;  // at most kTableNameLen
  std::string Text;  // at most kTableTextLen
  bool Found = false;
};

// Copies one table record whole.
void Assigne(const TVQ7HallPlanTable& Src, TVQ7HallPlanTable& Dest);

struct TVQ7HallPlanItem {
  std::string HallName;  // at most kHallNameLen
  int32_t Sifr = 0;
  std::vector<uint8_t> Buffer;     // the hall picture as BMP bytes
  std::vector<uint8_t> JPGBuffer;  // the same picture as JPEG bytes
  int32_t TableNumber = 0;
  std::string Code;  // at most kHallCodeLen; a decimal number
  std::array<TVQ7HallPlanTable, kHallTableSlots> Tables{};

  int32_t BuffSize() const { return static_cast<int32_t>(Buffer.size()); }
  int32_t JPGBuffSize() const { return static_cast<int32_t>(JPGBuffer.size()); }
  // Index of the first table in use with that Ident, or -1.
  int GetByIdent(int32_t ident) const;
  // Orders the tables in use by code; tables with an empty code are never compared and stay in place.
  void SortByCode();
  // Takes name, identifier, BMP bytes, code and the tables in use of `Src`; the JPEG bytes are left alone.
  void Assigne(const TVQ7HallPlanItem& Src);
  // Empties the chosen picture (0 BMP, 1 JPEG) and reads it again from its file in XMLs, when that exists.
  void ReadImage(int iWhat);
  // Removes the table at `index`, moving the later ones up.
  void DeleteTableAt(int index);
};

// The file in XMLs that holds a hall's picture (iWhat 0 ".bmp", 1 ".jpg"). The hall name is outside text, so it
// becomes one safe file-name component.
std::string HallPictureFile(std::string_view hallName, int iWhat);

class TVQ7HallPlans : public TVQ7Collection<TVQ7HallPlanItem> {
 public:
  using TVQ7Collection<TVQ7HallPlanItem>::Add;
  TVQ7HallPlanItem* Add(std::string_view HallName, int32_t Sifr);
  // The table with that Ident; a match in a later hall wins over one in an earlier hall.
  TVQ7HallPlanTable* GetTableByIdent(int32_t ident) const;
  // The first hall whose Code read as a decimal equals `code`. Throws RefValueError for a code that is not one.
  TVQ7HallPlanItem* GetHallByCode(int32_t code) const;
  // Removes the first table with that Ident from every hall; true when any hall lost one.
  bool DeleteTableByIdent(int32_t ident);
};

struct TVQ7MessageItem {
  int32_t WaiterID = 0;
  int32_t MsgID = 0;
  std::string Text;
  std::string MsgType;
  int32_t MsgParam = 0;
  bool NewMsg = false;
};

class TVQ7Messages : public TVQ7Collection<TVQ7MessageItem> {
 public:
  TVQ7MessageItem* GetByIdent(int32_t msgId) const;
};

struct TVQ7CourceItem {
  int32_t Ident = 0;
  bool Draft = false;
  bool DelayCooking = false;
  std::string Name;
  std::string Code;
  std::string SortNum;
};

class TVQ7Cources : public TVQ7Collection<TVQ7CourceItem> {
 public:
  void Assign(const TVQ7Cources& src);
  // Orders the courses by SortNum; a course with an empty SortNum is never compared and stays in place. Throws
  // RefValueError when a compared SortNum is not a decimal number.
  void SortBySortNum();
};

struct TVQ7GuestTypeItem {
  int32_t Ident = 0;
  std::string Name;
};

class TVQ7GuestTypes : public TVQ7Collection<TVQ7GuestTypeItem> {
 public:
  void Assign(const TVQ7GuestTypes& src);
};

struct TVQ7UnchngOrderTypeItem {
  int32_t Ident = 0;
  std::string Name;
  std::string Code;
};

class TVQ7UnchngOrderTypes : public TVQ7Collection<TVQ7UnchngOrderTypeItem> {
 public:
  void Assign(const TVQ7UnchngOrderTypes& src);
};

struct TVQ7OrderVoidItem {
  std::string Name;
  std::string Code;
};

class TVQ7OrderVoids : public TVQ7Collection<TVQ7OrderVoidItem> {
 public:
  void Assign(const TVQ7OrderVoids& src);
};
