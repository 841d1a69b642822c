// The ZIP64 block of a header's extra field, which holds the 64-bit values of
// those 32-bit size and offset fields that carry the marker.
#pragma once

#include <cstdint>
#include <optional>

#include "util/coding.h"

namespace zarvok {

class Zip64Extra {
 public:
  // `extra` is the header's whole extra field; a block that runs past its end
  // ends the search, as does a block header cut short.
  explicit Zip64Extra(ByteSpan extra);

  // True when the extra field holds a ZIP64 block, whatever it holds.
  bool present() const { return present_; }

  // `field` itself when it is not the marker; else the block's next 8-byte
  // value, nullopt when the block is missing or has none left. Callers ask
  // for the header's fields in the block's order: uncompressed size,
  // compressed size, local header offset.
  std::optional<std::uint64_t> Widen(std::uint32_t field);

 private:
  ByteSpan values_;  // what the block holds that no field has taken yet
  bool present_ = false;
};

}  // namespace zarvok
