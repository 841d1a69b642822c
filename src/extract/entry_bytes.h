// An entry's uncompressed bytes, front to back, in pieces: stored ones as
// they lie in the archive, deflated ones inflated a bounded piece at a time,
// so that memory stays the same whatever the entry holds. It lives here, not
// in zip/, as it reads the archive's FileImage, which zip/ never touches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/disk_interface.h"
#include "util/coding.h"
#include "wave/sound_entry_header.h"
#include "zip/inflater.h"

namespace zarvok {

class EntryBytes {
 public:
  // Stored bytes, one piece; their CRC-32 is the caller's to take.
  explicit EntryBytes(ByteSpan stored);
  // Bytes at hand, one piece, whose CRC-32 the caller took already.
  EntryBytes(ByteSpan whole, std::uint32_t crc32);
  // Stored bytes `stored` of `image`, read into `buffer` a piece at a time;
  // their CRC-32 is kept as they pass.
  EntryBytes(const FileImage& image, ByteSpan stored, std::span<std::uint8_t> buffer);
  // Deflated bytes through `inflater` (started on them), read into `buffer`;
  // `first` is what the caller inflated already, at the start of `buffer`;
  // `declared_size` is the size the archive gives. Their CRC-32 is kept as
  // they pass.
  EntryBytes(Inflater* inflater, std::span<std::uint8_t> buffer, ByteSpan first,
             std::uint64_t declared_size);

  // The first `n` bytes in one piece (fewer when the entry is shorter); the
  // pieces that follow begin after them.
  ByteSpan Head(std::size_t n);
  // The next piece; empty at the end.
  ByteSpan Next();
  // What Next or Head would begin with, left for them.
  ByteSpan Front();
  // Reads what is left, for its CRC-32 and to learn whether it is whole.
  void Drain();

  // The entry's size as the archive gives it.
  std::uint64_t size() const { return size_; }
  // Once Next gave an empty piece: true when deflated data did not inflate to
  // exactly the declared size.
  bool damaged() const;
  // For deflated data that the archive's end cuts, declared as long as what
  // they give: a stream that runs out of input there is not damaged.
  void AcceptCutStream() { accept_cut_ = true; }
  // The CRC-32 of every byte handed out so far (not for one stored piece).
  std::uint32_t crc32() const { return crc32_; }

 private:
  ByteSpan Take();

  Inflater* inflater_ = nullptr;
  const FileImage* image_ = nullptr;
  std::span<std::uint8_t> buffer_;
  ByteSpan pending_;  // handed out by the next call
  std::uint64_t size_ = 0;
  std::uint32_t crc32_ = 0;
  std::size_t offset_ = 0;  // in image_, of the next piece
  std::size_t left_ = 0;    // stored bytes not yet read from image_
  std::array<std::uint8_t, kSoundEntryHeaderSize> head_{};
  std::vector<std::uint8_t> long_head_;  // a head longer than a sound entry's
  bool accept_cut_ = false;
};

}  // namespace zarvok
