// Building the menu archives with libzip over zlib, and replacing files whole.
#include "server/refdata/MenuZip.h"

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "platform/os/FileReplace.h"

namespace {

// The text is copied into a std::string before zip_error_fini, which releases the error's data.
std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

}  // namespace

std::vector<uint8_t> ZipOneFile(std::string_view entryName, std::string_view content, std::string& error) {
  zip_error_t zerror;
  zip_error_init(&zerror);
  // An empty in-memory source; zip_close writes the finished archive into it.
  zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &zerror);
  if (!archive) {
    error = "zip: " + ZipErrorText(&zerror);
    return {};
  }
  // The archive's source must outlive zip_close, which writes the finished archive into it.
  zip_source_keep(archive);
  zip_t* za = zip_open_from_source(archive, ZIP_CREATE | ZIP_TRUNCATE, &zerror);
  if (!za) {
    error = "zip: " + ZipErrorText(&zerror);
    // The extra reference from zip_source_keep is dropped on each failure path.
    zip_source_free(archive);
    return {};
  }
  const std::string name(entryName);
  // The entry reads `content` in place without taking ownership, which holds because zip_close
  // runs before this function returns.
  zip_source_t* entry = zip_source_buffer(za, content.data(), content.size(), 0);
  const zip_int64_t index = entry ? zip_file_add(za, name.c_str(), entry, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
  if (index < 0) {
    // A source that zip_file_add did not take is still the caller's to free.
    if (entry) zip_source_free(entry);
    error = std::string("zip: ") + zip_strerror(za);
    zip_discard(za);
    zip_source_free(archive);
    return {};
  }
  // zlib's own default level: libzip's default is the best compression, four times slower for 1% smaller menus.
  zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
  if (zip_close(za) != 0) {
    error = std::string("zip: ") + zip_strerror(za);
    zip_discard(za);
    zip_source_free(archive);
    return {};
  }

  std::vector<uint8_t> bytes;
  // The archive is read back after seeking to its end for the size; a short read clears the bytes,
  // so the caller sees an error and not a partial archive.
  if (zip_source_open(archive) == 0) {
    zip_source_seek(archive, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(archive);
    zip_source_seek(archive, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (zip_source_read(archive, bytes.data(), bytes.size()) != size) bytes.clear();
    }
    zip_source_close(archive);
  }
  zip_source_free(archive);
  if (bytes.empty()) error = "zip: the finished archive could not be read back";
  return bytes;
}

// `error` always takes the result's text; only the failed step decides success.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  const os::TReplaceResult replaced = os::ReplaceFile(path, bytes);
  error = replaced.Text(path);
  return replaced.failed == os::EReplaceStep::None;
}
