// The hall plans' cache in \TEMP\: Plans7.xml with the plans and their table positions, one picture file per plan.
#include "client/core/HallPlans.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "client/core/ClientSettings.h"
#include "client/core/LocalFiles.h"
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"

namespace {

const char16_t* const kCut = u"xxx";

// Read limits of the cache's attributes. Texts are written escaped, so their limits allow for the longest escape
// of the longest text written.
constexpr uint32_t kNumberSize = 10;      // at most 8 characters
constexpr uint32_t kIdentSize = 12;       // at most 10
constexpr uint32_t kHexNameSize = 200;    // at most 198
constexpr uint32_t kTextWritten = 198;    // UTF-8 bytes of a name or text written
constexpr uint32_t kCodeWritten = 9;      // UTF-8 bytes of a code written
constexpr uint32_t kEscapeGrowth = 6;     // "&quot;" for '"'
constexpr uint32_t kTextSize = kTextWritten * kEscapeGrowth + 2;
constexpr uint32_t kCodeSize = kCodeWritten * kEscapeGrowth + 2;

std::string CutUtf8Bytes(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
  return text;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string HexName(std::u16string_view name) {
  std::string out;
  char group[8];
  for (char16_t c : name) {
    std::snprintf(group, sizeof group, "%04x", static_cast<unsigned>(c));
    out += group;
  }
  return out;
}

// Four hexadecimal digits per character; a trailing shorter group is ignored. False for a non-hexadecimal digit.
bool DecodeHexName(std::string_view hex, std::u16string& name) {
  name.clear();
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = hex[i + k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    name.push_back(static_cast<char16_t>(value));
  }
  return true;
}

// A UTF-8 text into a wide field when it is shorter than the field in bytes, else "xxx".
template <int N>
void DecodeField(char16_t (&field)[N], const std::string& utf8) {
  if (utf8.size() >= static_cast<std::size_t>(N) ||
      Utf8ToWide(field, N, utf8.data(), static_cast<int>(utf8.size())) <= 0)
    CopyWide(field, N, kCut);
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  CFileBuffer file(path);
  if (!file.data) return {};
  return std::vector<uint8_t>(file.data, file.data + file.size);
}

bool WriteWhole(const std::string& path, const void* data, std::size_t size) {
  return WriteWholeFile(path, std::string_view(static_cast<const char*>(data), size));
}

}  // namespace

CHallPlan::CHallPlan(std::u16string_view planName) { CopyWide(name, 80, planName); }

const CPlanTablePos* CHallPlan::FindTablePos(std::u16string_view code) const {
  for (const CPlanTablePos& pos : positions)
    if (WideView(pos.code) == code) return &pos;
  return nullptr;
}

bool CHallPlan::IsNullPlan() const { return Name() == kNullPlanName; }

std::u16string_view CHallPlan::Name() const { return WideView(name); }

CHallPlan* FindPlanByName(CHallPlans& plans, std::u16string_view name) {
  for (CHallPlan& plan : plans)
    if (plan.Name() == name) return &plan;
  return nullptr;
}

std::u16string FindTableCodeByName(const CHallPlans& plans, std::u16string_view name) {
  for (const CHallPlan& plan : plans)
    for (const CPlanTablePos& pos : plan.positions)
      if (WideView(pos.name) == name) return std::u16string(WideView(pos.code));
  return {};
}

int GetPlanCount(const CHallPlans& plans) {
  const int count = static_cast<int>(plans.size());
  return count > 0 && !plans.back().HasPicture() ? count - 1 : count;
}

std::string PlanPicturePath(std::u16string_view planName) { return TempFilePath(std::u16string(planName) + u".bmp"); }

void SavePlansFile(const CHallPlans& plans) {
  if (plans.empty()) return;
  std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<Plans>\n";
  char line[128];
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const CHallPlan& plan = plans[i];
    std::snprintf(line, sizeof line, "<Plan Ind=\"%d\" Shifr=\"%d\" Name=\"", static_cast<int>(i),
                  static_cast<int>(plan.ident));
    xml += line;
    xml += HexName(plan.Name());
    std::snprintf(line, sizeof line, "\" ImgSz=\"%u\"/>\n", plan.PictureSize());
    xml += line;
  }
  for (std::size_t i = 0; i < plans.size(); ++i)
    for (const CPlanTablePos& pos : plans[i].positions) {
      std::snprintf(line, sizeof line, "<Pos HlInd=\"%d\" Name=\"", static_cast<int>(i));
      xml += line;
      xml += Escape(CutUtf8Bytes(WideToUtf8String(WideView(pos.name)), kTextWritten));
      std::snprintf(line, sizeof line, "\" Left=\"%d\" Top=\"%d\" Code=\"", static_cast<int>(pos.left),
                    static_cast<int>(pos.top));
      xml += line;
      xml += Escape(CutUtf8Bytes(WideToUtf8String(WideView(pos.code)), kCodeWritten));
      xml += "\" Text=\"";
      xml += Escape(CutUtf8Bytes(WideToUtf8String(WideView(pos.text)), kTextWritten));
      xml += "\"/>\n";
    }
  xml += "</Plans>\n";
  if (!WriteWhole(TempFilePath(kPlansFile), xml.data(), xml.size())) return;  // no pictures without their list

