// Loading the hall plans from the POS server and answering the handhelds' hall commands.
#include "server/refdata/HallPlans.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/HallPictures.h"
#include "server/refdata/MenuZip.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/RefLockScope.h"
#include "server/refdata/RefReply.h"
#include "server/refdata/VQ7info.h"

namespace hallrequest {

// Asks for the active hall plans without child items, each with the fields ReadHallsOnMap tests
// (Ident, Status, ActiveHierarchy, Name, Code) and its nested Items, which hold the tables placed
// on the map.
const char* const kHallsOnMap =
    R"~(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="HallPlans" IgnoreEnums="1" OnlyActive = "1" WithChildItems="0" WithMacroProp="1" PropMask="Items.(Ident, Code, ActiveHierarchy,Status,Name,Items.(*))"/></VQ7Query>)~";
// Asks for the hall tree three child levels deep: the THallPlan records under RIChildItems, and
// under each plan its own RIChildItems, which ReadHallTree takes as that hall's tables.
const char* const kHallTree =
    R"~(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="HallPlans" IgnoreEnums="1" OnlyActive = "1" WithChildItems="3" WithMacroProp="1" PropMask="RIChildItems.(Name,Code,Ident,RIChildItems.(Ident,Code,Name,gen*))"/></VQ7Query>)~";
// Asks for the table reference, from which ReadHallTables takes each table's TableUseKind, Code
// and Name.
const char* const kTables =
    R"~(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Tables" IgnoreEnums="1" WithMacroProp="1" OnlyActive="1" PropMask="items.(Status,Name,TableUseKind,Code)"/></VQ7Query>)~";

// Builds a GetItemBlob request for the blob named ServImg of one HallPlans item; FetchPicture
// takes the Base64 picture text from the reply's document element.
std::string HallImage(int32_t sifr) {
  VQ7Request request("GetItemBlob");
  request.Attr("RefName", "HallPlans").Attr("RefItemIdent", sifr).Attr("RefBlobName", "ServImg");
  return request.Xml();
}

}  // namespace hallrequest

namespace {

// Each of these three lines opens the log line HallCall writes when its request could not reach
// the POS server; the reason follows after a colon.
constexpr const char* kFailHallPlans = R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="HallPlans")";
constexpr const char* kFailTables = R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="Tables")";
constexpr const char* kFailImage = R"(Error: CallVQ7XMLRPC on CMD="GetItemBlob" RefName="HallPlans")";

// Halls (by identifier) whose picture a load could not fetch because the POS server could not be reached. Guarded
// by g_vq7CS.
std::set<int32_t> g_picturesToFetch;

// False for a null node, so a caller can pass on the result of OnlyChild or first_child without
// testing it first.
bool Named(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The only child of `node`, when it has exactly one.
pugi::xml_node OnlyChild(const pugi::xml_node& node) {
  // Zero or several children give a null node, which Named then rejects.
  return refreply::ChildCount(node) == 1 ? node.first_child() : pugi::xml_node();
}

// The document element's only child, with VQ7Reference standing for its first child, when that is named `name`.
pugi::xml_node ReferenceElement(const pugi::xml_node& root, const char* name) {
  // The reply must have a single child under its root; when that child is a VQ7Reference wrapper,
  // the element one level down is tested instead.
  pugi::xml_node node = OnlyChild(root);
  if (Named(node, "VQ7Reference")) node = node.first_child();
  return Named(node, name) ? node : pugi::xml_node();
}

// Runs `read` over one record; a record whose number is not a number is passed over with a log line.
template <class F>
void Record(const char* replyName, const pugi::xml_node& node, F read) {
  // Only RefValueError is caught here, and the lambda's early return simply ends the record. Any
  // other exception leaves the load.
  try {
    read();
  } catch (const RefValueError& e) {
    SaveMessage(std::string("Error: ") + replyName + ": record " + refreply::Text(node, "Ident") + " skipped: " +
                e.what());
  }
}

// TableNumber counts the filled slots at the front of Tables. Every adder tests this before
// calling AddTable, which does no bound check of its own.
bool HallFull(const TVQ7HallPlanItem& hall) { return hall.TableNumber >= kHallTablesInUse; }

TVQ7HallPlanTable& AddTable(TVQ7HallPlanItem& hall) {
  // The post-increment takes the slot at the current count and then counts it. The slot is reset
  // because it may still hold a table from earlier use.
  TVQ7HallPlanTable& table = hall.Tables[static_cast<std::size_t>(hall.TableNumber++)];
  table = TVQ7HallPlanTable{};
  return table;
}

// One exchange of a load: the reply written to XMLs/<replyName> and loaded. False, with `failLine` and the reason
// logged, when the POS server could not be reached.
bool HallCall(const std::string& request, const std::string& replyName, const char* failLine, VQ7Reply& reply) {
  std::string path;
  std::string error;
  if (!CallPos(request, replyName, path, error)) {
    SaveMessage(std::string(failLine) + ": " + error);
    return false;
  }
  // The reply is loaded from the file CallPos wrote before KeepReply is given its path.
  reply.LoadFile(path);
  KeepReply(path, replyName);
  return true;
}

// ---- pictures ----

std::string PictureFileName(const TVQ7HallPlanItem& hall, int kind) { return HallPictureFile(hall.HallName, kind); }

// False when the file cannot be opened or a read fails. An empty file gives true with no bytes.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WritePicture(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (WriteFileWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
    return true;
  SaveMessage("Error: hall picture not saved: " + error);
  return false;
}

