// The restaurant's halls for the handhelds: loaded once from the POS server (halls, tables with their places and
// codes, one picture per hall) into g_VQ7HallPlans, and served as the hall list (HLLST), the tables of one hall
// (HLPOS) and the hall picture in pages, as BMP (HLIMG) or JPEG (HLIMGJ).
//
// A load is built in a list of its own and takes the place of the shared one only when the halls and tables were
// read whole; a load that failed half way leaves nothing behind and is tried again by the next caller. Pictures
// that could not be fetched because the POS server was unreachable are fetched by a later call; a hall whose
// picture the POS server does not give, or gives in a form that does not decode, has none, and the other halls
// get theirs all the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "common/Datagram.h"
#include "common/TableName.h"
#include "server/refdata/RefLists.h"

// The name of the hall that collects the tables the POS server lists but no hall plan places.
inline constexpr const char* kNullPlanName = "_Null_Plan_";
// The buffers the hall list and a hall's table list are built in.
inline constexpr std::size_t kHallListBufferSize = 10240;
inline constexpr std::size_t kHallPosBufferSize = 204800;
// A table's record in the HLPOS answer is cut to this many bytes.
inline constexpr std::size_t kHallPosRecordMax = 255;

// Loads the halls when g_VQ7HallPlans is empty, and fetches pictures a previous load could not fetch; does nothing
// else. Takes g_vq7CS itself (re-entrant). A hall or table code that is not a decimal number where it must be read
// as one raises RefValueError; nothing of that load is kept.
void ReadPlans();

// Whether some table of some hall has exactly this code (false for an empty text). Under g_vq7CS.
bool GetHalltableByCode(const std::string& code);
// The tables of every hall by code and name, as the handhelds get them: what the names of orders are made from
// (empty while no halls are loaded). Under g_vq7CS.
tablename::TTableNames HallTableNames();

// The handheld answers. Each writes its data into the datagram from the first data byte, sets FullLength (30 +
// data), Seq 5, and both lengths to FullLength; each holds g_vq7CS for its whole run. A request index or page that
// is not a decimal number raises RefValueError.
void VQ7GetHallList(TDatagramBuffer& dg, int32_t& length, int32_t& length2);
void VQ7GetHallPosList(TDatagramBuffer& dg, int32_t& length, int32_t& length2);
// kind 0: the BMP picture (HLIMG), 1: the JPEG picture (HLIMGJ).
void VQ7GetHallImagePage(int kind, TDatagramBuffer& dg, int32_t& length, int32_t& length2);

// ---- the pieces of a load, each over a reply's document element, for the loader and its tests ----

// Step 1: the halls on the map, with their placed tables.
void ReadHallsOnMap(const pugi::xml_node& root, TVQ7HallPlans& halls);
// Step 2: the tables of each hall from the hall tree; those not on the map get the place -1, -1.
void ReadHallTree(const pugi::xml_node& root, TVQ7HallPlans& halls);
// Step 3: codes and names from the table reference; unplaced tables go to the collecting hall, tables of use kind
// 2 leave every hall. Called only after the Tables request reached the POS server; clears every table's Found first.
void ReadHallTables(const pugi::xml_node& root, TVQ7HallPlans& halls);
// Step 4: drops tables the table reference did not name, then halls without tables.
void CleanUpHalls(TVQ7HallPlans& halls);
// Step 5: with [HALLPLANS] SortPlansByCode, the tables of each hall and the halls by their codes.
void SortHalls(TVQ7HallPlans& halls);

// The request texts, as sent.
namespace hallrequest {
extern const char* const kHallsOnMap;
extern const char* const kHallTree;
extern const char* const kTables;
// The picture of the hall with that identifier.
std::string HallImage(int32_t sifr);
}  // namespace hallrequest

// Forgets which pictures are still to be fetched (the shared halls are emptied by ResetSharedRefData). For tests.
void ResetHallPictureState();
