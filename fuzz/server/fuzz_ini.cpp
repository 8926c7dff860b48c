// The order server's ini files, whatever they hold: the input up to its first zero byte is WBX7.ini, the rest
// Orbelin.ini. Every setting is read as at start-up, and the error comments; a value is either taken within its
// bounds or left at its default, and nothing is read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/os/IniFile.h"
#include "server/foundation/ErrorComments.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "fuzz/support/FuzzServer.h"

namespace {

std::string g_dir;

std::string Write(const char* name, std::string_view bytes) {
  const std::string path = g_dir + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzserver::UseProgramDir("fuzz_ini");
  g_dir = (std::filesystem::temp_directory_path() / ("fuzz_ini_files-" + std::to_string(::getpid()))).string() + "/";
  std::filesystem::create_directories(g_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string wbx = Write("WBX7.ini", input.substr(0, zero));
  const std::string orbelin =
      Write("Orbelin.ini", zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));

  ResetSettings();
  ReadSettings(wbx);
  ReadStartupKeys(wbx);
  if (g_VQ7SERV.iRecvTimeout < 1 || g_WBX.iSessionRecvTimeout < 1 || g_LOG.fsTruncSize < 1000) std::abort();
  ReadErros(orbelin);
  for (int32_t n : {0, 1, 17, 99, -1}) GetErrorComment(n);

  const os::IniFile ini(wbx);
  ini.ReadString("VQ7SERV", "ServAddr", "");
  ini.ReadInteger("WBX", "Port", 610);
  ini.ReadBool("LOG", "Answer", false);
  return 0;
}
