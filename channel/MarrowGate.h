/* MarrowGate: the packet channel that carries whole messages between the order server and the card server over one
   TCP connection. One channel per process, blocking calls, no locks: callers must not overlap their calls. */
#ifndef MARROWGATE_H
#define MARROWGATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the exports. Opening may also return the socket error code of a failed socket or connect
   (10061 for a refused connection). */
enum {
    CHANEL_OK = 0,
    CHANEL_NOT_OPEN = 2000,       /* no channel is open */
    CHANEL_BAD_ADDRESS = 2001,    /* the address cannot be used */
    CHANEL_HANDSHAKE = 2002,      /* the handshake failed */
    CHANEL_NOT_RECEIVED = 2003,   /* a message was not received */
    CHANEL_TOO_LONG = 2004,       /* the message is longer than the caller's buffer */
    CHANEL_NOT_SENT = 2005,       /* a message was not sent */
    CHANEL_OPEN_FAILED = 2006     /* any other failure while opening */
};

/* Opens the channel to Addr, a counted string (Addr[0] is the length, up to 255 characters follow) holding the
   host, ":" and the port. An open channel is closed first. */
int32_t ChanelOpen(const unsigned char* Addr);

/* Sends Size bytes of Buf as one message. */
int32_t ChanelWrite(const void* Buf, uint16_t Size);

/* Waits for one whole message and copies it to Buf; *Size is the room in Buf on entry and the message's length on
   success. A message longer than *Size gives CHANEL_TOO_LONG and leaves *Size as it was. */
int32_t ChanelRead(void* Buf, int32_t* Size);

/* Closes the channel when one is open. */
void ChanelClose(void);

/* "One Marrow chanel. Ver 1.01" */
const char* AboutDll(void);

#ifdef __cplusplus
}

#include <cstddef>
#include <string_view>

namespace marrow {

// The counted form of an address text for ChanelOpen; a text beyond 255 characters is cut.
struct CountedAddress {
    unsigned char bytes[256];
    explicit CountedAddress(std::string_view text) {
        const std::size_t n = text.size() < 255 ? text.size() : 255;
        bytes[0] = static_cast<unsigned char>(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[1 + i] = static_cast<unsigned char>(text[i]);
    }
};

}  // namespace marrow
#endif

#endif
