// Answer datagrams as a faulty order server might send them, for the client tests' scripted servers: any status
// byte, and a FullLength that may promise more than the bytes that follow.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/Datagram.h"

namespace clienttest {

// The header and `data` as they stand; FullLength is the whole size unless `fullLength` says otherwise.
inline std::vector<char> AnswerBytes(std::string_view command, std::string_view data,
                                     std::uint8_t seq = DATAGRAM_SEQ_REPLY, std::int32_t fullLength = 0) {
  std::vector<char> bytes(DATAGRAM_HEADER_SIZE + data.size(), 0);
  TDatagramHeader header{};
  header.FullLength = fullLength ? fullLength : static_cast<std::int32_t>(bytes.size());
  header.Seq = seq;
  header.ProtocolNo = DATA_PROTOCOL_NO;
  SetDatagramCommand(header, command);
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!data.empty()) std::memcpy(bytes.data() + DATAGRAM_HEADER_SIZE, data.data(), data.size());
  return bytes;
}

}  // namespace clienttest
