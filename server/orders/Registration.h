// Waiter registration: a handheld logs a waiter in with a numeric code (REGIS, REGISM, REGISE) and gets the waiter's
// name, the server's date and time, whether bills are exported, and the handheld settings file kept for this waiter
// or for all handhelds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Datagram.h"

// The longest code a registration keeps, and the most bytes of a settings file it sends.
inline constexpr std::size_t kRegistrationCodeLen = 6;
inline constexpr std::size_t kMaxSettingsFile = 8192;
// The most bytes of the waiter's name in the answer.
inline constexpr std::size_t kRegistrationNameBytes = 40;

// The registration answer, written into the request's datagram. The flag changes nothing; both lengths get the new
// FullLength. When the waiter cannot be checked (the POS server cannot be asked or gives no judgeable answer,
// anything that goes wrong inside) the answer is an error answer instead: "ERR:" and the reason, Seq 133, which the
// handheld shows as the cash server not answering; the reason is logged. Never the request back (which a handheld
// would take for a log-in), and never "unknown waiter" for a waiter who may well be known.
void VQ7Registrize(int32_t flag, TDatagramBuffer& dg, int32_t& length, int32_t& length2);

// Plugs registration, the menu packets, the hall answers and the waiter's messages and message sound into the
// command table, and the hall loading into the reference refresh.
void RegisterRefServiceHandlers();
