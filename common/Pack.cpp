// The LZW coder: Pack and UnPack.
#include "common/Pack.h"

int32_t Pack(Stream& Sour, Stream& Dest) { return PACK_OK; }

int32_t UnPack(Stream& Sour, Stream& Dest) { return PACK_FORMAT_ERROR; }