// A BMP kept from an earlier run whose JPEG is missing (a run that ended between the two files) gets it again.
void CompleteJpeg(const TVQ7HallPlanItem& hall) {
  // Kind 1 is the JPEG file and kind 0 the BMP file. The JPEG is rebuilt at quality 100, the same
  // as a fresh fetch.
  const std::string jpegPath = PictureFileName(hall, 1);
  if (std::filesystem::exists(jpegPath)) return;
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> jpeg;
  TRgbImage image;
  std::string error;
  if (!ReadWhole(PictureFileName(hall, 0), bmp) || !DecodeBmp(bmp, image, error) ||
      !EncodeJpeg(image, 100, jpeg, error)) {
    SaveMessage("Error: picture of hall " + hall.HallName + " does not decode: " + error);
    return;
  }
  WritePicture(jpegPath, jpeg);
}

// Done covers every reply from a reachable POS server, good or bad. Only Unreachable makes
// FetchPictures stop asking.
enum class TFetch { Done, Unreachable };

// Fetches, checks and stores the picture of one hall. A picture the POS server does not give or that does not
// decode is logged and skipped; only an unreachable POS server stops the fetching.
TFetch FetchPicture(const TVQ7HallPlanItem& hall) {
  // One reply file per hall: Sifr 12 gives hallplanimage12.xml.
  const std::string replyName = "hallplanimage" + std::to_string(hall.Sifr) + ".xml";
  VQ7Reply reply;
  if (!HallCall(hallrequest::HallImage(hall.Sifr), replyName, kFailImage, reply)) return TFetch::Unreachable;
  // A reply that is not a query result counts as Done. The hall is not noted for another try.
  if (!reply.IsQueryResult()) return TFetch::Done;
  const std::string text = reply.Root().text().get();
  if (reply.Status() != "Ok" || text.empty()) {
    SaveMessage("Error: the POS server gives no picture of hall " + hall.HallName +
                (reply.HasErrorText() ? ": " + reply.ErrorText() : std::string()) + "; the hall is shown without one");
    return TFetch::Done;
  }
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> jpeg;
  std::string error;
  if (!HallPictureFromText(text, bmp, jpeg, error)) {
    SaveMessage("Error: picture of hall " + hall.HallName + " does not decode (" + error +
                "); the hall is shown without one");
    return TFetch::Done;
  }
  // The JPEG first: the BMP's presence is what marks a picture as fetched.
  if (WritePicture(PictureFileName(hall, 1), jpeg)) WritePicture(PictureFileName(hall, 0), bmp);
  return TFetch::Done;
}

// Step 6 over the halls whose identifier `wanted` accepts. Halls left when the POS server became unreachable are
// noted for the next call.
template <class Wanted>
void FetchPictures(const TVQ7HallPlans& halls, Wanted wanted) {
  // Once a fetch finds the POS server unreachable, no later hall is asked for. Halls A, B, C with
  // B unreachable: A is erased from g_picturesToFetch, while B and C are inserted. A hall whose
  // BMP already exists is still completed after that point.
  bool reachable = true;
  for (const TVQ7HallPlanItem& hall : halls) {
    // The collecting hall is added with identifier 0, so it is never given a picture.
    if (hall.Sifr == 0 || !wanted(hall.Sifr)) continue;
    if (std::filesystem::exists(PictureFileName(hall, 0))) {
      g_picturesToFetch.erase(hall.Sifr);
      CompleteJpeg(hall);
      continue;
    }
    if (reachable && FetchPicture(hall) == TFetch::Done) {
      g_picturesToFetch.erase(hall.Sifr);
      continue;
    }
    reachable = false;
    g_picturesToFetch.insert(hall.Sifr);
  }
}

