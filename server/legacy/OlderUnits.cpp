// The older server's start-up state.
#include "server/legacy/OlderUnits.h"

#include <memory>

#include "server/foundation/Settings.h"
#include "server/legacy/PrnBarCode.h"

// Stays at the minimum until ReadTableArraySize runs; FreeOlderServerUnits puts it back here.
int32_t g_iTableArraySize = kMinTableArraySize;
char* g_pStartBuffer = nullptr;
std::mutex g_csStartBuffer;

namespace {
char g_startBuffer[kStartBufferSize];
}  // namespace

void InitOlderServerUnits(const std::string& iniPath) {
  // Points at the static buffer until FreeOlderServerUnits sets it back to null.
  g_pStartBuffer = g_startBuffer;
  // A second set-up replaces the earlier list, destroying it.
  g_PrnBarCodeList = std::make_unique<TPrnBarCodeList>(iniPath);
}

void FreeOlderServerUnits() {
  g_PrnBarCodeList.reset();
  g_bUseSlashInBarCode = false;
  g_pStartBuffer = nullptr;
  g_iTableArraySize = kMinTableArraySize;
}

void ReadTableArraySize(const std::string& iniPath) {
  const int32_t size = OpenIni(iniPath).ReadInteger("WBX", "TableArraySize", kMinTableArraySize);
  // A missing key gives the default 14; a value of 9 becomes 14, while 20 stays 20.
  g_iTableArraySize = size < kMinTableArraySize ? kMinTableArraySize : size;
}
