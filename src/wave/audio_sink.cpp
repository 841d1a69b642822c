/*
 * Put passes audio straight on, or decodes its whole blocks and keeps the unfinished tail in
 * carry_ for the next Put or for Finish. Both paths end in Append, which sends a pending header
 * ahead of the bytes. Finish comes after the last Put.
 */
#include "wave/audio_sink.h"

#include <algorithm>

namespace zarvok {
namespace {

constexpr std::size_t kPcmChunkSize = std::size_t{256} << 10;

}  // namespace

AudioSink::AudioSink(AudioOutput* out, bool pcm, unsigned channels)
    : out_(out), pcm_(pcm), decoder_(channels), block_size_(AdpcmBlockSize(channels)) {
  if (pcm_) decoded_.resize(kPcmChunkSize);
}

bool AudioSink::Put(ByteSpan audio) {
  if (!pcm_) return Append(audio);
  // Finish the block that the last piece began.
  if (!carry_.empty()) {
    // carry_ is shorter than a block between calls. With 262-byte blocks, 100 carried bytes and a
    // 200-byte piece, 162 complete the block and 38 are carried on.
    const std::size_t take = std::min(block_size_ - carry_.size(), audio.size());
    carry_.insert(carry_.end(), audio.begin(), audio.begin() + static_cast<long>(take));
    audio = audio.subspan(take);
    if (carry_.size() < block_size_) return true;
    const bool ok = Decode(carry_, false);
    carry_.clear();
    if (!ok) return false;
  }
  const std::size_t whole = audio.size() / block_size_ * block_size_;
  const bool ok = Decode(audio.first(whole), false);
  carry_.assign(audio.begin() + static_cast<long>(whole), audio.end());
  return ok;
}

bool AudioSink::Finish() {
  bool ok = pcm_ ? Decode(carry_, true) : true;
  if (ok && !header_.empty()) ok = Append({});
  return ok;
}

bool AudioSink::Append(ByteSpan piece) {
  const ByteSpan pieces[2] = {header_, piece};
  // Cleared before the write, so the header is offered once even if the write fails.
  header_ = {};
  return out_->Write(pieces);
}

bool AudioSink::Decode(ByteSpan input, bool ends) {
  // Each pass resumes where the decoder stopped, at a full buffer or after a damaged block.
  while (!input.empty()) {
    const AdpcmDecodeResult decoded = decoder_.Decode(input, ends, decoded_);
    input = input.subspan(decoded.consumed);
    if (decoded.fault) out_->DamagedBlock(*decoded.fault);
    if (decoded.produced == 0 && decoded.consumed == 0) break;
    if (!Append({decoded_.data(), decoded.produced})) return false;
  }
  return true;
}

}  // namespace zarvok
