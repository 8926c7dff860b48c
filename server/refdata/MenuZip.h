// Zip archives of the menu files (one deflated entry, no folder), built in memory, and whole-file writes that a
// reader never sees half done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An archive holding one entry `entryName` with `content`, deflated. Empty with `error` set when libzip fails.
std::vector<uint8_t> ZipOneFile(std::string_view entryName, std::string_view content, std::string& error);

// Writes `bytes` to `path` through os::ReplaceFile (beside, flush, rename, flush the folder), so that a reader (or a
// second writer) sees the old file or the new one, never a mix, and a crash leaves one of them whole. False with
// `error` set (the step that failed) when the file cannot be written.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);
