// Loading the simulator's restaurant and finding records in it.
#include "sim/pos/SimRestaurant.h"

#include <stdexcept>

namespace simpos {

namespace {

// The message carries pugixml's error description and the byte offset at which parsing failed.
std::string Describe(const pugi::xml_parse_result& result) {
  return std::string(result.description()) + " at byte " + std::to_string(result.offset);
}

}  // namespace

// The file is parsed into a local document first, so a failed load throws and leaves the loaded
// contents and states as they were. On success the document is copied in and every State<T>()
// object is dropped, so the next use makes a fresh default one.
void SimRestaurant::Load(const std::string& path) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_file(path.c_str());
  if (!result) throw std::runtime_error("restaurant file " + path + ": " + Describe(result));
  if (std::string_view(doc.document_element().name()) != "Restaurant") {
    throw std::runtime_error("restaurant file " + path + ": the document element is not Restaurant");
  }
  doc_.reset(doc);
  states_.clear();
}

// The checks and replacement are the same as in Load, but for XML held in memory, and the messages
// name no file.
void SimRestaurant::LoadText(std::string_view xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
  if (!result) throw std::runtime_error("restaurant text: " + Describe(result));
  if (std::string_view(doc.document_element().name()) != "Restaurant") {
    throw std::runtime_error("restaurant text: the document element is not Restaurant");
  }
  doc_.reset(doc);
  states_.clear();
}

// Only element children count; before any load Root is empty and an empty node is returned.
pugi::xml_node SimRestaurant::Section(std::string_view name) const {
  for (pugi::xml_node child : Root().children()) {
    if (child.type() == pugi::node_element && name == child.name()) return child;
  }
  return {};
}

std::vector<pugi::xml_node> SimRestaurant::Items(std::string_view section) const {
  std::vector<pugi::xml_node> items;
  for (pugi::xml_node item : Section(section).children("Item")) items.push_back(item);
  return items;
}

// The attribute value must match exactly; items without the attribute are skipped.
pugi::xml_node SimRestaurant::FindItem(std::string_view section, std::string_view attribute,
                                       std::string_view value) const {
  for (pugi::xml_node item : Section(section).children("Item")) {
    const pugi::xml_attribute a = item.attribute(std::string(attribute).c_str());
    if (a && value == a.value()) return item;
  }
  return {};
}

}  // namespace simpos
