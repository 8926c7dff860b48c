// GetString and the language slot: the handheld's texts by message index, in the language the settings choose.
#include "client/core/Strings.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// English texts by message index; the other language slots follow with the translated string table.
const char16_t* const kEnglish[kStringCount] = {
    u"Version %s",  // 0
    u"",  // 1
    u"",  // 2
    u"",  // 3
    u"",  // 4
    u"",  // 5
    u"Save settings",  // 6
    u"Enter quant.",  // 7
    u"Enter dish code",  // 8
    u"Table number",  // 9
    u"Guests number",  // 10
    u"Enter your code",  // 11
    u"Enter password",  // 12
    u"Sum: %10.2f",  // 13
    u"Change: %10.2f",  // 14
    u"Synchronization.",  // 15
    u"Server connection was closed.",  // 16
    u"Server connection have been established.",  // 17
    u"Socket creation error.",  // 18
    u"Server name search error.",  // 19
    u"Start table data transmition.",  // 20
    u"Wait for server responce (table info).",  // 21
    u"Connection error.",  // 22
    u"Data transmition error.",  // 23
    u"Start menu checking data transmition.",  // 24
    u"Wait for server responce (menu info).",  // 25
    u"File MENU.TXT can not be erased.",  // 26
    u"File MODI.TXT can not be erased.",  // 27
    u"",  // 28
    u"Menu checking.",  // 29
    u"Start menu file saving.",  // 30
    u"Menu check was finished.",  // 31
    u"Table synchronization was finished.",  // 32
    u"Start table synchronization.",  // 33
    u"Table synchronization was finished.",  // 34
    u"Start menu check.",  // 35
    u"Start table synchronization.",  // 36
    u"Menu data was received.",  // 37
    u"During the service period order has been modifired. Etered information has been lost .",  // 38
    u"During the service period order has been closed or blocked from the cash. Entered information has been lost.",  // 39
    u"There is a bill for table %hs.",  // 40
    u"Table presynchronization was finished.",  // 41
    u"Service time is more than allowed. Etered information will be lost.",  // 42
    u"There was a bill printed to this order. Do you want to continue or start synchronization. Continue?",  // 43
    u"The order is empty.",  // 44
    u"Save order?",  // 45
    u"Bill",  // 46
    u"Are you sure?",  // 47
    u"Messages",  // 48
    u"The combo has recommended dishes.",  // 49
    u"Suspended",  // 50
    u"Use Card",  // 51
    u"This card can't be used.",  // 52
    u"Card limit has been overflow.",  // 53
    u"Order %s has no been closed yet.",  // 54
    u"Use order card.",  // 55
    u"Card data reading.",  // 56
    u"Pay off the order?",  // 57
    u"Order: ",  // 58
    u"Cancel Bill",  // 59
    u"Are you sure?",  // 60
    u"Unregistered card",  // 61
    u"Print Bill?",  // 62
    u"Save courses?",  // 63
    u"Pack order?",  // 64
    u"%s quantity %i has been overflowed.",  // 65
    u"%s has been prohibited.",  // 66
    u"The order payed off. Change: %s",  // 67
    u"Please, enter good connection zone.",  // 68
    u"Cash server connection was not found. Call technical support.",  // 69
    u"There are not enough modifications for the dish.",  // 70
    u"There is not such registrated waiter on the cash.",  // 71
    u"Table %hs now open on the cash.",  // 72
    u"The table number was changed from %s to %hs.",  // 73
    u"There is precheck on the table %hs already.",  // 74
    u"Checking credit card for table %hs.",  // 75
    u"There is incorrect information on the table %hs. Try synchronization again or check information on cass.",  // 76
    u"Unknown dish.",  // 77
    u"File MENU.TXT was not found.",  // 78
    u"File MENU.TXT is corrupted.",  // 79
    u"File MODI.TXT was not found.",  // 80
    u"File MODI.TXT is corrupted..",  // 81
    u"File COMM.TXT was not found..",  // 82
    u"File MENU.TXT is corrupted.",  // 83
    u"File MODI.TXT is corrupted.",  // 84
    u"File COMM.TXT is corrupted.",  // 85
    u"Error",  // 86
    u"Message",  // 87
    u"The same table number already exists.",  // 88
    u"Guest quantity can not be less than 1 or greater 99.",  // 89
    u"Too big component number.",  // 90
    u"There can be not more than 4 digits in dish's code.",  // 91
    u"The dish with such code was not found.",  // 92
    u"There is not such registrated manager on the cash.",  // 93
    u"The dish is not allowed to use.",  // 94
    u"%s quantity %i has been overflowed. Order changes have been discarded.",  // 95
    u"All tables are already busy .",  // 96
    u"Wrong table number",  // 97
    u"The order creation error",  // 98
    u"The order was changed. It has to be saved before payment.",  // 99
    u"The sum is less than the payment amount.",  // 100
    u"QUILLARO",  // 101
    u"Waiter",  // 102
    u"Code",  // 103
    u"Name",  // 104
    u"Quant.",  // 105
    u"Price",  // 106
    u"Sum",  // 107
    u"Enter payment sum",  // 108
    u"To pay %s",  // 109
    u"Order creating",  // 110
    u"By code",  // 111
    u"By name",  // 112
    u"Code/Name",  // 113
    u"Number of guests",  // 114
    u"Order creating...",  // 115
    u"Order opening...",  // 116
    u"New",  // 117
    u"Selection of current seat",  // 118
    u"Add/close a seat",  // 119
    u"Allocation of seats",  // 120
    u"Set the selected seat for this dish?",  // 121
    u"Attention!",  // 122
    u"Seat",  // 123
    u"closed",  // 124
    u"Name",  // 125
    u"Qnt.",  // 126
    u"Seat",  // 127
    u"Modificators required",  // 128
    u"",  // 129
    u"This combodish requires components.",  // 130
    u"This dish requires components.",  // 131
    u"This dish component requires components.",  // 132
    u"",  // 133
    u"Number of seats more than 99",  // 134
    u"A seat with such label already exists",  // 135
    u"Seat adding...",  // 136
    u"Seat closing...",  // 137
    u"Error!",  // 138
    u"Add a seat %s?",  // 139
    u"Rename the label",  // 140
    u"Label with the same name already exists",  // 141
    u"Cources",  // 142
    u"The operation is not available to the waiter.",  // 143
};
constexpr int kEnglishSlot = 12;

