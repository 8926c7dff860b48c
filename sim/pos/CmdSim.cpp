// The simulator's own commands, for transport tests and benchmarks: replies of a chosen size.
#include <algorithm>
#include <string>

#include "sim/pos/SimCommands.h"

namespace {

constexpr long long kLargestFill = 256LL << 20;

// Text that packs like a real reply: short records with running numbers.
void AppendRecords(std::string& out, size_t size) {
  for (long long n = 1; out.size() < size; ++n) {
    out += "Dish " + std::to_string(n) + " price " + std::to_string(n * 37 % 10000) + "; ";
  }
  out.resize(size);
}

// Letters and digits from a fixed generator: packing gains next to nothing.
void AppendNoise(std::string& out, size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  uint32_t seed = 12345;
  for (size_t i = out.size(); i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    out += kAlphabet[(seed >> 16) & 63];
  }
}

}  // namespace

// SimFill Size="N" [Pattern="records"|"noise"]: a reply of exactly N bytes (at least its envelope).
SIMPOS_COMMAND(SimFill) {
  const long long wanted = std::clamp(ctx.cmd.attribute("Size").as_llong(0), 0LL, kLargestFill);
  const std::string pattern = ctx.cmd.attribute("Pattern").as_string("records");
  const std::string head = R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Fill>)";
  const std::string tail = "</Fill></VQ7QueryResult>";
  const size_t fill = static_cast<size_t>(std::max(0LL, wanted - static_cast<long long>(head.size() + tail.size())));
  std::string text;
  text.reserve(head.size() + fill + tail.size());
  text = head;
  std::string content;
  content.reserve(fill);
  if (pattern == "noise") {
    AppendNoise(content, fill);
  } else {
    AppendRecords(content, fill);
  }
  text += content;
  text += tail;
  ctx.reply.SetRawText(std::move(text));
}
