// How the order server's process keeps the memory it frees, and when it hands it back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Keeps freed memory in the process for the next request instead of handing it back to the system at once. Every
// handheld request allocates and frees blocks of tens to hundreds of kilobytes (POS replies, their XML documents,
// buffers); the C library's defaults give such memory back at each free and take it again at the next request,
// page by page, which costs more than the request's own work. Called once at start, before any thread runs.
void KeepFreedMemoryForReuse();

// Hands back to the system what freed memory the process keeps: first each pool of idle memory registered below lets
// go of its own, then every heap of the C library is trimmed. It walks every heap, so it runs once the server has
// gone quiet after a burst (see SessionThreads.h), never per request; so the memory of a peak of handhelds does not
// stay with the process for the rest of its life.
// `inEveryHeap`, when given, must have ShrinkOwnHeap run on every thread that may own a heap of the C library (the
// session threads) and return once they have: a heap of a thread of its own gives back its free top only when that
// thread frees a block in it, which the release allows for while it runs.
void ReleaseFreedMemory(const std::function<void()>& inEveryHeap = {});
// Run on a thread while ReleaseFreedMemory waits for it: frees a block in the thread's own heap, so that the heap's
// free top goes back to the system.
void ShrinkOwnHeap();
// Adds a pool's release of its idle memory to what ReleaseFreedMemory runs first. The pool must outlive the process.
void AddIdleMemoryRelease(void (*release)());
// How many times ReleaseFreedMemory ran. For tests.
std::int64_t FreedMemoryReleases();
