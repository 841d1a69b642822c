// A sound's audio shaped for its file: copied as it is or decoded to 16-bit
// PCM, behind the file's header, fed in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/coding.h"
#include "wave/adpcm_decoder.h"

namespace zarvok {

// Where an AudioSink's bytes go.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Takes the next bytes of the file, in order; false stops the sink (the
  // output keeps its own reason).
  virtual bool Write(std::span<const ByteSpan> pieces) = 0;
  // A block that is decoded as silence, told before its samples are written.
  virtual void DamagedBlock(const AdpcmFault& fault) = 0;
};

// Hands `out` the header, then the audio: unchanged, or with `pcm` decoded in
// pieces of at most 256 KiB, so that memory stays the same whatever the
// length of the sound. A piece may end inside an ADPCM block; that part
// waits for the next piece.
class AudioSink {
 public:
  AudioSink(AudioOutput* out, bool pcm, unsigned channels);

  // The file's header goes out with the first audio piece, in one call;
  // `header` must outlive that call.
  void SetHeader(ByteSpan header) { header_ = header; }

  // False once `out` has refused bytes.
  bool Put(ByteSpan audio);

  // The audio's end: a short last block decodes as far as its bytes go, and
  // a header with no audio behind it goes out alone.
  bool Finish();

 private:
  bool Append(ByteSpan piece);
  bool Decode(ByteSpan input, bool ends);

  AudioOutput* out_;
  bool pcm_;
  AdpcmDecoder decoder_;
  std::size_t block_size_;
  ByteSpan header_;
  std::vector<std::uint8_t> carry_;
  std::vector<std::uint8_t> decoded_;
};

}  // namespace zarvok
