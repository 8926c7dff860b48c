// Operator comments for POS error numbers, read from Orbelin.ini at start: an operator can replace the POS server's
// error text by a text of their own.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TError {
  uint32_t FNO = 0;      // the POS error number
  std::string FComment;  // UTF-8
};

class TErrorList {
 public:
  // The item of that number when one exists (its comment unchanged), otherwise a new item appended.
  TError& Add(uint32_t No, const std::string& Comment);
  // The first item with that number, or nullptr.
  const TError* GetByNo(uint32_t No) const;
  const TError& GetItem(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TError> items_;
};

extern TErrorList g_ErrroList;
extern std::mutex g_csErrroList;

// Fills the table from [ERRORS] of Orbelin.ini in the program folder (or the file at path); a missing file gives an
// empty table. The table is emptied first.
void ReadErros();
void ReadErros(const std::string& path);

// The comment for POS error number No, or an empty text.
std::string GetErrorComment(int32_t No);
