// The server log WBX7.LOG (numbered, time-stamped lines kept below a set size), the XML dumps in TMP, and the
// time-stamp text of file names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Clock.h"

// Opens WBX7.LOG in the program folder (or `path`) for the life of the process, at its end, creating it when
// missing; a log that cannot be opened, or that another process holds, turns logging off (lines are only counted).
// Also makes "." the decimal separator of all number formatting. Opening again closes the previous file first.
void InitLog();
void InitLog(const std::string& path);
// Closes the log; later lines are only counted.
void CloseLog();
bool LogIsOpen();

// Appends one line "<n>  hh:mm:ss <Msg>" (CR LF), preceded on the first call of a run by the run header. When the
// file is above [LOG] TruncLogSize it is emptied first, after a copy to WBX7<n>.LOG when [LOG] SaveTruncLog is set.
// Never raises; a failure to copy or write is noted in the log where possible and the caller goes on.
// Registered secrets are masked in the line.
void SaveMessage(const std::string& Msg);

// A line of a kind that may come in floods (connections refused): written and numbered as SaveMessage writes, but
// it never pushes older lines out of the log. Such lines do not count towards [LOG] TruncLogSize and never make the
// log be emptied, and between two emptyings they take at most a tenth of that size, so the file stays below the size
// and a tenth. False, and nothing written or counted, when that tenth is used up: the caller keeps what it had to
// tell for a later line. True when the line is written or the log is closed.
bool SaveMessageAside(const std::string& Msg);

// The number of SaveMessage calls so far (the number of the last line).
int32_t LogLineCount();
// Back to a fresh run: the counter to 0 (the next line gets the run header again). For tests.
void ResetLogCounter();

// Writes `xml` to TMP/<name><iNumber>.xml under the program folder, replacing an existing file. XMLName is given as
// the system names it ("TMP\\CallForCreateOrder"); whatever follows the TMP folder goes through os::SafeComponent,
// so a name built from outside text never leaves TMP. Registered secrets are masked in the text. Returns false
// (and logs why) when the file cannot be written; never raises. Every dump is written by one writer thread in the
// order the dumps were made, so a later dump of a name always replaces an earlier one; the caller waits for its
// own dump unless a TDumpsAside lives on its thread. A caller also waits while the queue holds 32 MB, or as many
// dumps as the writer needs 10 seconds for at the pace of its recent dumps.
bool SaveVQ7XML(const std::string& XMLName, const std::string& xml, int32_t iNumber);
// The path SaveVQ7XML writes for these arguments.
std::string VQ7XMLPath(const std::string& XMLName, int32_t iNumber);

// While one lives on a thread, that thread's SaveVQ7XML calls leave their dumps to the writer thread and go on at
// once (reporting them as written; the writer logs a failure), so that writing them costs the caller nothing. For
// handlers that dump many exchanges (the bill exchange). The dumps are in TMP shortly after; FlushDumps waits for
// them, and the end of the process (exit, or the server's own end) writes them all (EndDumps), so none is lost.
class TDumpsAside {
 public:
  TDumpsAside();
  ~TDumpsAside();
  TDumpsAside(const TDumpsAside&) = delete;
  TDumpsAside& operator=(const TDumpsAside&) = delete;
};

// Waits until every dump made so far, on any thread, is written.
void FlushDumps();
// The end of the process for the dumps: waits until every dump made so far is written (named, no temporary file
// left), and from then on a thread that makes a dump is held there until the process has ended, so that no dump is
// made that would be lost. Called by the server's end just before the process ends, and at exit. The first call
// logs how many dumps were still queued and how long writing them took. The queue never holds more than its writer
// needs about 10 seconds for at its recent pace (see SaveVQ7XML: the sessions wait past that), so the end is short
// on any disk.
void EndDumps();
// For tests: each dump's rename waits this long first, as on a slow disk (0, the default: no delay).
void SetDumpWriteDelay(std::chrono::milliseconds delay);
// For tests: the time the writer may need for the queue (10 seconds unless set).
void SetDumpQueueTimeBound(std::chrono::milliseconds bound);

// "yyyy_mm_dd_hh_nn_ss", e.g. 2013_08_27_14_05_09.
std::string DateTimeToSTR(const os::DateTime& dt);

// Texts that must never reach the log or a dump (the POS scrambling key, the configuration password). Empty texts
// are ignored. ReadSettings registers them.
void SetLogSecrets(std::vector<std::string> secrets);
// `text` with every registered secret replaced by "***": any occurrence of a secret of 4 or more bytes, and
// occurrences of a shorter one that stand as a word of their own (not next to a letter or digit).
std::string MaskSecrets(std::string_view text);
