// The POS simulator's in-memory restaurant, loaded from an XML data file (data/demo/restaurant.xml).
//
// The file's document element is <Restaurant>. Each child element is one reference of the POS server, named as
// the order server asks for it (the RefName of GetRefData: CategList, MenuItems, Employees, Tables, ...), holding
// one <Item> per record with the POS server's own attribute names (Ident, Code, Name, Status, ...); an Item may
// hold child elements of its own (RIChildItems and the like). Other children of <Restaurant> (parameters, station
// prices) follow the same habit: named as the POS server names them, read by the command that serves them.
// Command files that keep state of their own (orders, visits) attach it with State<T>().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <pugixml.hpp>

namespace simpos {

class SimRestaurant {
 public:
  // Replaces the contents with the file's; raises std::runtime_error naming the file and what is wrong with it.
  void Load(const std::string& path);
  void LoadText(std::string_view xml);

  // <Restaurant>, empty before a load.
  pugi::xml_node Root() const { return doc_.document_element(); }
  // The child of <Restaurant> of that name (an empty node when there is none).
  pugi::xml_node Section(std::string_view name) const;
  // The <Item> children of a section, in file order.
  std::vector<pugi::xml_node> Items(std::string_view section) const;
  // The first Item of a section whose attribute has that value (an empty node when none).
  pugi::xml_node FindItem(std::string_view section, std::string_view attribute, std::string_view value) const;

  // State a command file keeps beside the loaded data, made (default-constructed) on first use and kept until the
  // next load.
  template <class T>
  T& State() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  pugi::xml_document doc_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace simpos