  for (const CHallPlan& plan : plans)
    if (!plan.IsNullPlan() && plan.HasPicture())
      WriteWhole(PlanPicturePath(plan.Name()), plan.picture.data(), plan.picture.size());
}

void LoadPlansFile(CHallPlans& plans) {
  plans.clear();
  CFileBuffer file(TempFilePath(kPlansFile));
  if (!file.data) return;

  // The plans, by the index the file gives them; a plan of a name already read stands for that plan.
  std::map<int32_t, std::size_t> planAt;
  std::vector<uint32_t> pictureSizes;  // each plan's picture size as the list gives it
  {
    const char names[4][CTagScanner::kNameSize] = {"Ind", "Shifr", "Name", "ImgSz"};
    CTagScanner scanner(&file, "Plan", names, 4);
    for (; scanner.ElementExtent(); scanner.FindNext()) {
      char ind[kNumberSize], shifr[kIdentSize], hex[kHexNameSize], size[kNumberSize];
      int32_t index = 0, ident = 0, pictureSize = 0;
      std::u16string name;
      if (!scanner.GetAttribute(0, ind, sizeof ind) || !scanner.GetAttribute(2, hex, sizeof hex) ||
          !scanner.GetAttribute(1, shifr, sizeof shifr) || !scanner.GetAttribute(3, size, sizeof size) ||
          !ParseInt32(ind, index) || !ParseInt32(shifr, ident) || !ParseInt32(size, pictureSize) ||
          pictureSize < 0 || !DecodeHexName(hex, name) || name.empty())
        continue;
      // A plan without a picture (the collecting "_Null_Plan_") is kept too: its tables are tables all the same.
      if (const CHallPlan* known = FindPlanByName(plans, name)) {
        planAt.emplace(index, static_cast<std::size_t>(known - plans.data()));
        continue;
      }
      plans.emplace_back(name);
      plans.back().ident = ident;
      pictureSizes.push_back(static_cast<uint32_t>(pictureSize));
      planAt.emplace(index, plans.size() - 1);
    }
  }
  {
    const char names[6][CTagScanner::kNameSize] = {"HlInd", "Name", "Left", "Top", "Code", "Text"};
    CTagScanner scanner(&file, "Pos", names, 6);
    std::vector<char> name(kTextSize), text(kTextSize);
    for (; scanner.ElementExtent(); scanner.FindNext()) {
      char ind[kNumberSize], left[kNumberSize], top[kNumberSize], code[kCodeSize];
      int32_t index = 0;
      CPlanTablePos pos;
      if (!scanner.GetAttribute(0, ind, sizeof ind) || !scanner.GetAttribute(1, name.data(), kTextSize) ||
          !scanner.GetAttribute(2, left, sizeof left) || !scanner.GetAttribute(3, top, sizeof top) ||
          !scanner.GetAttribute(4, code, sizeof code) || !scanner.GetAttribute(5, text.data(), kTextSize) ||
          !ParseInt32(ind, index) || !ParseInt32(left, pos.left) || !ParseInt32(top, pos.top) || !name[0])
        continue;
      const auto plan = planAt.find(index);
      if (plan == planAt.end()) continue;
      DecodeField(pos.name, Unescape(name.data()));
      DecodeField(pos.text, Unescape(text.data()));
      DecodeField(pos.code, Unescape(code));
      plans[plan->second].positions.push_back(pos);
    }
  }
  // A picture file of another size than the list gives was cut (or replaced): the plan has none, so the next check
  // of the plans fetches it again.
  for (CHallPlan& plan : plans) {
    if (plan.IsNullPlan()) continue;
    plan.picture = ReadWhole(PlanPicturePath(plan.Name()));
    if (plan.PictureSize() != pictureSizes[&plan - plans.data()]) plan.picture.clear();
  }
}

void ReadPlansFileQuick(CHallPlans& plans) {
  CHallPlans cached;
  LoadPlansFile(cached);
  for (CHallPlan& plan : plans) {
    if (plan.IsNullPlan()) continue;
    const CHallPlan* stored = FindPlanByName(cached, plan.Name());
    if (stored && stored->HasPicture()) plan.picture = stored->picture;
  }
}

// ---- the session's plans ----

int CWaiterSession::GetPlanCount() const { return m_pHallPlans ? ::GetPlanCount(*m_pHallPlans) : 0; }

void CWaiterSession::FindTableCodeByName(std::u16string& code, std::u16string_view name) const {
  code = m_pHallPlans ? ::FindTableCodeByName(*m_pHallPlans, name) : std::u16string();
}
