// The NetBIOS control block and the stand-in that records what it is asked.
#include "server/legacy/NBLow.h"

#include <cstdio>
#include <mutex>

#include "server/foundation/Log.h"

namespace {

// The block and the completion code; taken again by NetbiosCall inside a command.
std::recursive_mutex g_nbLock;
TNCB g_ncb;
uint32_t g_lastCompletion = NRC_GOODRET;

std::mutex g_recordLock;
std::vector<TNetbiosCall> g_calls;

std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

const char* CommandName(uint8_t command) {
  switch (command) {
    case NCBHANGUP:
      return "hang up";
    case NCBDELNAME:
      return "delete name";
    default:
      return "command";
  }
}

// The block given a command and nothing else, as every call of the server gives it.
void Command(uint8_t command) {
  std::lock_guard guard(g_nbLock);
  g_ncb = TNCB{};
  g_ncb.ncb_command = command;
  NetbiosCall(g_ncb);
}

}  // namespace

uint8_t Netbios(TNCB* ncb) {
  if (!ncb) return NRC_ILLCMD;
  // No session was ever opened and no name added, so both of the server's calls find nothing to act on.
  uint8_t code = NRC_ILLCMD;
  if (ncb->ncb_command == NCBHANGUP) code = NRC_SNUMOUT;
  if (ncb->ncb_command == NCBDELNAME) code = NRC_NAME_UNKNOWN;
  ncb->ncb_retcode = code;
  ncb->ncb_cmd_cplt = code;
  {
    std::lock_guard guard(g_recordLock);
    g_calls.push_back({ncb->ncb_command, ncb->ncb_lsn, ncb->ncb_lana_num, code});
  }
  SaveMessage(std::string("NetBIOS ") + CommandName(ncb->ncb_command) + " (" + Hex(ncb->ncb_command) +
              ", adapter " + std::to_string(ncb->ncb_lana_num) + "): completion " + Hex(code));
  return code;
}

void NetbiosCall(TNCB& ncb) {
  std::lock_guard guard(g_nbLock);
  Netbios(&ncb);
  g_lastCompletion = ncb.ncb_cmd_cplt;
}

void NetbiosHangUp() { Command(NCBHANGUP); }

void NetbiosDeleteName() { Command(NCBDELNAME); }

void CloseNetBiosSession() {
  NetbiosHangUp();
  NetbiosDeleteName();
}

uint32_t NetbiosLastCompletion() {
  std::lock_guard guard(g_nbLock);
  return g_lastCompletion;
}

std::vector<TNetbiosCall> NetbiosCalls() {
  std::lock_guard guard(g_recordLock);
  return g_calls;
}

void ClearNetbiosCalls() {
  std::lock_guard guard(g_recordLock);
  g_calls.clear();
}
