// Socket error codes: errno and resolver results mapped to the numbered codes the system reports, and their texts.
#include "platform/os/SocketError.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace os {
namespace {

// One errno value and the socket code it reports as; several errno values can share one code
// (EACCES and EPERM both give 10013), so lookups go from errno to code only.
struct ErrnoCode {
  int err;
  int code;
};

// Searched front to back and the first match wins. Where EWOULDBLOCK and EAGAIN are the same
// value, the second entry is never reached, but both give 10035, so the result is the same.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},          {ENFILE, 10024},
    {EWOULDBLOCK, 10035},  {EAGAIN, 10035},          {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},     {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {EPIPE, 10054},           {ENOBUFS, 10055},         {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {ELOOP, 10062},           {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},       {EUSERS, 10068},          {EDQUOT, 10069},
    {ESTALE, 10070},       {EREMOTE, 10071},
};

// One code and its English text; codes from both the errno table and the resolver mapping are
// looked up here by SocketErrorMessage.
struct CodeText {
  int code;
  std::string_view text;
};

constexpr CodeText kTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references:can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name is too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory is not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unusable"},
    {10092, "Winsock DLL cannot support this application"},
    {10093, "Winsock not initialized"},
    {11001, "Host not found"},
    {11002, "Non authoritative - host not found"},
    {11003, "Non recoverable error"},
    {11004, "Valid name, no data record of requested type"},
};

}  // namespace

// A linear search of the errno table, for example ECONNREFUSED gives 10061. An errno not in the
// table, 0 included, comes back as it was, so small errno numbers stay apart from the 10000-and-up
// codes.
int SocketErrorFromErrno(int err) {
  for (const auto& e : kErrnoCodes)
    if (e.err == err) return e.code;
  return err;
}

// `savedErrno` must be the errno read straight after getaddrinfo failed, because any later call
// may overwrite errno before this mapping runs.
int SocketErrorFromResolver(int gaiError, int savedErrno) {
  switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_AGAIN: return 11002;
    case EAI_MEMORY: return 10055;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SERVICE: return 10022;
    // Only EAI_SYSTEM carries its cause in errno, so only this case uses `savedErrno`, mapped
    // through the errno table.
    case EAI_SYSTEM: return SocketErrorFromErrno(savedErrno);
    // Any other resolver result, known or not, gives 11003.
    default: return 11003;
  }
}

// Reads errno at the moment of the call, so it must come right after the failing system call,
// before anything else that can change errno.
int LastSocketError() { return SocketErrorFromErrno(errno); }

// The table text wins; only a code missing from it falls back to the system text.
std::string SocketErrorMessage(int code) {
  for (const auto& t : kTexts)
    if (t.code == code) return std::string(t.text);
  char buf[256];
  // The GNU form of strerror_r returns the text's pointer, which may be `buf` or a string of the
  // library's own, so the result is read through `text` and not through `buf`.
  const char* text = strerror_r(code, buf, sizeof buf);
  std::string out(text ? text : "");
  // Line breaks become spaces so that a message stays on one log line.
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  if (out.size() > 255) out.resize(255);
  return out;
}

std::string SocketErrorText(int code) {
  // 0 has no table entry and gets no text at all. 10061 gives ". Error=10061 Connection refused".
  if (code == 0) return ". Error=0";
  return ". Error=" + std::to_string(code) + " " + SocketErrorMessage(code);
}

}  // namespace os