// Steps 1 to 5 into `halls`; false when a request could not reach the POS server.
bool LoadHalls(TVQ7HallPlans& halls) {
  VQ7Reply onMap;
  // The order matters. Step 1 creates the halls, step 2 finds them by code, step 3 sets Found, and
  // step 4 drops what step 3 did not find. On false, `halls` may be half filled; ReadPlans
  // discards it.
  if (!HallCall(hallrequest::kHallsOnMap, "hallplansonthemap.xml", kFailHallPlans, onMap)) return false;
  ReadHallsOnMap(onMap.Root(), halls);

  VQ7Reply tree;
  if (!HallCall(hallrequest::kHallTree, "hallplans.xml", kFailHallPlans, tree)) return false;
  ReadHallTree(tree.Root(), halls);

  VQ7Reply tables;
  if (!HallCall(hallrequest::kTables, "tables.xml", kFailTables, tables)) return false;
  ReadHallTables(tables.Root(), halls);
  CleanUpHalls(halls);
  SortHalls(halls);
  return true;
}

// Loads the picture files of a hall into its buffers when they are not loaded yet, and drops a picture that does
// not decode, so that no handheld is sent one.
void LoadPictureBuffers(TVQ7HallPlanItem& hall) {
  // Buffers already loaded are reused. A BMP that was never read, or was dropped here, is read and
  // checked again on the next request.
  if (hall.BuffSize() != 0) return;
  hall.ReadImage(0);
  hall.ReadImage(1);
  std::string error;
  TRgbImage image;
  // A BMP that does not decode takes its JPEG with it, because the JPEG is made from it. A JPEG
  // that does not decode is dropped alone.
  if (hall.BuffSize() != 0 && !DecodeBmp(hall.Buffer, image, error)) {
    SaveMessage("Error: picture " + PictureFileName(hall, 0) + " does not decode (" + error + "); not sent");
    hall.Buffer.clear();
    hall.JPGBuffer.clear();
    return;
  }
  if (hall.JPGBuffSize() != 0 && !DecodeJpeg(hall.JPGBuffer, image, error)) {
    SaveMessage("Error: picture " + PictureFileName(hall, 1) + " does not decode (" + error + "); not sent");
    hall.JPGBuffer.clear();
  }
}

// The answer's data in place and the header as every hall answer sets it.
void SetHallAnswer(TDatagramBuffer& dg, const void* data, std::size_t size, int32_t& length, int32_t& length2) {
  dg.SetReplyBytes(data, size);
  // SetReplyBytes sets the header, and both out lengths copy its FullLength.
  length = length2 = dg.Header().FullLength;
}


}  // namespace

// ---- the pieces of a load ----

void ReadHallsOnMap(const pugi::xml_node& root, TVQ7HallPlans& halls) {
  const pugi::xml_node items = ReferenceElement(root, "Items");
  if (!items) {
    SaveMessage("Error: unable to read hallplansonthemap.xml");
    return;
  }
  for (const pugi::xml_node& item : items.children("Item")) {
    Record("hallplansonthemap.xml", item, [&] {
      const int32_t ident = refreply::Int(item, "Ident");
      // Only items with Status 3 and ActiveHierarchy 1 become halls. An item with identifier 0 is
      // skipped.
      if (ident == 0 || refreply::Text(item, "Status") != "3" || refreply::Text(item, "ActiveHierarchy") != "1")
        return;
      TVQ7HallPlanItem* hall = halls.Add(refreply::Text(item, "Name"), ident);
      hall->Code = CutChars(refreply::Text(item, "Code"), kHallCodeLen);
      // The hall's nested Items must be its single child, and that Items' single child holds the
      // placed tables. Without one, `placed` is null and the hall gets no tables here.
      const pugi::xml_node hallItems = OnlyChild(item);
      if (!Named(hallItems, "Items")) return;
      const pugi::xml_node placed = OnlyChild(hallItems);
      for (const pugi::xml_node& t : placed.children()) {
        // The cap is tested before each table, so the tables past it are dropped without a log
        // line.
        if (HallFull(*hall)) break;
        Record("hallplansonthemap.xml", t, [&] {
          const int32_t tableIdent = refreply::Int(t, "Ident");
          if (tableIdent == 0) return;
          TVQ7HallPlanTable table;
          table.Ident = tableIdent;
          table.Left = refreply::Int(t, "Left");
          table.Top = refreply::Int(t, "Top");
          table.ImageIndex = refreply::Int(t, "ImageIndex");
          table.Text = CutChars(refreply::Text(t, "Text"), kTableTextLen);
          // The table is built on its own and moved in only after every field was read. A
          // RefValueError from Left, Top or ImageIndex therefore leaves no half-filled slot
          // behind.
          AddTable(*hall) = std::move(table);
        });
      }
    });
  }
}

