/* ncompress's own compress() and decompress() (compress42.c, unchanged) as functions over memory, for the
 * benchmarks that set our LZW coder beside it: the same bytes in and out as `compress -c -b<bits>` and
 * `uncompress -c`, without the process and its file handling. Not thread-safe: compress42.c keeps its tables and
 * buffers in globals. */
#ifndef NCOMPRESS_LIB_H
#define NCOMPRESS_LIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Compresses in[0..size) at most `bits` bits a code (9-16) into out; returns the bytes written, or
 * (size_t)-1 when they do not fit in capacity. */
size_t ncompress_compress(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, int bits);

/* Decompresses in[0..size) into out; returns the bytes written, or (size_t)-1 when they do not fit in capacity or
 * the input is not a compressed stream it can read. */
size_t ncompress_decompress(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
