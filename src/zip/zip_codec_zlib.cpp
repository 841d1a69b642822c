/*
 * Computes CRC-32 and inflates whole buffers with zlib, feeding it in chunks because its counts
 * are uInt.
 */
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "zip/zip_codec.h"

namespace zarvok {
namespace {

constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();
// Negative window bits make zlib expect bare deflate data, without a zlib header or checksum.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;

}  // namespace

std::uint32_t Crc32(ByteSpan data) { return Crc32(0, data); }

std::uint32_t Crc32(std::uint32_t previous, ByteSpan data) {
  uLong crc = previous;
  while (!data.empty()) {
    // With a 32-bit uInt, 5 GiB go as 4,294,967,295 bytes, then 1,073,741,825.
    const std::size_t chunk = std::min(data.size(), kMaxChunk);
    crc = crc32(crc, data.data(), static_cast<uInt>(chunk));
    data = data.subspan(chunk);
  }
  return static_cast<std::uint32_t>(crc);
}

bool Inflate(ByteSpan compressed, std::span<std::uint8_t> out) {
  z_stream stream{};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return false;
  // zlib takes no const input, but inflate only reads it.
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.next_out = out.data();
  int result = Z_OK;
  std::size_t in_left = compressed.size();
  std::size_t out_left = out.size();
  // Goes on with the output already full, as zlib may still have to read the stream's end mark.
  // Input that runs out early ends the loop with Z_BUF_ERROR.
  while (result == Z_OK) {
    if (stream.avail_in == 0) {
      stream.avail_in = static_cast<uInt>(std::min(in_left, kMaxChunk));
      in_left -= stream.avail_in;
    }
    if (stream.avail_out == 0) {
      stream.avail_out = static_cast<uInt>(std::min(out_left, kMaxChunk));
      out_left -= stream.avail_out;
    }
    result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_BUF_ERROR && stream.avail_out == 0 && out_left == 0) break;
  }
  // Both ends must meet: a 10-byte stream for a 12-byte `out` leaves avail_out at 2 and fails, and
  // a longer one never reaches Z_STREAM_END.
  const bool whole = result == Z_STREAM_END && stream.total_out == out.size() &&
                     stream.avail_out == 0 && out_left == 0;
  inflateEnd(&stream);
  return whole;
}

}  // namespace zarvok
