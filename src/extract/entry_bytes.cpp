#include "extract/entry_bytes.h"

#include <algorithm>
#include <cstring>

#include "zip/zip_codec.h"

namespace zarvok {
namespace {

constexpr std::size_t kFirstPieceSize = std::size_t{64} << 10;

}  // namespace

EntryBytes::EntryBytes(ByteSpan stored) : pending_(stored), size_(stored.size()) {}

EntryBytes::EntryBytes(ByteSpan whole, std::uint32_t crc32)
    : pending_(whole), size_(whole.size()), crc32_(crc32) {}

EntryBytes::EntryBytes(const FileImage& image, ByteSpan stored, std::span<std::uint8_t> buffer)
    : image_(&image),
      buffer_(buffer),
      size_(stored.size()),
      offset_(static_cast<std::size_t>(stored.data() - image.Bytes().data())),
      left_(stored.size()) {}

// The declared size is what the layout goes by; a stream that gives another
// length is damage, found at its end.
EntryBytes::EntryBytes(Inflater* inflater, std::span<std::uint8_t> buffer, ByteSpan first,
                       std::uint64_t declared_size)
    : inflater_(inflater),
      buffer_(buffer),
      pending_(first),
      size_(declared_size),
      crc32_(Crc32(0, first)) {}

ByteSpan EntryBytes::Take() {
  if (pending_.empty() && image_ != nullptr) {
    if (left_ == 0) return {};
    // A small first piece: it may show that the entry is not a sound at all.
    const std::size_t most = left_ == size_ ? kFirstPieceSize : buffer_.size();
    const std::span<std::uint8_t> piece = buffer_.first(std::min({left_, most, buffer_.size()}));
    // Read and then written (pread, writev) rather than copied file to file:
    // copy_file_range of the audio, with the CRC-32 over the mapping, was no
    // faster for 24,000 entries of 5 KiB (tmpfs 495 against 374 ms, ext4
    // 1149 against 1098) and slower for 1 MiB ones on ext4 (177 against 155
    // ms; 819 against 180 on a loop device).
    image_->Read(offset_, piece);
    offset_ += piece.size();
    left_ -= piece.size();
    crc32_ = Crc32(crc32_, piece);
    return piece;
  }
  if (!pending_.empty() || inflater_ == nullptr) {
    const ByteSpan piece = pending_;
    pending_ = {};
    return piece;
  }
  if (inflater_->status() != InflateStatus::kInflating) return {};
  const ByteSpan piece = inflater_->Read(buffer_);
  crc32_ = Crc32(crc32_, piece);
  return piece;
}

ByteSpan EntryBytes::Head(std::size_t n) {
  ByteSpan piece = Take();
  if (piece.size() >= n) {
    pending_ = piece.subspan(n);
    return piece.first(n);
  }
  // Gathered from several pieces, into a buffer of our own.
  std::uint8_t* head = head_.data();
  if (n > head_.size()) {
    long_head_.resize(n);
    head = long_head_.data();
  }
  std::size_t have = 0;
  while (!piece.empty()) {
    const std::size_t take = std::min(piece.size(), n - have);
    std::memcpy(head + have, piece.data(), take);
    have += take;
    if (have == n) {
      pending_ = piece.subspan(take);
      break;
    }
    piece = Take();
  }
  return {head, have};
}

ByteSpan EntryBytes::Next() { return Take(); }

ByteSpan EntryBytes::Front() {
  if (pending_.empty()) pending_ = Take();
  return pending_;
}

void EntryBytes::Drain() {
  while (!Take().empty()) {
  }
}

bool EntryBytes::damaged() const {
  if (inflater_ == nullptr || inflater_->whole()) return false;
  return !(accept_cut_ && inflater_->input_ran_out() && inflater_->produced() == size_);
}

}  // namespace zarvok
