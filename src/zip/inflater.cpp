#include "zip/inflater.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zarvok {
namespace {

// zlib counts its buffers in uInt; longer ones are handed over in parts.
constexpr std::size_t kMaxPart = std::numeric_limits<uInt>::max();
constexpr int kRawDeflateWindowBits = -MAX_WBITS;

}  // namespace

struct Inflater::Stream {
  z_stream z{};
  bool ready = false;  // zlib set up its state (it may lack the memory)
};

Inflater::Inflater() : stream_(std::make_unique<Stream>()) {
  stream_->ready = inflateInit2(&stream_->z, kRawDeflateWindowBits) == Z_OK;
}

Inflater::~Inflater() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

void Inflater::Start(ByteSpan compressed, std::uint64_t declared_size) {
  input_ = compressed;
  declared_size_ = declared_size;
  produced_ = 0;
  input_ran_out_ = false;
  stream_->z.avail_in = 0;
  // Without zlib's state nothing can be inflated; the entry is passed over
  // as it would be for damage.
  const bool ready = stream_->ready && inflateReset(&stream_->z) == Z_OK;
  status_ = ready ? InflateStatus::kInflating : InflateStatus::kDamaged;
}

std::span<std::uint8_t> Inflater::Read(std::span<std::uint8_t> out) {
  if (status_ != InflateStatus::kInflating) return {};
  out = out.first(
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), declared_size_ - produced_)));
  std::size_t filled = 0;
  while (filled < out.size() && status_ == InflateStatus::kInflating) {
    filled += InflateSome(out.subspan(filled));
  }
  produced_ += filled;
  if (status_ == InflateStatus::kInflating && produced_ == declared_size_) ProbeEnd();
  return out.first(filled);
}

std::size_t Inflater::InflateSome(std::span<std::uint8_t> out) {
  z_stream& z = stream_->z;
  if (z.avail_in == 0 && !input_.empty()) {
    const std::size_t part = std::min(input_.size(), kMaxPart);
    // zlib takes no const input, but inflate only reads it.
    z.next_in = const_cast<Bytef*>(input_.data());
    z.avail_in = static_cast<uInt>(part);
    input_ = input_.subspan(part);
  }
  const std::size_t room = std::min(out.size(), kMaxPart);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(room);
  const int result = inflate(&z, Z_NO_FLUSH);
  // Z_BUF_ERROR with room to write means that the input ran out first.
  if (result == Z_STREAM_END) {
    status_ = InflateStatus::kEnded;
  } else if (result != Z_OK) {
    status_ = InflateStatus::kDamaged;
    input_ran_out_ = result == Z_BUF_ERROR && z.avail_in == 0 && input_.empty();
  }
  return room - z.avail_out;
}

void Inflater::ProbeEnd() {
  std::uint8_t beyond = 0;
  while (status_ == InflateStatus::kInflating) {
    if (InflateSome(std::span<std::uint8_t>(&beyond, 1)) > 0) {
      status_ = InflateStatus::kLongerThanDeclared;
    }
  }
}

}  // namespace zarvok
