// Inflating one raw deflate stream piece by piece into the caller's buffer:
// memory stays bounded whatever the data inflate to, and a caller may stop
// after the first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "util/coding.h"

namespace zarvok {

// A buffer size for Read: the cost of each call vanishes beside the work,
// and the buffer still fits in a core's cache.
inline constexpr std::size_t kInflateChunkSize = std::size_t{256} * 1024;

enum class InflateStatus {
  kInflating,           // more output may follow
  kEnded,               // the stream ended; produced() is its whole length
  kDamaged,             // not deflate data, or cut off before the stream's end
  kLongerThanDeclared,  // the stream goes on past the declared size
};

class Inflater {
 public:
  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Begins on `compressed`, which the caller keeps valid until the next
  // Start. `declared_size` is what the archive says the data inflate to: it
  // bounds the output and is checked, never used to size a buffer. Before
  // the first Start, Read gives nothing.
  void Start(ByteSpan compressed, std::uint64_t declared_size);

  // Inflates the next bytes into `out` and returns the part it filled: all
  // of `out` while the status stays kInflating, never past the declared
  // size. The Read that reaches the declared size also learns whether the
  // stream ends there (kEnded) or goes on (kLongerThanDeclared).
  std::span<std::uint8_t> Read(std::span<std::uint8_t> out);

  InflateStatus status() const { return status_; }
  // Bytes given out since Start.
  std::uint64_t produced() const { return produced_; }
  // True when the stream ended after exactly the declared size.
  bool whole() const { return status_ == InflateStatus::kEnded && produced_ == declared_size_; }
  // With kDamaged: true when the data were good as far as they went, and
  // ran out before the stream's end (a cut stream), not bad data.
  bool input_ran_out() const { return input_ran_out_; }

 private:
  struct Stream;  // zlib's state, kept out of this header

  // One call of zlib into `out`; returns the bytes it wrote there.
  std::size_t InflateSome(std::span<std::uint8_t> out);
  // At the declared size: one byte more means the stream is longer.
  void ProbeEnd();

  std::unique_ptr<Stream> stream_;
  ByteSpan input_;  // what zlib has not been handed yet
  std::uint64_t declared_size_ = 0;
  std::uint64_t produced_ = 0;
  InflateStatus status_ = InflateStatus::kEnded;
  bool input_ran_out_ = false;
};

}  // namespace zarvok
