// The numbered socket error codes the system reports (10061 and the like) and their English texts, mapped from
// errno and from the resolver's errors.
#pragma once

#include <string>

namespace os {

// The socket error code for an errno value (ECONNREFUSED gives 10061). An errno with no socket code of its own is
// returned unchanged; 0 gives 0.
int SocketErrorFromErrno(int err);
// The socket error code for a getaddrinfo() result (EAI_NONAME gives 11001); EAI_SYSTEM takes `savedErrno`.
int SocketErrorFromResolver(int gaiError, int savedErrno);
// The socket error code of the calling thread's errno.
int LastSocketError();

// The English text of a code ("Connection refused" for 10061). A code outside the table takes the system's text for
// it, at most 255 characters and without line breaks.
std::string SocketErrorMessage(int code);
// The suffix the system puts after a failing step's name: ". Error=" + code + " " + text; for 0 just ". Error=0".
// So "connect " + host + SocketErrorText(10061) reads "connect 10.0.0.5. Error=10061 Connection refused".
std::string SocketErrorText(int code);

}  // namespace os