void ReadHallTree(const pugi::xml_node& root, TVQ7HallPlans& halls) {
  const pugi::xml_node plans = ReferenceElement(root, "RIChildItems");
  if (!plans) {
    SaveMessage("Error: unable to read hallplans.xml");
    return;
  }
  for (const pugi::xml_node& plan : plans.children("THallPlan")) {
    int32_t ident = 0;
    // A bad Ident is logged by Record and leaves `ident` at 0, so the plan is skipped.
    Record("hallplans.xml", plan, [&] { ident = refreply::Int(plan, "Ident"); });
    if (ident == 0) continue;
    // Codes that are not numbers end the load: the halls could not be matched to their tables.
    TVQ7HallPlanItem* hall = halls.GetHallByCode(DecimalValue(refreply::Text(plan, "Code"), "hall plan code"));
    // Plans are matched by code to the halls from step 1; a plan with no such hall is passed over.
    if (!hall) continue;
    const pugi::xml_node tables = OnlyChild(plan);
    if (!Named(tables, "RIChildItems")) continue;
    for (const pugi::xml_node& t : tables.children()) {
      if (HallFull(*hall)) break;
      Record("hallplans.xml", t, [&] {
        const int32_t tableIdent = refreply::Int(t, "Ident");
        // GetByIdent gives a slot index of 0 or more for a table the hall already has from the
        // map. That table keeps its place and is not added twice.
        if (tableIdent == 0 || hall->GetByIdent(tableIdent) >= 0) return;
        TVQ7HallPlanTable& table = AddTable(*hall);
        table.Ident = tableIdent;
        table.Left = -1;
        table.Top = -1;
        table.Text = CutChars(refreply::Text(t, "Name"), kTableTextLen);
      });
    }
  }
}

void ReadHallTables(const pugi::xml_node& root, TVQ7HallPlans& halls) {
  // Found is cleared before the reply is checked. A tables reply that cannot be read therefore
  // leaves every table unfound: CleanUpHalls empties every hall, and ReadPlans warns and loads
  // again later.
  for (TVQ7HallPlanItem& hall : halls)
    for (int i = 0; i < hall.TableNumber; ++i) hall.Tables[static_cast<std::size_t>(i)].Found = false;
  // The collecting hall is added even when the reply turns out unreadable. CleanUpHalls removes it
  // again if it gets no tables.
  TVQ7HallPlanItem* collecting = halls.Add(kNullPlanName, 0);

  if (!Named(root, "VQ7QueryResult") || refreply::Text(root, "Status") != "Ok") {
    SaveMessage("Error: unable to read tables.xml");
    return;
  }
  const pugi::xml_node items = ReferenceElement(root, "Items");
  if (!items) {
    SaveMessage("Error: unable to read tables.xml");
    return;
  }
  for (const pugi::xml_node& item : items.children("Item")) {
    // Once the collecting hall is full, the remaining items are not read at all, including those
    // for tables already placed in halls.
    if (HallFull(*collecting)) break;
    Record("tables.xml", item, [&] {
      const int32_t ident = refreply::Int(item, "Ident");
      if (ident == 0) return;
      // A TableUseKind of 2 removes the table from every hall, whatever its other fields.
      if (refreply::Int(item, "TableUseKind") == 2) {
        halls.DeleteTableByIdent(ident);
        return;
      }
      if (TVQ7HallPlanTable* table = halls.GetTableByIdent(ident)) {
        table->Found = true;
        // Without a Code attribute, the table keeps the code it had before. The name is always
        // replaced.
        if (refreply::Has(item, "Code")) table->Code = CutChars(refreply::Text(item, "Code"), kTableCodeLen);
        table->Name = CutChars(refreply::Text(item, "Name"), kTableNameLen);
        return;
      }
      TVQ7HallPlanTable& table = AddTable(*collecting);
      table.Ident = ident;
      table.Name = CutChars(refreply::Text(item, "Name"), kTableNameLen);
      table.Code = CutChars(refreply::Text(item, "Code"), kTableCodeLen);
      table.Found = true;
    });
  }
}

