/* Builds compress42.c as it stands, with its read() and write() calls on file handles turned into copies from and
 * to memory, and its main() renamed out of the way. The system headers it includes come first, so that the
 * renaming below reaches only compress42.c's own calls. */
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

#include "NcompressLib.h"

static const uint8_t* source;
static size_t sourceLeft;
static uint8_t* target;
static size_t targetLeft;
static int failed;

static ssize_t memory_read(int fd, void* buffer, size_t count) {
  (void)fd;
  if (count > sourceLeft) count = sourceLeft;
  memcpy(buffer, source, count);
  source += count;
  sourceLeft -= count;
  return (ssize_t)count;
}

/* Taking less than offered makes compress42.c report a write error and exit; the caller sizes out so that it
 * never does, and a short copy is only recorded. */
static ssize_t memory_write(int fd, const void* buffer, size_t count) {
  (void)fd;
  if (count > targetLeft) {
    failed = 1;
    count = targetLeft;
  }
  memcpy(target, buffer, count);
  target += count;
  targetLeft -= count;
  return (ssize_t)count;
}

#define read memory_read
#define write memory_write
#define main ncompress_main
#include "compress42.c"
#undef main
#undef write
#undef read

static void start(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  source = in;
  sourceLeft = size;
  target = out;
  targetLeft = capacity;
  failed = 0;
  exit_code = 0;
}

size_t ncompress_compress(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, int bits) {
  start(in, size, out, capacity);
  maxbits = bits;
  block_mode = BLOCK_MODE;
  compress(0, 1);
  return failed ? (size_t)-1 : capacity - targetLeft;
}

size_t ncompress_decompress(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  start(in, size, out, capacity);
  decompress(0, 1);
  return failed || exit_code != 0 ? (size_t)-1 : capacity - targetLeft;
}
