// The link monitor: a thread that tests every period whether the order server (or another configured address)
// answers, and keeps a link state that the screens show and that the registration and the synchronisation check
// before they start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/core/LinkProbe.h"

struct TLinkMonitorConfig {
  std::string target;   // the echo target, at most 19 characters
  int periodMs = 1000;  // 0 switches the monitor off: the server then always counts as reachable
  int tries = 3;        // echo requests per test; 0 makes every test fail
};

// Reads the PING element of \Telvra\frqsettings7.xml (IP, WaitTime in tenths of a second, TryNumber) over the
// defaults: `serverAddress`, 1,000 ms, 3 tries. An empty IP leaves the server's address; a WaitTime that cannot be
// kept in milliseconds, or a negative one, leaves 1,000 ms.
TLinkMonitorConfig ReadLinkMonitorConfig(const std::string& serverAddress);

// Sets the link state to 1 and starts the monitor thread with the configuration read for `serverAddress` (nothing
// runs when the period is 0). Says in the log which echo test it uses.
void StartLinkMonitor(const std::string& serverAddress);
void StartLinkMonitor(const TLinkMonitorConfig& config);
// Stops and joins the monitor thread.
void StopLinkMonitor();

// 1 when the period is 0; otherwise the link state.
int IsServerReachable();
// Stores the link state (1 the server answers, 0 it does not); returns the previous one.
int SetLinkState(int state);

// One echo test of `target`, or of the server's address (SERV IP) when the probe is one only the server answers:
// 0 when it answered, or, while a request's connection exists, when the link state is up (nothing is sent then);
// -1 for a target that is no IPv4 address and no resolvable name; -2 when the probe cannot be opened; 1 when no try
// got an answer ("ping error" in the log). A stop of the monitor ends the tries.
int PingServer(const std::string& target);

// The probe the monitor uses, made for the server's port; tests put a fake in. Null goes back to the best probe
// the system allows (MakeBestLinkProbe).
using LinkProbeFactory = std::function<std::unique_ptr<ILinkProbe>(std::uint16_t port)>;
void SetLinkProbeFactory(LinkProbeFactory factory);
