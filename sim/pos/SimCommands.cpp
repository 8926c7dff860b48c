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
  // Raw text is dropped so that a Fail after SetRawText sends the error document, not the raw
  // text.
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
  // The declaration is written by hand and pugi's own is suppressed; format_raw keeps the document
  // on one line without indentation.
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

SimCommandTable& SimCommandTable::Builtin() {
  // The function-local static is built on first use, so the registrars running during other files'
  // static initialization find it constructed.
  static SimCommandTable table;
  return table;
}

void SimCommandTable::Add(std::string name, SimHandler handler) {
  std::lock_guard<std::mutex> lock(lock_);
  // operator[] creates the entry when absent and keeps any variants already added under the name;
  // only the plain handler is replaced.
  handlers_[std::move(name)].plain = std::move(handler);
}

void SimCommandTable::AddVariant(std::string name, SimVariantTest test, SimHandler handler) {
  std::lock_guard<std::mutex> lock(lock_);
  handlers_[std::move(name)].variants.push_back({std::move(test), std::move(handler)});
}

SimHandler SimCommandTable::Find(std::string_view name) const {
  std::lock_guard<std::mutex> lock(lock_);
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return SimHandler();
  const Entry& entry = it->second;
  if (entry.variants.empty()) return entry.plain;
  // The lambda holds copies of the variants and the plain handler, so it runs without the lock and
  // later Add calls do not change it.
  return [variants = entry.variants, plain = entry.plain](SimCommandContext& ctx) {
    for (const Variant& variant : variants) {
      if (variant.test(ctx.cmd)) return variant.handler(ctx);
    }
    if (plain) return plain(ctx);
    ctx.reply.Fail(SimErrorUnknownCommand, "Unknown command: " + std::string(ctx.command));
  };
}

SimHandler SimCommandTable::FindPlain(std::string_view name) const {
  std::lock_guard<std::mutex> lock(lock_);
  const auto it = handlers_.find(name);
  // Variants are ignored here: a name registered only through AddVariant yields an empty function.
  return it != handlers_.end() ? it->second.plain : SimHandler();
}

}  // namespace simpos
