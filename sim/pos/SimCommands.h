// The POS simulator's table of command handlers: one handler per VQ7CMD CMD name, each registered from the file
// of its area (sim/pos/Cmd<Area>.cpp), so adding a command never edits a central switch.
//
// Adding a command, in a file of its own:
//
//   #include "sim/pos/SimCommands.h"
//
//   SIMPOS_COMMAND(GetWaiterList) {
//     // ctx.cmd is the request's VQ7CMD element; ctx.restaurant the data (locked for the call);
//     // ctx.reply.Root() is the reply's VQ7QueryResult element, Status "Ok" unless the handler calls Fail().
//     pugi::xml_node waiters = ctx.reply.Root().append_child("Waiters");
//     for (pugi::xml_node e : ctx.restaurant.Items("Employees")) ...
//     if (somethingWrong) ctx.reply.Fail(17, "Table is locked");
//   }
//
// A test can also give one simulator a handler of its own: PosSimulator::SetHandler("Name", lambda).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "sim/pos/SimRestaurant.h"

namespace simpos {

class PosSimulator;

// Error numbers of the simulator's own error replies.
inline constexpr int32_t SimErrorUnknownCommand = 1;
inline constexpr int32_t SimErrorBadRequest = 2;
inline constexpr int32_t SimErrorHandlerFailed = 3;

// The reply to one request: a VQ7QueryResult document with Status "Ok" to start with.
class SimReply {
 public:
  SimReply();
  SimReply(const SimReply&) = delete;
  SimReply& operator=(const SimReply&) = delete;

  // The VQ7QueryResult element, for the handler's attributes and children.
  pugi::xml_node Root() { return doc_.document_element(); }
  // An error status: Status "Error", ErrorText and VQ7ErrorN; the children added so far are removed.
  void Fail(int32_t errorN, std::string_view errorText);
  bool Failed() const { return failed_; }
  // Sends exactly this text instead of the document (odd or huge replies for tests).
  void SetRawText(std::string text);

  // The reply text: the XML declaration and the document, without line breaks.
  std::string Text() const;

 private:
  pugi::xml_document doc_;
  bool failed_ = false;
  bool raw_ = false;
  std::string rawText_;
};

struct SimCommandContext {
  pugi::xml_node cmd;       // the request's VQ7CMD element
  std::string_view command;  // its CMD attribute
  SimRestaurant& restaurant;
  SimReply& reply;
  PosSimulator& sim;
};

using SimHandler = std::function<void(SimCommandContext&)>;
// Whether a variant of a command takes this request (its VQ7CMD element).
using SimVariantTest = std::function<bool(const pugi::xml_node& cmd)>;

class SimCommandTable {
 public:
  // The commands registered by the command files.
  static SimCommandTable& Builtin();

  // Adds a handler, replacing one of the same name.
  void Add(std::string name, SimHandler handler);
  // Adds one form of a command that several command files serve (GetRefData by its RefName, GetOrderMenu by what
  // it names): the first variant, in the order they were added, whose test takes the request serves it; a request
  // that none takes goes to the handler given with Add, or is an unknown command when there is none.
  void AddVariant(std::string name, SimVariantTest test, SimHandler handler);
  // The handler of that name (choosing among its variants), or an empty function.
  SimHandler Find(std::string_view name) const;
  // The handler given with Add, without the variants (a variant that only checks a request and then serves it as
  // the plain command does).
  SimHandler FindPlain(std::string_view name) const;

 private:
  struct Variant {
    SimVariantTest test;
    SimHandler handler;
  };
  struct Entry {
    SimHandler plain;
    std::vector<Variant> variants;
  };
  mutable std::mutex lock_;
  std::map<std::string, Entry, std::less<>> handlers_;
};

// A variant test: the request's VQ7CMD has this attribute with this value.
inline SimVariantTest SimAttributeIs(const char* attribute, std::string value) {
  return [attribute, value = std::move(value)](const pugi::xml_node& cmd) {
    return value == cmd.attribute(attribute).value();
  };
}

struct SimCommandRegistrar {
  SimCommandRegistrar(const char* name, SimHandler handler) {
    SimCommandTable::Builtin().Add(name, std::move(handler));
  }
  SimCommandRegistrar(const char* name, SimVariantTest test, SimHandler handler) {
    SimCommandTable::Builtin().AddVariant(name, std::move(test), std::move(handler));
  }
};

}  // namespace simpos

// Defines and registers the handler of command Name; the body sees `ctx` (a SimCommandContext&).
#define SIMPOS_COMMAND(Name)                                                                          \
  static void SimCommand_##Name(::simpos::SimCommandContext& ctx);                                    \
  static const ::simpos::SimCommandRegistrar simCommandRegistrar_##Name(#Name, &SimCommand_##Name); \
  static void SimCommand_##Name(::simpos::SimCommandContext& ctx)

// Defines and registers one variant of command Name (Tag names it within the file); Test is a SimVariantTest.
//
//   SIMPOS_COMMAND_VARIANT(GetRefData, Visits, SimAttributeIs("RefName", "Visits")) { ... }
#define SIMPOS_COMMAND_VARIANT(Name, Tag, Test)                                                               \
  static void SimCommand_##Name##_##Tag(::simpos::SimCommandContext& ctx);                                    \
  static const ::simpos::SimCommandRegistrar simCommandRegistrar_##Name##_##Tag(#Name, Test,                  \
                                                                              &SimCommand_##Name##_##Tag); \
  static void SimCommand_##Name##_##Tag(::simpos::SimCommandContext& ctx)
