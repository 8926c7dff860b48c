// Test helpers of the reference data: a program folder of its own with XMLs and the log, and a POS server of
// canned replies that answers the loader's requests by reference name.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/RefreshThread.h"
#include "server/refdata/VQ7info.h"

namespace reftest {

// The key a canned reply answers: the RefName of GetRefData ("AllMenuItems" for the menu with every status), the
// ParamName of GetParamValue, else the CMD.
inline std::string RequestKey(const std::string& request) {
  // Looks for the name with a leading space and an opening quote, so a longer name ending in the
  // same letters, such as ParamName for Name, is not taken. An absent attribute gives an empty
  // string. For the ModiGroups request, attr("RefName") gives "ModiGroups".
  auto attr = [&](const std::string& name) -> std::string {
    const std::string marker = " " + name + "=\"";
    const std::size_t at = request.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = at + marker.size();
    return request.substr(start, request.find('"', start) - start);
  };
  const std::string cmd = attr("CMD");
  // The menu is asked twice: the dishes on sale (OnlyActive) and all dishes with their status.
  if (cmd == "GetRefData" && attr("RefName") == "MenuItems" && attr("OnlyActive").empty()) return "AllMenuItems";
  // The key "GuestTypes" therefore answers a GetRefData request whose RefName is GuestTypes.
  if (cmd == "GetRefData") return attr("RefName");
  if (cmd == "GetParamValue") return attr("ParamName");
  return cmd;
}

// Wraps items into a reference reply: <VQ7QueryResult Status="Ok"><VQ7Reference><Items>...</Items>...
inline std::string RefReply(const std::string& items, const std::string& rootAttrs = "") {
  // rootAttrs is pasted right after Status="Ok", so it must start with a space, as in R"(
  // ServerVersion="7.4")".
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok")" + rootAttrs +
         "><VQ7Reference><Items>" + items + "</Items></VQ7Reference></VQ7QueryResult>";
}

// A parameter reply carries its value in the Value attribute of the root.
inline std::string ParamReply(const std::string& value) {
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok" Value=")" + value + R"("/>)";
}

// The number goes to VQ7ErrorN and the text to ErrorText, which is what the tests then look for in
// the log.
inline std::string ErrorReply(int number, const std::string& text) {
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Error" VQ7ErrorN=")" +
         std::to_string(number) + R"(" ErrorText=")" + text + R"("/>)";
}

// A POS server of canned replies. Unknown requests fail like an unreachable server.
class CannedPos {
 public:
  // A later Set for the same key replaces the reply.
  void Set(const std::string& key, const std::string& reply) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_replies[key] = reply;
  }
  // The key keeps failing until Heal, even when a reply is set.
  void Fail(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failing.insert(key);
  }
  void Heal(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failing.erase(key);
  }
  // While down, every request fails whatever replies are set.
  void FailAll(bool down) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_down = down;
  }
  // A copy of the keys asked, in order, taken under the lock.
  std::vector<std::string> Keys() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_keys;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
  }
  // How many times the key was asked, failed requests included.
  int Count(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const auto& k : m_keys) n += k == key;
    return n;
  }
  // Only the history is cleared; replies and failures stay.
  void ClearLog() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_keys.clear();
    m_requests.clear();
  }

  bool Call(const std::string& request, const std::string& replyFile, std::string& error) {
    const std::string key = RequestKey(request);
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // The request is recorded before the outcome is known, so failed requests show in Keys as
      // well.
      m_keys.push_back(key);
      m_requests.push_back(request);
      const auto found = m_replies.find(key);
      if (m_down || m_failing.count(key) || found == m_replies.end()) {
        error = "connect 127.0.0.1. Error=10061 Connection refused";
        return false;
      }
      // The reply is copied under the lock and written to the file after the lock is released.
      reply = found->second;
    }
    // An empty reply writes an empty file and still counts as success.
    std::ofstream(replyFile, std::ios::binary) << reply;
    return true;
  }

  PosCallFunc Func() {
    // The callable keeps a pointer to this server, so it must be unset before the server goes
    // away, as TearDown does.
    return [this](const std::string& request, const std::string& file, std::string& error) {
      return Call(request, file, error);
    };
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex m_lock;
  std::map<std::string, std::string> m_replies;
  std::set<std::string> m_failing;
  bool m_down = false;
  std::vector<std::string> m_keys;
  std::vector<std::string> m_requests;
};

