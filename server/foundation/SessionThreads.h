// The threads that run handheld sessions and refusals. Each job runs on one thread from its start to its end, as a
// thread of its own would, but the thread is not made for it: a thread that has finished a job waits for the next,
// so a connection costs no thread creation and the listener hands it over at once. Once the jobs running have stayed
// at a quarter of their peak or fewer (none, after a burst) for a whole quiet spell, and at least every half minute
// under a steady load, the memory the jobs freed is handed back to the system (ReleaseFreedMemory), so that the
// process's memory follows the handhelds' recent peak, not the highest of its life. A thread that waited a while
// without a job ends.
#pragma once

#include <chrono>

// A session or refusal: owns the socket and closes it before it returns.
using TSocketJob = void (*)(int socket);

// Runs job(socket) on a waiting thread, or on a new one when none waits: a job never waits for another to end.
void RunOnSessionThread(TSocketJob job, int socket);

// Threads made so far, and threads waiting for a job now.
int SessionThreadsMade();
int SessionThreadsWaiting();

// How long the jobs must stay few before their memory is released; 2 seconds unless a test sets another.
void SetQuietBeforeMemoryRelease(std::chrono::milliseconds quiet);
