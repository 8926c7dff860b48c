// The simulator's reply document and its table of command handlers.
#include "sim/pos/SimCommands.h"

#include <sstream>

namespace simpos {

SimReply::SimReply() { doc_.append_child("VQ7QueryResult").append_attribute("Status") = "Ok"; }

void SimReply::Fail(int32_t errorN, std::string_view errorText) {
  pugi::xml_node root = Root();
  while (root.first_child()) root.remove_child(root.first_child());
  while (root.first_attribute()) root.remove_attribute(root.first_attribute());
  root.append_attribute("Status") = "Error";
  root.append_attribute("ErrorText") = std::string(errorText).c_str();
  root.append_attribute("VQ7ErrorN") = errorN;
  failed_ = true;
  raw_ = false;
  rawText_.clear();
}

void SimReply::SetRawText(std::string text) {
  raw_ = true;
  rawText_ = std::move(text);
}

std::string SimReply::Text() const {
  if (raw_) return rawText_;
  std::ostringstream out;
  out << R"(<?xml version="1.0" encoding="utf-8"?>)";
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

SimCommandTable& SimCommandTable::Builtin() {
  static SimCommandTable table;
  return table;
}

void SimCommandTable::Add(std::string name, SimHandler handler) {
  std::lock_guard<std::mutex> lock(lock_);
  handlers_[std::move(name)] = std::move(handler);
}

SimHandler SimCommandTable::Find(std::string_view name) const {
  std::lock_guard<std::mutex> lock(lock_);
  const auto it = handlers_.find(name);
  return it != handlers_.end() ? it->second : SimHandler();
}

}  // namespace simpos
