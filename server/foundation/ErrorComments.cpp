// The error-comment table: Orbelin.ini read once at start, searched by the session threads.
#include "server/foundation/ErrorComments.h"

#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"

// Every read and refill of the table here holds g_csErrroList.
TErrorList g_ErrroList;
std::mutex g_csErrroList;

TError& TErrorList::Add(uint32_t No, const std::string& Comment) {
  // A repeated number keeps its first comment: ErrCode1=5 "A" and ErrCode2=5 "B" leave 5 with "A".
  for (auto& item : items_)
    if (item.FNO == No) return item;
  items_.push_back(TError{No, Comment});
  return items_.back();
}

const TError* TErrorList::GetByNo(uint32_t No) const {
  for (const auto& item : items_)
    if (item.FNO == No) return &item;
  return nullptr;
}

void ReadErros() { ReadErros(os::MapPath("Orbelin.ini")); }

void ReadErros(const std::string& path) {
  const os::IniFile ini(path);
  std::lock_guard lock(g_csErrroList);
  g_ErrroList.Clear();
  // Keys are numbered from 1 to ErrNum. Codes of 0 or below and empty comments are skipped.
  const int32_t count = ini.ReadInteger("ERRORS", "ErrNum", 0);
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t code = ini.ReadInteger("ERRORS", "ErrCode" + std::to_string(i), 0);
    if (code <= 0) continue;
    const std::string comment = ini.ReadString("ERRORS", "ErrComm" + std::to_string(i), "");
    if (!comment.empty()) g_ErrroList.Add(static_cast<uint32_t>(code), comment);
  }
}

std::string GetErrorComment(int32_t No) {
  if (No < 0) return {};
  std::lock_guard lock(g_csErrroList);
  const TError* item = g_ErrroList.GetByNo(static_cast<uint32_t>(No));
  // The comment is copied while the lock is held, so a later ReadErros cannot change it.
  return item ? item->FComment : std::string();
}
