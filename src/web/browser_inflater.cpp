// The Inflater of zip/inflater.h for the WebAssembly build, which links no
// zlib: the page inflates entries with the browser's own DecompressionStream
// and hands the module their bytes, so nothing in it starts an Inflater.
// Should anything do so, the stream reads as damaged rather than as data.
#include "zip/inflater.h"

namespace zarvok {

struct Inflater::Stream {};

Inflater::Inflater() = default;
Inflater::~Inflater() = default;

void Inflater::Start(ByteSpan compressed, std::uint64_t declared_size) {
  input_ = compressed;
  declared_size_ = declared_size;
  produced_ = 0;
  status_ = InflateStatus::kDamaged;
}

std::span<std::uint8_t> Inflater::Read(std::span<std::uint8_t> out) { return out.first(0); }

}  // namespace zarvok
