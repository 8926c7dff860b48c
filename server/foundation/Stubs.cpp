// Temporary bodies so that callers link while the settings and the log are written.
#include "server/foundation/ErrorComments.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

TKadrion g_Kadrion;
TPrecheckInfo g_PrecheckInf;
TVDU g_VDU;
TLOG g_LOG;
TVQ7SERV g_VQ7SERV;
TDRAFTTODO g_DRAFTTODO;
TPAYOFF g_PAYOFF;
TWBX g_WBX;
int32_t g_iCommonSchemeIdent = 1;
std::string g_sUseAltName;
bool g_bSortPlansByCode = false;
int64_t g_iPriceScale = 1;
int32_t g_iSortMenuBy = 0;
int32_t g_iSaveNewOrderSound = 0;
bool g_bUseBigMenu = false;
void ReadSettings() {}
void ReadSettings(const std::string&) {}
void ReadStartupKeys() {}
void ReadStartupKeys(const std::string&) {}
void ResetSettings() {}
bool BindVDU() { return false; }
std::string RegistrySettingsKey() { return {}; }
std::string ReadRegistryPort() { return "610"; }
bool WriteRegistrySettings(const std::string&, const std::string&) { return false; }

void InitLog() {}
void InitLog(const std::string&) {}
void CloseLog() {}
// Stays false even after InitLog, since no call here keeps any log state; SaveMessage drops every
// message.
bool LogIsOpen() { return false; }
void SaveMessage(const std::string&) {}
// Counts nothing: the result stays 0 whatever SaveMessage received, and ResetLogCounter has
// nothing to reset.
int32_t LogLineCount() { return 0; }
void ResetLogCounter() {}
// Reports failure for any name and text, and VQ7XMLPath below yields an empty path.
bool SaveVQ7XML(const std::string&, const std::string&, int32_t) { return false; }
std::string VQ7XMLPath(const std::string&, int32_t) { return {}; }
std::string DateTimeToSTR(const os::DateTime&) { return {}; }
void SetLogSecrets(std::vector<std::string>) {}
// Returns the text unchanged: SetLogSecrets keeps no list, so nothing is masked.
std::string MaskSecrets(std::string_view t) { return std::string(t); }

TErrorList g_ErrroList;
std::mutex g_csErrroList;
// Appends without checking No, so a repeated number adds a second record; the returned reference
// is the record just added.
TError& TErrorList::Add(uint32_t No, const std::string& Comment) { items_.push_back({No, Comment}); return items_.back(); }
// Finds nothing for any number, so a caller must cope with null.
const TError* TErrorList::GetByNo(uint32_t) const { return nullptr; }
void ReadErros() {}
void ReadErros(const std::string&) {}
std::string GetErrorComment(int32_t) { return {}; }
