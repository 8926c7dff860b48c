// The check model's few operations, and the place where the bill export plugs in.
#include "server/orders/BillExchangeModel.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Guards the writer slot, which SetBillExportWriter replaces and WriteToDir copies.
std::mutex g_exportWriterLock;
TBillExportWriter& ExportWriter() {
  static TBillExportWriter writer;
  return writer;
}

}  // namespace

// Example: 5 lines with FStoredLines 3 give 2; a negative FStoredLines counts as 0, and 7 gives 0.
int TNCheck::NewLineCount() const { return std::max(0, FCheckLines.Count() - std::max<int>(0, FStoredLines)); }

void SetBillExportWriter(TBillExportWriter writer) {
  std::lock_guard<std::mutex> lock(g_exportWriterLock);
  ExportWriter() = std::move(writer);
}

bool TNCheckList::WriteToDir(const std::string& folder, std::string& error) const {
  TBillExportWriter writer;
  {
    std::lock_guard<std::mutex> lock(g_exportWriterLock);
    // The writer is copied so it runs after the lock is released.
    writer = ExportWriter();
  }
  // No installed writer counts as success.
  return !writer || writer(*this, folder, error);
}
