// The step interpreter of the handheld simulator.
#include "sim/handheld/Script.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace handheld {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks are ignored and digits pair up into bytes: "0a 1B" gives the two bytes 10 and 27. A
// non-hex character or a leftover digit throws.
std::vector<char> HexBytes(const std::string& text) {
  std::vector<char> bytes;
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    const int digit = HexDigit(c);
    if (digit < 0) throw std::invalid_argument("not a hex digit: " + std::string(1, c));
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

long Number(const std::string& text) {
  std::size_t used = 0;
  // Base 0 accepts decimal, "0x" hex and leading-zero octal. stol itself throws when the text does
  // not start with a number, and the check below rejects trailing characters such as "10ms".
  const long value = std::stol(text, &used, 0);
  if (used != text.size()) throw std::invalid_argument("not a number: " + text);
  return value;
}

// Splits "word rest of line" into the word and the rest (one blank dropped).
std::pair<std::string, std::string> SplitWord(const std::string& line) {
  // "send ECHO hello" splits into "send" and "ECHO hello". A line without a blank is a word with
  // an empty rest.
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return {line, ""};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

std::vector<std::size_t> Pieces(const std::string& text) {
  std::vector<std::size_t> pieces;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) pieces.push_back(static_cast<std::size_t>(Number(item)));
  return pieces;
}

class TScriptRunner {
 public:
  TScriptRunner(const TConnectOptions& options, std::ostream& out) : m_options(options), m_out(out) {}

  bool Run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      // Blank lines and comment lines are skipped. The first step that fails or throws ends the
      // run.
      if (step.empty() || step[0] == '#') continue;
      try {
        if (!Step(step)) return false;
      } catch (const std::exception& e) {
        m_out << "error in step \"" << step << "\": " << e.what() << "\n";
        return false;
      }
    }
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    m_out << "failed: " << why << "\n";
    return false;
  }

  // Steps that need a connection open one lazily, so a script can begin with send and no connect
  // step.
  bool EnsureConnected() {
    if (m_connection.IsOpen()) return true;
    if (!m_connection.Connect(m_options)) return Fail(m_connection.LastError());
    m_out << "greeting " << m_connection.Greeting() << "\n";
    return true;
  }

  TRequest MakeRequest(const std::string& rest) const {
    // Substitution runs on the whole text before the split, and only the data is unescaped. The
    // copy of m_template carries the waiter, protocol and sequence set by earlier steps.
    auto [command, data] = SplitWord(Substitute(rest));
    TRequest request = m_template;
    request.command = command;
    request.data = Unescape(data);
    return request;
  }

  // Replaces every {NAME} kept by an earlier "keep" step by its value; other braces stay as they are.
  std::string Substitute(const std::string& text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // With id kept as 42, "GET {id}" becomes "GET 42". An unknown "{other}", or a '{' with no
      // '}' after it, is copied as written.
      const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
      if (close != std::string::npos) {
        const auto found = m_kept.find(text.substr(i + 1, close - i - 1));
        if (found != m_kept.end()) {
          out += found->second;
          i = close;
          continue;
        }
      }
      out += text[i];
    }
    return out;
  }

  // keep NAME N: field N (from 0) of the last reply's text, fields separated by ';'.
  bool Keep(const std::string& rest) {
    auto [name, index] = SplitWord(rest);
    if (!m_last) return Fail("no reply to keep a field of");
    const std::string text = m_last->DataText();
    std::size_t start = 0;
    // Field N starts after the N-th ';': for "7;Ann;0" and N 1 it gives "Ann". The last field runs
    // to the end of the text.
    for (long field = Number(index); field > 0; --field) {
      start = text.find(';', start);
      if (start == std::string::npos) return Fail("the reply has no field " + index + ": \"" + text + "\"");
      ++start;
    }
    const std::size_t end = text.find(';', start);
    m_kept[name] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    m_out << name << " = " << m_kept[name] << "\n";
    return true;
  }

  bool SendAndRead(const TRequest& request) {
    if (!EnsureConnected()) return false;
    const std::vector<char> bytes = BuildRequest(request);
    // The pieces set by a "pieces" step apply to this one request only and are then cleared.
    const bool sent = m_pieces.empty() ? m_connection.SendRaw(bytes) : m_connection.SendInPieces(bytes, m_pieces);
    m_pieces.clear();
    if (!sent) return Fail(m_connection.LastError());
    return ReadReply();
  }

  bool ReadReply() {
    auto reply = m_connection.Receive();
    // A missing reply is logged but does not fail the step, so a script can go on to check the
    // closure. m_last is cleared so that a later expect sees "(no reply)".
    if (!reply) {
      m_out << "closed (" << m_connection.LastError() << ")\n";
      m_connection.Close();
      m_last.reset();
      return true;
    }
    m_out << reply->Describe() << "\n";
    m_last = std::move(reply);
    return true;
  }

  bool Load(const std::string& rest) {
    auto [count, request] = SplitWord(rest);
    const long n = Number(count);
    const TRequest req = MakeRequest(request);
    // Each thread makes its own connection and leaves the script's own connection untouched. The
    // threads share only req, m_options and the atomic counters.
    std::atomic<int> answered{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (long i = 0; i < n; ++i) {
      threads.emplace_back([&] {
        THandheldConnection c;
        // A connection counts as answered when any reply arrives, whatever the reply says.
        if (c.Connect(m_options) && c.Request(req)) {
          ++answered;
          c.End();
        } else {
          ++failed;
        }
      });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_out << "load " << n << " connections: " << answered << " answered, " << failed << " failed in " << seconds
          << " s\n";
    // The step fails if even one connection failed.
    return failed == 0;
  }

  bool Step(const std::string& line) {
    const auto [word, rest] = SplitWord(line);
    if (word == "connect") {
      // Closing first makes connect open a new connection every time, even when one is already
      // open.
      m_connection.Close();
      return EnsureConnected();
    }
    if (word == "source") {
      m_options.sourceAddress = rest;
      return true;
    }
    if (word == "waiter") {
      m_template.waiter = rest;
      return true;
    }
    if (word == "proto") {
      m_template.protocolNo = static_cast<std::uint16_t>(Number(rest));
      return true;
    }
    if (word == "seq") {
      m_template.seq = static_cast<std::uint8_t>(Number(rest));
      return true;
    }
    if (word == "pieces") {
      m_pieces = Pieces(rest);
      return true;
    }
    if (word == "send") return SendAndRead(MakeRequest(rest));
    if (word == "raw") {
      if (!EnsureConnected()) return false;
      // Raw bytes are sent without reading a reply; a later "recv" step reads it.
      return m_connection.SendRaw(HexBytes(rest)) || Fail(m_connection.LastError());
    }
    if (word == "recv") return EnsureConnected() && ReadReply();
    if (word == "expect") {
      const std::string text = m_last ? m_last->DataText() : std::string("(no reply)");
      // The expected text is unescaped before the comparison, but the failure message shows it as
      // written.
      return text == Unescape(rest) || Fail("expected \"" + rest + "\", got \"" + text + "\"");
    }
    if (word == "expect-greeting") {
      // The greeting is compared exactly as received, with no unescaping.
      return m_connection.Greeting() == rest || Fail("greeting \"" + m_connection.Greeting() + "\"");
    }
    if (word == "expect-closed") {
      if (!m_connection.WaitClosed()) return Fail(m_connection.LastError());
      m_out << "closed\n";
      return true;
    }
    if (word == "save") {
      if (!m_last) return Fail("no reply to save");
      std::ofstream file(rest, std::ios::binary);
      // Writes the whole reply, header included.
      file.write(m_last->bytes.data(), static_cast<std::streamsize>(m_last->bytes.size()));
      return file.good() || Fail("cannot write " + rest);
    }
    if (word == "end") {
      m_connection.End();
      m_out << "end\n";
      return true;
    }
    if (word == "close") {
      m_connection.Close();
      return true;
    }
    if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(Number(rest)));
      return true;
    }
    if (word == "load") return Load(rest);
    if (word == "keep") return Keep(rest);
    if (word == "say") {
      m_out << "-- " << Substitute(rest) << "\n";
      return true;
    }
    return Fail("unknown step \"" + word + "\"");
  }

  TConnectOptions m_options;
  std::ostream& m_out;
  THandheldConnection m_connection;
  TRequest m_template;
  std::vector<std::size_t> m_pieces;
  std::optional<TReply> m_last;
  std::map<std::string, std::string> m_kept;
};

}  // namespace

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end of the text is kept as it stands.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case 'x':
        // Two hex digits must follow: "\x0a" gives the byte 10, while "\xg1" keeps "\x" and goes
        // on from the 'g'.
        if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
          out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      // Any other escaped character stands for itself, so "\\" gives one backslash.
      default: out += c; break;
    }
  }
  return out;
}

std::vector<std::string> ReadScriptFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read script " + path);
  std::vector<std::string> steps;
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of CRLF files. Blank and '#' lines are kept here and skipped later
    // by Run.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    steps.push_back(line);
  }
  return steps;
}

bool RunScript(const std::vector<std::string>& steps, const TConnectOptions& options, std::ostream& out) {
  // Each call gets a fresh runner, so no connection, template, pieces or kept values carry over
  // from an earlier run.
  return TScriptRunner(options, out).Run(steps);
}

}  // namespace handheld
