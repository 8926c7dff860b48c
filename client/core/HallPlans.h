// The restaurant's hall plans on the handheld: each plan with its picture (a bitmap file as the server sent it) and
// the positions of its tables, cached in \TEMP\Plans7.xml and one \TEMP\<plan name>.bmp per plan so that a later
// log-in shows the plans without downloading the pictures again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plan that collects the tables no plan places; it has no picture.
inline constexpr const char16_t* kNullPlanName = u"_Null_Plan_";

struct CPlanTablePos {
  int32_t left = 0;
  int32_t top = 0;
  char16_t name[80] = {};  // the table's descriptive name
  char16_t text[80] = {};  // a label
  char16_t code[12] = {};  // the table code under which orders are opened
};

struct CHallPlan {
  explicit CHallPlan(std::u16string_view name = {});

  // The first position with that table code, or null.
  const CPlanTablePos* FindTablePos(std::u16string_view code) const;
  bool IsNullPlan() const;
  bool HasPicture() const { return !picture.empty(); }
  std::u16string_view Name() const;

  char16_t name[80] = {};
  int32_t ident = 0;              // the server's plan code
  std::vector<uint8_t> picture;   // the picture file, empty when none
  std::vector<CPlanTablePos> positions;

  uint32_t PictureSize() const { return static_cast<uint32_t>(picture.size()); }
};

using CHallPlans = std::vector<CHallPlan>;

// The plan names of an HLLST answer in the server's order: each ended by a line feed, the list by a carriage
// return; at most 79 bytes of a name are kept, from UTF-8.
std::vector<std::u16string> ReadHallList(std::string_view list);
// Appends the table positions of an HLPOS answer to the plan: records ended by "!", of text, name, code, left and
// top separated by ";".
void ReadHallPositions(std::string_view data, CHallPlan& plan);

// The first plan of that name, or null.
CHallPlan* FindPlanByName(CHallPlans& plans, std::u16string_view name);
// Code of the first position (of every plan, in order) whose name equals `name`; empty when none.
std::u16string FindTableCodeByName(const CHallPlans& plans, std::u16string_view name);
// Plans the screens show: all but a last plan that has no picture (the collecting "_Null_Plan_").
int GetPlanCount(const CHallPlans& plans);

// Writes \TEMP\Plans7.xml and the picture files.
void SavePlansFile(const CHallPlans& plans);
// Rebuilds the plans from \TEMP\Plans7.xml and the picture files. A picture file whose size is not the one the list
// gives (cut short) leaves its plan without a picture.
void LoadPlansFile(CHallPlans& plans);
// Gives every plan but "_Null_Plan_" its cached picture, when the cache file lists the plan and its picture file is
// whole.
void ReadPlansFileQuick(CHallPlans& plans);

// The picture file of a plan: \TEMP\ + the plan name and ".bmp", made safe as a file name.
std::string PlanPicturePath(std::u16string_view planName);
