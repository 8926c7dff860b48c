// The POS requests WBX7 kept in its dumps, read as a strict POS server reads a request: every one must be a single
// well-formed XML document, since a POS server that refuses a request it cannot parse would fail the order with it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/soak/Soak.h"
#include "sim/poswire/XmlCheck.h"

namespace soak {

namespace {

// A POS request holds the element VQ7Query; its reply holds VQ7QueryResult instead.
bool IsPosRequest(const std::string& text) {
  const std::string tag = "<VQ7Query";
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const char next = at + tag.size() < text.size() ? text[at + tag.size()] : '\0';
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return true;
  }
  return false;
}

}  // namespace

TDumpCheck CheckRequestDumps(const std::string& folder) {
  TDumpCheck check;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // Dumps are named *.xml; a file still being written has another name.
    std::error_code ignored;
    if (!entry.is_regular_file(ignored) || entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!IsPosRequest(text)) continue;
    ++check.requests;
    std::string problem;
    if (poswire::CheckXml(text, problem)) continue;
    ++check.malformed;
    if (check.examples.size() < 5) check.examples.push_back(entry.path().filename().string() + ": " + problem);
  }
  if (error) check.error = "the dumps in " + folder + " cannot be read: " + error.message();
  return check;
}

}  // namespace soak
