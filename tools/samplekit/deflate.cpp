/*
 * Makes raw deflate data in two ways. Deflate compresses a whole buffer in one libdeflate call,
 * while DeflateRepeated needs zlib's stream, whose full flushes let compressed bytes be copied.
 */
#include "samplekit/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

namespace zarvok::samplekit {
namespace {

constexpr int kCompressionLevel = 6;
// A negative window size tells zlib to write neither header nor trailer.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = 9;
constexpr std::size_t kOutputStep = std::size_t{64} * 1024;

// Deflates `data` and flushes with `flush`, appending to `out`. A full flush
// leaves nothing that later data refer back to, so its bytes can be repeated.
void DeflateAndFlush(z_stream* stream, ByteSpan data, int flush, std::vector<std::uint8_t>* out) {
  // zlib takes no const input, but deflate only reads it.
  stream->next_in = const_cast<Bytef*>(data.data());
  stream->avail_in = static_cast<uInt>(data.size());
  int result = Z_OK;
  do {
    const std::size_t used = out->size();
    out->resize(used + kOutputStep);
    stream->next_out = out->data() + used;
    stream->avail_out = static_cast<uInt>(kOutputStep);
    result = deflate(stream, flush);
    // Drops the unused part of the step. A completely filled step may mean more output is waiting,
    // so the loop then goes on even with no input left.
    out->resize(out->size() - stream->avail_out);
  } while (result == Z_OK && (stream->avail_in > 0 || stream->avail_out == 0));
}

}  // namespace

std::vector<std::uint8_t> Deflate(ByteSpan data) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
  // The bound is large enough for any input of this size, so the call cannot run out of room; the
  // vector then shrinks to the real length.
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

std::vector<std::uint8_t> DeflateRepeated(ByteSpan head, ByteSpan piece, std::size_t repeats) {
  z_stream stream{};
  std::vector<std::uint8_t> out;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return out;
  }
  DeflateAndFlush(&stream, head, Z_FULL_FLUSH, &out);
  std::vector<std::uint8_t> piece_bytes;
  // Goes to its own buffer, after the head's flush has put the stream on a byte boundary, so the
  // bytes can be appended any number of times, even zero.
  DeflateAndFlush(&stream, piece, Z_FULL_FLUSH, &piece_bytes);
  for (std::size_t i = 0; i < repeats; ++i) {
    out.insert(out.end(), piece_bytes.begin(), piece_bytes.end());
  }
  // Adds the final block, without which a reader would not see the data end.
  DeflateAndFlush(&stream, {}, Z_FINISH, &out);
  deflateEnd(&stream);
  return out;
}

}  // namespace zarvok::samplekit