std::atomic<int> g_languageSlot{0};

char16_t g_buffers[4][kStringBufferLength];
int g_ring = 0;

std::mutex g_deviceLanguageLock;
std::string g_deviceLanguage;  // set by SetDeviceLanguage; empty: from the environment

const char16_t* SlotText(int index, int slot) {
  if (index < 0 || index >= kStringCount || slot != kEnglishSlot) return u"";
  return kEnglish[index];
}

}  // namespace

const char16_t* GetString(int index) {
  g_ring = (g_ring + 1) & 3;
  char16_t* buffer = g_buffers[g_ring];
  const char16_t* text = SlotText(index, g_languageSlot.load());
  int n = 0;
  for (; n < kStringBufferLength - 1 && text[n] != 0; ++n) buffer[n] = text[n];
  buffer[n] = 0;
  return buffer;
}

void SetLanguageSlot(int slot) { g_languageSlot.store(slot); }

int GetLanguageSlot() { return g_languageSlot.load(); }

void SetDeviceLanguage(std::string_view code) {
  std::lock_guard<std::mutex> lock(g_deviceLanguageLock);
  g_deviceLanguage.assign(code);
}

std::string GetDeviceLanguage() {
  {
    std::lock_guard<std::mutex> lock(g_deviceLanguageLock);
    if (!g_deviceLanguage.empty()) return g_deviceLanguage;
  }
  // The locale's language: "uk_UA.UTF-8" gives "uk"; POSIX order of precedence.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) continue;
    std::string code(value);
    code = code.substr(0, code.find_first_of("_.@"));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return code;
  }
  return "en";
}