// The compaction is stable. With Found flags true, false, true and TableNumber 3, slot 2 moves to
// slot 1, slot 2 is reset, and TableNumber becomes 2.
void CleanUpHalls(TVQ7HallPlans& halls) {
  for (TVQ7HallPlanItem& hall : halls) {
    int kept = 0;
    for (int i = 0; i < hall.TableNumber; ++i) {
      TVQ7HallPlanTable& table = hall.Tables[static_cast<std::size_t>(i)];
      if (!table.Found) continue;
      if (kept != i) hall.Tables[static_cast<std::size_t>(kept)] = std::move(table);
      ++kept;
    }
    // The slots past the new count are reset, so nothing stale stays beyond TableNumber.
    for (int i = kept; i < hall.TableNumber; ++i) hall.Tables[static_cast<std::size_t>(i)] = TVQ7HallPlanTable{};
    hall.TableNumber = kept;
  }
  auto& slots = halls.Slots();
  // This also removes the collecting hall when no unplaced table reached it.
  slots.erase(std::remove_if(slots.begin(), slots.end(), [](const auto& hall) { return hall->TableNumber == 0; }),
              slots.end());
}

void SortHalls(TVQ7HallPlans& halls) {
  // g_bSortPlansByCode comes from the settings; when it is off, the POS server's order stays.
  if (!g_bSortPlansByCode) return;
  for (TVQ7HallPlanItem& hall : halls)
    if (hall.TableNumber > 1) hall.SortByCode();
  auto& slots = halls.Slots();
  if (slots.size() < 2) return;
  // Only neighbouring pairs are compared. A hall without a code is never moved, and halls on
  // either side of it are never swapped across it. A code that is not a number raises
  // RefValueError from DecimalValue.
  auto comparable = [](const TVQ7HallPlanItem& h) { return h.TableNumber > 0 && !h.Code.empty(); };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
      const TVQ7HallPlanItem& first = *slots[i];
      const TVQ7HallPlanItem& second = *slots[i + 1];
      if (!comparable(first) || !comparable(second)) continue;
      if (DecimalValue(second.Code, "hall code") < DecimalValue(first.Code, "hall code")) {
        std::swap(slots[i], slots[i + 1]);
        swapped = true;
      }
    }
  }
}

// ---- loading ----

void ReadPlans() {
  // The mutex is re-entrant, so ReadPlans may be called by a caller that already holds it.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // A non-empty shared list means a load has already succeeded. Only the pictures still noted are
  // tried.
  if (!g_VQ7HallPlans.Empty()) {
    if (!g_picturesToFetch.empty())
      FetchPictures(g_VQ7HallPlans, [](int32_t sifr) { return g_picturesToFetch.count(sifr) != 0; });
    return;
  }
  TVQ7HallPlans halls;
  // On failure the local list is dropped and g_VQ7HallPlans stays empty, so the next caller loads
  // again. A RefValueError leaves the function the same way, and the lock_guard releases the
  // mutex.
  if (!LoadHalls(halls)) return;
  if (halls.Empty()) {
    SaveMessage("Warning: the POS server lists no hall plan with tables; the halls are asked for again later");
    return;
  }
  g_picturesToFetch.clear();
  // The swap puts the new slots in place in one step. The old, empty slots go out with the local
  // `halls`.
  g_VQ7HallPlans.Slots().swap(halls.Slots());
  FetchPictures(g_VQ7HallPlans, [](int32_t) { return true; });
}

void ResetHallPictureState() {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  g_picturesToFetch.clear();
}

