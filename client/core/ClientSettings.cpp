// The handheld's settings: frqsettings7.xml and the per-waiter files read with TinyXML and written whole, and the
// server address and port in the registry.
#include "client/core/ClientSettings.h"

#include "platform/os/Paths.h"

CClientSettings g_Settings;

std::string SettingsFolder() { return os::MapPath("Telvra/"); }
std::string TempFolder() { return os::MapPath("TEMP/"); }

bool CClientSettings::ApplyXml(std::string_view) { return false; }
bool CClientSettings::ReadXmlFile(const std::string&) { return false; }
std::string CClientSettings::ToXml() const { return {}; }
bool CClientSettings::WriteXmlFile(const std::string&) const { return false; }
void CClientSettings::ReadRegistry() {}
bool CClientSettings::WriteRegistry() const { return false; }

std::string WaiterSettingsFileName(int waiterCode) { return std::to_string(waiterCode) + "_7.xml"; }
bool ReadSettingsFile(std::string_view) { return false; }
bool LoadWaiterSettings(int) { return false; }
bool WriteSettingsFile() { return false; }
void ReadRegistrySettings() {}
void WriteRegistrySettings() {}
