// The handheld's local reference files in \TEMP\ (courses, guest types, order types, void reasons) as the menu
// download writes them, the binary dump of the working table list \TEMP\TABLES7.TXT, and where \TEMP\ is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTableList;

// The records of the four reference files; texts are zero-terminated and cut to their field.
struct CourseRecord {
  int32_t ident = 0;
  uint8_t draft = 0;
  uint8_t delayCooking = 0;
  char code[12] = {};
  char name[82] = {};  // UTF-8
};

struct GuestTypeRecord {
  int32_t ident = 0;
  char name[84] = {};  // UTF-8
};

struct OrderTypeRecord {
  int32_t ident = 0;
  char code[12] = {};
  char name[84] = {};  // UTF-8
};

struct VoidReasonRecord {
  char code[12] = {};
  char name[81] = {};  // UTF-8
};

// The log flag of lines about the local files (a record skipped, a cycle of folders found).
inline constexpr std::uint32_t LOG_LOCAL_FILES = 2;

// File names in \TEMP\.
inline constexpr const char16_t* kMenuFile = u"MENU7.TXT";
inline constexpr const char16_t* kModiFile = u"MODI7.TXT";
inline constexpr const char16_t* kSchemeFile = u"MODSC7.TXT";
inline constexpr const char16_t* kCoursesFile = u"COURCES7.TXT";
inline constexpr const char16_t* kGuestTypesFile = u"GUESTTYPES7.TXT";
inline constexpr const char16_t* kOrderTypesFile = u"ORDERTYPES7.TXT";
inline constexpr const char16_t* kOrderVoidsFile = u"ORDERVOIDS7.TXT";
inline constexpr const char16_t* kTablesFile = u"TABLES7.TXT";
inline constexpr const char16_t* kPlansFile = u"Plans7.xml";

// The path on this machine of a file in the device's \TEMP\ folder; `name` is made one safe file-name component.
std::string TempFilePath(std::u16string_view name);
// The path on this machine of the device's \TEMP\ folder, ending in '/'.
std::string TempFolderPath();

// Each empties its list and reads its file (a path on this machine); a missing file leaves the list empty. The
// session's LoadCourses, LoadGuestTypes, LoadOrderTypes and LoadVoidReasons read \TEMP\ with them.
void LoadCourseFile(const std::string& path, std::vector<CourseRecord>& list);
void LoadGuestTypeFile(const std::string& path, std::vector<GuestTypeRecord>& list);
void LoadOrderTypeFile(const std::string& path, std::vector<OrderTypeRecord>& list);
void LoadVoidReasonFile(const std::string& path, std::vector<VoidReasonRecord>& list);

// Writes \TEMP\TABLES7.TXT (the session's SaveTablesFile) from the working list: the waiter code, then every
// order whose state is not 0 with its lines. 1 on success; 0 after "Tables file create error." (or a write error)
// went to the status line.
int WriteTablesFile(const CTableList& tables, std::string_view waiterCode);
int WriteTablesFile(const CTableList& tables, std::string_view waiterCode, const std::string& path);
