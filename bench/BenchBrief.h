// Whether a benchmark program runs as a test (CTest, label bench): every benchmark once and as briefly as it can,
// to show that it still does the work it times, not to time it.
#pragma once

#include <cstdlib>

inline bool BenchBrief() { return std::getenv("T7_BENCH_BRIEF") != nullptr; }

// A benchmark's own iteration count or minimum time, or the least of it in a brief run.
inline long BenchIterations(long iterations) { return BenchBrief() ? 1 : iterations; }
inline double BenchMinTime(double seconds) { return BenchBrief() ? 0.000001 : seconds; }
