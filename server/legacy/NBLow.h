// The older server's NetBIOS session: one control block, the completion code of the last call, and the two calls
// that close the session when the settings are saved and when the main window closes.
//
// There is no NetBIOS on this system. Netbios() stands in for it: it answers as a machine on which no session was
// ever opened would, and records every call in the log and in a list that tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The NetBIOS control block, field for field, as the calls fill it.
struct TNCB {
  uint8_t ncb_command = 0;
  uint8_t ncb_retcode = 0;
  uint8_t ncb_lsn = 0;  // local session number
  uint8_t ncb_num = 0;  // name number
  uint8_t* ncb_buffer = nullptr;
  uint16_t ncb_length = 0;
  char ncb_callname[16] = {};
  char ncb_name[16] = {};
  uint8_t ncb_rto = 0;
  uint8_t ncb_sto = 0;
  void (*ncb_post)(TNCB*) = nullptr;
  uint8_t ncb_lana_num = 0;
  uint8_t ncb_cmd_cplt = 0;
  uint8_t ncb_reserve[10] = {};
  void* ncb_event = nullptr;
};

// Commands the older server gives.
inline constexpr uint8_t NCBHANGUP = 0x12;
inline constexpr uint8_t NCBDELNAME = 0x31;
// Completion codes the stand-in answers with.
inline constexpr uint8_t NRC_GOODRET = 0x00;
inline constexpr uint8_t NRC_ILLCMD = 0x03;       // a command the stand-in does not know
inline constexpr uint8_t NRC_SNUMOUT = 0x08;      // no session with that number
inline constexpr uint8_t NRC_NAME_UNKNOWN = 0x15; // the name is not in the name table

// The stand-in for the system's NetBIOS entry: fills the block's return and completion codes and returns the
// return code.
uint8_t Netbios(TNCB* ncb);

// Gives the control block to NetBIOS under the block's lock and keeps its completion code; results are not looked at.
void NetbiosCall(TNCB& ncb);
// Hangs up the session (command 0x12 on the zeroed block).
void NetbiosHangUp();
// Deletes the server's name (command 0x31 on the zeroed block).
void NetbiosDeleteName();
// NetbiosHangUp, then NetbiosDeleteName.
void CloseNetBiosSession();

// The completion code of the last call.
uint32_t NetbiosLastCompletion();

// What the stand-in was asked, in order.
struct TNetbiosCall {
  uint8_t command = 0;
  uint8_t lsn = 0;
  uint8_t lana = 0;
  uint8_t completion = 0;
};
std::vector<TNetbiosCall> NetbiosCalls();
void ClearNetbiosCalls();
