// Scripted handheld sessions: one step per line (or per command-line argument), for the demo, tests and load runs.
//
//   connect                 open a connection (done by send when none is open); prints the greeting
//   source 127.0.0.9        connect from this local address from now on
//   waiter 0042             WaiterNum of later requests
//   proto 158               ProtocolNo of later requests (decimal or 0x...)
//   seq 0                   Seq of later requests
//   pieces 10,20            send the next request in pieces of these sizes
//   send CMD [data]         send a request (data with \n \t \\ \0 \xHH escapes, one zero byte appended) and print
//                           the reply, or "closed" when the server closes instead
//   raw 1e00000000...       send bytes given in hex; reads nothing
//   recv                    read and print one datagram
//   expect TEXT             the last reply's data text must be TEXT (else the script fails)
//   expect-greeting TEXT    the greeting must be TEXT
//   expect-closed           the server must close the connection without sending more
//   save FILE               write the last reply's bytes to FILE
//   end                     send END and close
//   close                   close without END
//   sleep MS                pause
//   load N CMD [data]       N connections at once, each sending one request and reading its reply; prints counts
//   keep NAME N             keep field N (from 0, fields separated by ';') of the last reply as {NAME} for later sends
//   say TEXT                print a line of narration (with {NAME} values filled in)
// Blank lines and lines starting with # are skipped.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sim/handheld/HandheldClient.h"

namespace handheld {

// Runs the steps in order, writing what happens to out; returns false at the first failed step (after saying why).
bool RunScript(const std::vector<std::string>& steps, const TConnectOptions& options, std::ostream& out);

// Reads steps from a script file, one per line.
std::vector<std::string> ReadScriptFile(const std::string& path);

// Turns "\n", "\t", "\\", "\0" and "\xHH" into their bytes.
std::string Unescape(const std::string& text);

}  // namespace handheld
