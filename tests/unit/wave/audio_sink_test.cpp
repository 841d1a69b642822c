/*
 * Checks that what AudioSink writes depends on the bytes it is given and not on how they are cut
 * into Put calls. A seeded generator builds ADPCM audio with one bad block, a recording output
 * collects the writes, and a run with a single Put is the reference for runs with many. The header
 * is set first, then audio is put, and Finish comes last in the runs that complete.
 */
#include "wave/audio_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "util/coding.h"
#include "wave/adpcm_decoder.h"

namespace zarvok {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// What the sink hands over, joined, with each call and each damaged block.
class RecordingOutput : public AudioOutput {
 public:
  // Refuses before recording anything. Only accepted calls are counted, so once refuse_at is
  // reached every later call is refused too.
  bool Write(std::span<const ByteSpan> pieces) override {
    if (calls == refuse_at) return false;
    ++calls;
    for (ByteSpan piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
  }
  void DamagedBlock(const AdpcmFault& fault) override { damaged.push_back(fault.block); }

  ByteVector bytes;
  std::vector<std::uint64_t> damaged;
  std::size_t calls = 0;
  // The largest size_t, a count no test reaches, so nothing is refused by default.
  std::size_t refuse_at = static_cast<std::size_t>(-1);
};

// Random codes behind valid block headers, block 3 with a bad predictor.
ByteVector Audio(unsigned channels, std::size_t blocks, std::size_t tail) {
  std::mt19937 random(42);
  ByteVector audio(blocks * AdpcmBlockSize(channels) + tail);
  for (std::uint8_t& b : audio) b = static_cast<std::uint8_t>(random());
  // Channel c gets predictor c, so 0 or 1. The partial last block gets its bytes too, and the
  // inner bound stops a very short tail from being overrun.
  for (std::size_t start = 0; start < audio.size(); start += AdpcmBlockSize(channels)) {
    for (std::size_t c = 0; c < channels && start + c < audio.size(); ++c) {
      audio[start + c] = static_cast<std::uint8_t>(start == 3 * AdpcmBlockSize(channels) ? 9 : c);
    }
  }
  return audio;
}

// The whole audio in one piece, then in pieces of every awkward size: the
// same bytes, the same damage, whatever the cut.
TEST(AudioSinkTest, PiecesCutAnywhereGiveTheSameFile) {
  const ByteVector header = {'H', 'E', 'A', 'D'};
  for (unsigned channels : {1U, 2U}) {
    for (bool pcm : {false, true}) {
      const ByteVector audio = Audio(channels, 9, 100);
      RecordingOutput whole;
      AudioSink one(&whole, pcm, channels);
      one.SetHeader(header);
      ASSERT_TRUE(one.Put(audio));
      ASSERT_TRUE(one.Finish());
      ASSERT_TRUE(std::equal(header.begin(), header.end(), whole.bytes.begin()));
      // The frame count comes from the length alone, so damaged block 3 must still fill its full
      // place in the PCM.
      const std::size_t body =
          pcm ? AdpcmFrameCount(channels, audio.size()) * 2 * channels : audio.size();
      ASSERT_EQ(whole.bytes.size(), header.size() + body);
      if (!pcm) {
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), whole.bytes.begin() + 4));
      }
      // Block 3 is reported once even in stereo, where both channels have the bad predictor.
      EXPECT_EQ(whole.damaged, pcm ? std::vector<std::uint64_t>{3} : std::vector<std::uint64_t>{});
      for (std::size_t size : {1U, 7U, 261U, 262U, 263U, 525U, 4096U}) {
        RecordingOutput cut;
        AudioSink sink(&cut, pcm, channels);
        sink.SetHeader(header);
        for (std::size_t at = 0; at < audio.size(); at += size) {
          ASSERT_TRUE(sink.Put(ByteSpan(audio).subspan(at, std::min(size, audio.size() - at))));
        }
        ASSERT_TRUE(sink.Finish());
        EXPECT_EQ(cut.bytes, whole.bytes) << channels << " ch, pcm " << pcm << ", " << size;
        EXPECT_EQ(cut.damaged, whole.damaged);
      }
    }
  }
}

TEST(AudioSinkTest, AHeaderWithoutAudioGoesOutAloneAndARefusalStopsTheSink) {
  const ByteVector header = {'H'};
  RecordingOutput alone;
  AudioSink empty(&alone, true, 1);
  empty.SetHeader(header);
  EXPECT_TRUE(empty.Finish());
  EXPECT_EQ(alone.bytes, header);

  RecordingOutput refusing;
  // Refuses the very first write, so not even the header may be recorded.
  refusing.refuse_at = 0;
  AudioSink sink(&refusing, true, 2);
  sink.SetHeader(header);
  EXPECT_FALSE(sink.Put(Audio(2, 2, 0)));
  EXPECT_TRUE(refusing.bytes.empty());
}

}  // namespace
}  // namespace zarvok
