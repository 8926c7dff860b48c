// The export files of the bills and the export mode's run over the checks of a SYNC.
#include "server/orders/BillExport.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/MenuZip.h"
#include "server/refdata/VQ7info.h"

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kExportFolderErrorText = "The export folder could not be made";

// The export file of one check, written session by session. A dish or combo element stays open until the next
// dish, combo or divider, or the end of its session; only the element that ends a session is followed by a line
// break.
class TExportFile {
 public:
  explicit TExportFile(const TNCheck& check) : m_check(check) {}

  std::string Text() {
    m_text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf + "<Order>" + kCrLf;
    const int end = m_check.FCheckLines.Count();
    const int start = std::clamp<int>(m_check.FStoredLines, 0, end);
    // A divider that is the first new line gives the first session its course.
    const bool leadingDivider = start < end && Line(start).Flag == DishType::Divider;
    BeginSession(leadingDivider ? CourseOf(Line(start)) : g_DRAFTTODO.sActiveCourseCode);
    for (int i = leadingDivider ? start + 1 : start; i < end; ++i) {
      const TNCheckLine& line = Line(i);
      switch (line.Flag) {
        case DishType::Divider:
          EndSession();
          BeginSession(CourseOf(line));
          break;
        case DishType::Bludo:
        case DishType::Combo:
          OpenItem(line);
          break;
        default:
          if (m_comboOpen) {
            i = AddComponent(i, end);
          } else {
            m_text += ModiElement(line);
          }
          break;
      }
    }
    EndSession();
    m_text += std::string("</Order>") + kCrLf;
    return std::move(m_text);
  }

 private:
  const TNCheckLine& Line(int i) const { return *m_check.FCheckLines.GetItem(i); }

  // The divider's course, or the active course when the divider names none that is known.
  static std::string CourseOf(const TNCheckLine& divider) {
    std::string code;
    bool draft = false;
    bool delayCooking = false;
    if (GetCourceInfoByIdent(divider.Shifr, code, draft, delayCooking)) return code;
    return g_DRAFTTODO.sActiveCourseCode;
  }

  void BeginSession(const std::string& course) {
    m_text += std::string("<Session>") + kCrLf;
    if (!course.empty()) m_text += "<Course code=\"" + XmlEscape(course) + "\"/>" + kCrLf;
    m_comboOpen = false;
  }

  void EndSession() {
    if (CloseItem()) m_text += kCrLf;
    m_text += std::string("</Session>") + kCrLf;
  }

  void OpenItem(const TNCheckLine& line) {
    CloseItem();
    const bool combo = line.Flag == DishType::Combo;
    m_text += combo ? "<Combo" : "<Dish";
    m_text += " id=\"" + std::to_string(line.Shifr) + "\" quantity = \"" + std::to_string(line.iQnt) + "\"";
    m_text += combo ? " >" : ">";
    m_text += kCrLf;
    m_openItem = combo ? "</Combo>" : "</Dish>";
    m_comboOpen = combo;
  }

  // Ends the open dish or combo element; false when none was open.
  bool CloseItem() {
    if (m_openItem == nullptr) return false;
    m_text += m_openItem;
    m_openItem = nullptr;
    return true;
  }

  static std::string ModiElement(const TNCheckLine& line) {
    std::string element = "<Modi id=\"" + std::to_string(line.Shifr) + "\"";
    if (!line.Name.empty()) element += " openName=\"" + XmlEscape(line.Name) + "\"";
    return element + "/>";
  }

  // A line inside an open combo: a component standing for the line's dish (the modifier's dish, or the line's own
  // item). A component without a parent takes the lines right after it that name it as their parent as its
  // modifiers. Returns the last line used.
  int AddComponent(int i, int end) {
    const TNCheckLine& line = Line(i);
    int32_t dish = GetModiDish(line.Shifr);
    if (dish == 0) dish = line.Shifr;
    if (dish <= 0) return i;
    m_text += "<Component id=\"" + std::to_string(dish) + "\"";
    std::string modifiers;
    if (line.ParShifr == 0) {
      while (i + 1 < end && Line(i + 1).ParShifr == line.Shifr) modifiers += ModiElement(Line(++i));
    }
    m_text += modifiers.empty() ? "/>" : ">" + modifiers + "</Component>";
    return i;
  }

  const TNCheck& m_check;
  std::string m_text;
  const char* m_openItem = nullptr;  // the closing tag of the open dish or combo element
  bool m_comboOpen = false;
};

bool IsDriveLetter(const std::string& dir) {
  return dir.size() >= 2 && dir[1] == ':' && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
}

// The folder exists, made when it was missing. False with `error` set when it cannot be made.
bool EnsureFolder(const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    error = "Cannot create folder " + path + ": " + ec.message();
    return false;
  }
  return true;
}

// Writes the export file of every check; false at the first that cannot be written, with the handheld's text.
bool WriteExportFiles(const TNCheckList& checks, const std::string& folderPath, std::string& error) {
  std::string why;
  if (!EnsureFolder(folderPath, why)) {
    SaveMessage("Error: bill export: " + why);
    error = kExportFolderErrorText;
    return false;
  }
  for (const TNCheck& check : checks) {
    const std::string path = folderPath + BillExportFileName(check);
    if (WriteFileWhole(path, BillExportFileText(check), why)) continue;
    SaveMessage("Error: bill export of table " + check.FTableNum + ": " + why);
    error = "The bill of table " + check.FTableNum + " could not be written to the export folder";
    return false;
  }
  return true;
}

void SendKitchenDocuments(const TNCheckList& checks, const std::string& folderPath) {
  for (const TNCheck& check : checks) {
    const std::string document = KitchenDocumentText(check, g_VDU.VDUID, g_VDU.sWaiter,
                                                     std::atomic_ref<uint8_t>(g_VDU.btShowComboTitle).load());
    if (g_LOG.bVDU) {
      const std::string path = folderPath + KitchenDocumentFileName(check);
      std::string why;
      if (!WriteFileWhole(path, document, why))
        SaveMessage("Error: copy of the kitchen display document for table " + check.FTableNum + ": " + why);
    }
    // A bill the handheld lists without lines (a table it only checks) has nothing for the cooks: an empty order on
    // the display would only hide the ones that matter.
    if (check.FCheckLines.Count() > 0) SendKitchenDocument(document, check.FTableNum);
  }
}

}  // namespace

std::string BillExportFileText(const TNCheck& check) { return TExportFile(check).Text(); }

std::string ExportFolderPath(const std::string& expDir) {
  std::string dir = expDir;
  if (IsDriveLetter(dir)) {
    dir.erase(0, 2);
    dir.erase(0, dir.find_first_not_of("\\/"));
  }
  std::string path = os::MapPath(dir);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string BillExportFileName(const TNCheck& check) { return os::SafeComponent(check.FTableNum) + ".xml"; }

std::string KitchenDocumentFileName(const TNCheck& check) {
  return os::SafeComponent(check.FTableNum) + "_VDU.xml";
}

bool WriteChecksToDir(const TNCheckList& checks, const std::string& folder, std::string& error) {
  const std::string folderPath = ExportFolderPath(folder);
  // Every file first: a bill whose file failed is sent again by the handheld, and the kitchen must not get the
  // other bills of this exchange twice.
  if (!WriteExportFiles(checks, folderPath, error)) return false;
  if (g_VDU.VDUID > 0 && g_VDU.SendOrder != nullptr) SendKitchenDocuments(checks, folderPath);
  return true;
}

void RegisterBillExport() { SetBillExportWriter(WriteChecksToDir); }
