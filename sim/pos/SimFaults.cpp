// Reading fault texts and counting faults down as they fire.
#include "sim/pos/SimFaults.h"

#include <charconv>
#include <stdexcept>

namespace simpos {

namespace {

struct FaultName {
  SimFault kind;
  std::string_view name;
};

constexpr FaultName kNames[] = {
    {SimFault::Refuse, "refuse"},     {SimFault::RejectHello, "reject-hello"}, {SimFault::Drop, "drop"},
    {SimFault::DropIdle, "drop-idle"}, {SimFault::CutReply, "cut-reply"},     {SimFault::Slow, "slow"},
    {SimFault::Silent, "silent"},     {SimFault::ErrorStatus, "error"},
};

int ParseNumber(std::string_view text, std::string_view what) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars skips no blanks and takes no plus sign, and trailing characters are refused, so
  // "300ms" or " 300" throws.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("fault " + std::string(what) + ": '" + std::string(text) + "' is not a number");
  }
  return value;
}

}  // namespace

SimFaultSpec SimFaultSpec::Parse(std::string_view text) {
  // The text splits at its first '>' and the rest is parsed recursively, so "a>b>c" gives a whose
  // then holds b, whose then holds c.
  const size_t next = text.find('>');
  if (next != std::string_view::npos) {
    SimFaultSpec first = Parse(text.substr(0, next));
    first.then.push_back(Parse(text.substr(next + 1)));
    return first;
  }
  std::string_view value;
  // The value is split off first, so '*' or '@' inside it stays there; the count is cut next and
  // the command last, so "slow*2@X" fails on the count "2@X".
  const size_t equals = text.find('=');
  if (equals != std::string_view::npos) {
    value = text.substr(equals + 1);
    text = text.substr(0, equals);
  }
  SimFaultSpec wanted;
  const size_t star = text.find('*');
  if (star != std::string_view::npos) {
    wanted.times = ParseNumber(text.substr(star + 1), "count");
    text = text.substr(0, star);
  }
  const size_t at = text.find('@');
  if (at != std::string_view::npos) {
    wanted.command = std::string(text.substr(at + 1));
    text = text.substr(0, at);
    if (wanted.command.empty()) throw std::invalid_argument("fault " + std::string(text) + "@ names no command");
  }
  bool known = false;
  for (const FaultName& n : kNames) {
    if (n.name == text) {
      wanted.kind = n.kind;
      known = true;
    }
  }
  if (!known) throw std::invalid_argument("unknown fault '" + std::string(text) + "'");
  if (wanted.kind == SimFault::Slow) {
    // Slow needs a value: a plain "slow" reaches ParseNumber with empty text and throws.
    wanted.delayMs = ParseNumber(value, "slow");
  } else if (wanted.kind == SimFault::ErrorStatus) {
    const size_t blank = value.find(' ');
    // For "error=17 Table is locked", errorN is 17 and errorText "Table is locked"; with no blank,
    // substr takes the whole value and the default text is used.
    wanted.errorN = ParseNumber(value.substr(0, blank), "error");
    wanted.errorText = blank == std::string_view::npos ? "Simulated POS error" : std::string(value.substr(blank + 1));
  } else if (!value.empty()) {
    throw std::invalid_argument("fault " + std::string(text) + " takes no value");
  }
  return wanted;
}

std::string SimFaultSpec::Name() const {
  for (const FaultName& n : kNames) {
    if (n.kind == kind) return std::string(n.name);
  }
  return "?";
}

void SimFaults::Add(SimFaultSpec wanted) {
  std::lock_guard<std::mutex> lock(lock_);
  specs_.push_back(std::move(wanted));
}

void SimFaults::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  specs_.clear();
}

std::optional<SimFaultSpec> SimFaults::Fire(SimFault kind, std::string_view command) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto it = specs_.begin(); it != specs_.end(); ++it) {
    // A times of -1 never counts down, so that spec fires on every match; one parsed with "*0"
    // never fires and stays in the list.
    if (it->kind != kind || it->times == 0 || (!it->command.empty() && it->command != command)) continue;
    SimFaultSpec fired = *it;
    // The spec was copied before erasing; its followers go to the end, behind specs already armed,
    // so in "cut-reply@SaveOrder*1>drop@GetOrder*1" the first SaveOrder cut arms the GetOrder
    // drop.
    if (it->times > 0 && --it->times == 0) {
      specs_.erase(it);
      specs_.insert(specs_.end(), fired.then.begin(), fired.then.end());
    }
    return fired;
  }
  return std::nullopt;
}

}  // namespace simpos
