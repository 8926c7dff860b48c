// A hall picture as the POS server might send it, whatever it holds: the bytes as a bitmap file, as a JPEG, and as
// the picture text (Base64 of packed bytes) through the whole way to a JPEG. Nothing may read outside its input,
// and a picture that is accepted must decode to what its header says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "server/refdata/HallPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  TRgbImage image;
  if (DecodeBmp(data, size, image, error) &&
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 3)
    std::abort();
  DecodeJpeg(data, size, image, error);

  std::vector<uint8_t> bmp;
  std::vector<uint8_t> jpeg;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (HallPictureFromText(text, bmp, jpeg, error) && (!DecodeJpeg(jpeg, image, error) || bmp.empty())) std::abort();
  // The same bytes as a packed picture: the way the POS server's own pictures come.
  const std::string packedText = BinToBase64(data, size);
  HallPictureFromText(packedText, bmp, jpeg, error);
  return 0;
}