// A small restaurant in canned replies: two categories, four dishes (one combo), two modifier groups (one
// common), two schemes, two courses, a guest type, an order type, a void reason and two waiters.
inline void LoadSmallRestaurant(CannedPos& pos) {
  pos.Set("CategList", RefReply(R"(<Item Ident="10" Code="1" Name="Drinks" MainParentIdent="0"/>)"
                                R"(<Item Ident="20" Code="2" Name="Food" MainParentIdent="0"/>)"));
  // The dishes on sale. The same text opens the all-statuses reply, which then adds one inactive
  // dish.
  const std::string onSale =
      R"(<Item Ident="101" Code="11" Name="Tea" MainParentIdent="10" ModiScheme="500" Status="3"/>)"
      R"(<Item Ident="102" Code="12" Name="Coffee" MainParentIdent="10" Status="3"/>)"
      R"(<Item Ident="201" Code="21" Name="Soup" MainParentIdent="20" ModiScheme="501" Status="3"/>)"
      R"(<Item Ident="202" Code="22" Name="Lunch" MainParentIdent="20" SaleObjectType="2" ModiScheme="502" Status="3"/>)";
  pos.Set("MenuItems", RefReply(onSale));
  pos.Set("AllMenuItems", RefReply(onSale + R"(<Item Ident="999" Code="99" Name="Old pie" MainParentIdent="20" Status="2"/>)"));
  // The combo switch answers "1" and classification "0", so no classification groups are asked.
  pos.Set("KDSVDUComboComponents", ParamReply("1"));
  pos.Set("KDSClassiffication", ParamReply("0"));
  pos.Set("ModiGroups",
          RefReply(R"(<Item Ident="300" Name="Sugar"><RIChildItems>)"
                   R"(<TModifier Ident="301" Name="One spoon" Code="1"/><TModifier Ident="302" Name="Two spoons" Code="2"/>)"
                   R"(</RIChildItems></Item>)"
                   R"(<Item Ident="400" Name="Comments" CommonModifier="1"><RIChildItems>)"
                   R"(<TModifier Ident="401" Name="To go" Code="5"/></RIChildItems></Item>)"
                   R"(<Item Ident="600" Name="Lunch parts"><RIChildItems>)"
                   R"(<TModifier Ident="601" Name="Soup" Dish="201"/></RIChildItems></Item>)"));
  // Scheme details arrive as Item children, each with Flags 3.
  pos.Set("ModiSchemes",
          RefReply(R"(<Item Ident="500" Status="3" Code="S1"><RIChildItems>)"
                   R"(<Item ModiGroup="300" Flags="3" UpLimit="2" DownLimit="0" DefaultModifier="301"/>)"
                   R"(</RIChildItems></Item>)"
                   R"(<Item Ident="501" Status="3" Code="S2"><RIChildItems>)"
                   R"(<Item ModiGroup="300" Flags="3" UpLimit="1" DownLimit="1"/></RIChildItems></Item>)"
                   R"(<Item Ident="502" Status="3" Code="C"><RIChildItems>)"
                   R"(<Item ModiGroup="600" Flags="3" UpLimit="1" DownLimit="1"/></RIChildItems></Item>)"));
  pos.Set("GuestTypes", RefReply(R"(<Item Ident="1" Name="Adult"/>)"));
  pos.Set("UnchangeableOrderTypes", RefReply(R"(<Item Ident="7" Name="Delivery" Code="D"/>)"));
  pos.Set("Kurses", RefReply(R"(<Item Ident="1" Manually="1" Name="Starter" Code="1" SortNum="1"/>)"
                             R"(<Item Ident="2" Manually="1" Name="Main" Code="2" SortNum="2" Draft="1"/>)"));
  pos.Set("OrderVoids", RefReply(R"(<Item ImplOnDishVoid="1" Name="Spilt" Code="3"/>)"));
  // Two waiters, and a server version that the staff read logs.
  pos.Set("Employees", RefReply(R"(<Item Ident="1" Status="3" Code="123" Name="Smith"/>)"
                                R"(<Item Ident="2" Status="3" Code="456" Name="Jones"/>)",
                                R"( ServerVersion="7.4")"));
}

// A program folder of its own (with XMLs and the log) and the POS server of canned replies in place of the
// transport; the settings and the shared lists start afresh.
class RefDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder named after the test and the process id.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests are named Test/N
    m_dir = std::filesystem::temp_directory_path() / ("refdata_" + std::to_string(::getpid()) + "_" + name);
    // Anything left from an earlier run under the same name is removed first.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "XMLs");
    // The program folder is set first, before the settings, the log and the shared lists start
    // afresh.
    os::SetProgramDir(m_dir.string());
    ResetSettings();
    InitLog((m_dir / "WBX7.LOG").string());
    ResetSharedRefData();
    // Loader requests go to the canned server from here on.
    SetRefPosCall(m_pos.Func());
  }
  void TearDown() override {
    // The transport and the plans hook are unset before the shared lists are reset, then the real
    // clock comes back.
    SetRefPosCall(nullptr);
    SetReadPlansHook(nullptr);
    ResetSharedRefData();
    CloseLog();
    os::UseSystemClock();
    os::SetProgramDir("");
    std::filesystem::remove_all(m_dir);
  }

  std::string LogText() const {
    std::ifstream in(m_dir / "WBX7.LOG", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Matches may overlap, since each search restarts one character after the last match.
  int LogCount(const std::string& text) const {
    const std::string log = LogText();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // Path of a reply file in the test's XMLs folder.
  std::string Xmls(const std::string& name) const { return (m_dir / "XMLs" / name).string(); }
  std::string FileText(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path m_dir;
  CannedPos m_pos;
};

}  // namespace reftest