bool GetHalltableByCode(const std::string& code) {
  if (code.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  for (const TVQ7HallPlanItem& hall : g_VQ7HallPlans) {
    // The clamp keeps a TableNumber outside 0 to kHallTablesInUse from indexing past Tables.
    const int inUse = std::clamp(hall.TableNumber, 0, kHallTablesInUse);
    for (int i = 0; i < inUse; ++i)
      if (hall.Tables[static_cast<std::size_t>(i)].Code == code) return true;
  }
  return false;
}

tablename::TTableNames HallTableNames() {
  std::vector<tablename::TTable> tables;
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  for (const TVQ7HallPlanItem& hall : g_VQ7HallPlans) {
    const int inUse = std::clamp(hall.TableNumber, 0, kHallTablesInUse);
    for (int i = 0; i < inUse; ++i) {
      const TVQ7HallPlanTable& t = hall.Tables[static_cast<std::size_t>(i)];
      // Tables of the collecting hall are included as well.
      tables.push_back({t.Code, t.Name});
    }
  }
  return tablename::TTableNames(tables);
}

// ---- answers ----

void VQ7GetHallList(TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  TRefLockScope scope("VQ7GetHallList");
  // The first hall list request is what triggers the load.
  ReadPlans();
  std::string data;
  for (const TVQ7HallPlanItem& hall : g_VQ7HallPlans) {
    // Room is kept for the closing carriage return.
    if (data.size() + hall.HallName.size() + 2 > kHallListBufferSize) {
      SaveMessage("Warning: the hall list is longer than " + std::to_string(kHallListBufferSize) +
                  " bytes; the handhelds get the halls before " + hall.HallName);
      break;
    }
    data += hall.HallName;
    data += '\n';
  }
  // An empty list is sent as no bytes at all, not as a lone '\r'.
  if (!data.empty()) data += '\r';
  SetHallAnswer(dg, data.data(), data.size(), length, length2);
}

void VQ7GetHallPosList(TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  TRefLockScope scope("VQ7GetHallPosList");
  const int32_t index = DecimalValue(dg.DataText(), "hall index");
  std::string data;
  // When GetItem gives no hall for the index, the answer carries no data.
  if (const TVQ7HallPlanItem* hall = g_VQ7HallPlans.GetItem(index)) {
    const int inUse = std::clamp(hall->TableNumber, 0, kHallTablesInUse);
    for (int i = 0; i < inUse; ++i) {
      const TVQ7HallPlanTable& t = hall->Tables[static_cast<std::size_t>(i)];
      // Each record is Text;Name;Code;Left;Top! and a table that is not on the map shows -1;-1.
      const std::string record = CutBytes(t.Text + ";" + t.Name + ";" + t.Code + ";" + std::to_string(t.Left) + ";" +
                                              std::to_string(t.Top) + "!",
                                          kHallPosRecordMax);
      // The tables stop at the first record that does not fit, and `i` is then the number already
      // sent.
      if (data.size() + record.size() > kHallPosBufferSize) {
        SaveMessage("Warning: the tables of hall " + hall->HallName + " take more than " +
                    std::to_string(kHallPosBufferSize) + " bytes; the handhelds get the first " + std::to_string(i));
        break;
      }
      data += record;
    }
  }
  SetHallAnswer(dg, data.data(), data.size(), length, length2);
}

void VQ7GetHallImagePage(int kind, TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  TRefLockScope scope("VQ7GetHallImagePage");
  const std::string request = dg.DataText();
  const std::size_t dot = request.find('.');
  // The request is "index.page": "2.3" asks for hall 2, page 3. Without a dot, the page is read
  // from an empty text.
  const int32_t index = DecimalValue(request.substr(0, dot), "hall index");
  const int32_t page = DecimalValue(dot == std::string::npos ? std::string() : request.substr(dot + 1), "page");

  const std::vector<uint8_t>* picture = nullptr;
  if (TVQ7HallPlanItem* hall = g_VQ7HallPlans.GetItem(index)) {
    LoadPictureBuffers(*hall);
    const std::vector<uint8_t>& bytes = kind == 0 ? hall->Buffer : hall->JPGBuffer;
    if (!bytes.empty()) picture = &bytes;
  }
  const auto size = static_cast<int32_t>(picture ? picture->size() : 0);
  std::vector<uint8_t> data(4);
  // The picture's size goes into the first 4 bytes in the host's byte order. A hall without a
  // picture is answered with a size of 0 alone.
  std::memcpy(data.data(), &size, 4);
  // A negative page is answered like a page past the end: the size alone.
  if (size > 0 && page >= 0 && static_cast<int64_t>(page) * static_cast<int64_t>(IMG_PAGE_SIZE) < size) {
    const std::size_t from = static_cast<std::size_t>(page) * IMG_PAGE_SIZE;
    const std::size_t count = std::min(IMG_PAGE_SIZE, picture->size() - from);
    if (page > 0) data.clear();
    data.insert(data.end(), picture->begin() + static_cast<std::ptrdiff_t>(from),
                picture->begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  SetHallAnswer(dg, data.data(), data.size(), length, length2);
}
