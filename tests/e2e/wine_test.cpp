// zarvok.exe, built for Windows from the same sources, run under Wine. Without
// a display, message boxes return at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

// Standard output stays a text stream on Windows: each line feed becomes CR LF.
constexpr const char* kArchiveProgress =
    "\r\nPlease wait... analyzing file..."
    "\r\nExtraction in proccess. It usually takes ~3 mins for one .iwd."
    "\r\nYou will get a notification message in this window when the current .iwd gets extracted."
    "\r\n\r\nDone!";

// GoogleTest calls SetUp once before the first test of the program runs. The variables are set in
// the test process itself, and the Wine processes started later inherit them.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The final 1 makes setenv replace a value inherited from the caller, so the tests use the
    // prefix named by the build and not the user's own.
    setenv("WINEPREFIX", ZARVOK_WINEPREFIX, 1);
    // Wine writes its debug messages to standard error, where they would mix with the tool's lines
    // that the tests search.
    setenv("WINEDEBUG", "-all", 1);
    // Both variables have to go: with either display still reachable, a message box could open and
    // wait for a click that never comes.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
};
// Initializing a namespace-scope constant registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here may delete it.
const auto* const kWine = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

TEST(WineTest, MonoAndStereoSoundsComeOutByteForByteBesideTheExe) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox.Run({"sample.iwd"});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, not searched. The progress text begins with its own line break
  // and ends at "Done!" without one, so it joins directly onto the archive's name.
  EXPECT_EQ(run.out, std::string("Working\r\n\r\nOnto sample.iwd") + kArchiveProgress);
  testing::ExpectSampleSoundsBelow(sandbox.bin_dir(), {"zarvok.exe"});
}

TEST(WineTest, UnreadableArchiveIsSkippedAndNonZipEndsWithStatus64) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "good.iwd", samplekit::MakeSampleArchive());
  // Two bytes are too few for any ZIP structure, yet the file opens. That separates this case from
  // missing.iwd, which cannot be opened at all.
  WriteBytes(sandbox.root() / "plain.iwd", {'M', 'Z'});
  RunResult skipped = sandbox.Run({"missing.iwd", "good.iwd"});
  EXPECT_EQ(skipped.status, 1);
  // The missing archive gets its "Onto" line but no progress text, and the run goes on to
  // good.iwd.
  EXPECT_EQ(skipped.out,
            std::string("Working\r\n\r\nOnto missing.iwd\r\n\r\nOnto good.iwd") + kArchiveProgress);

  // The bad archive comes first on purpose: output that stops at its "Onto" line shows that
  // good.iwd was never started.
  RunResult refused = sandbox.Run({"plain.iwd", "good.iwd"});
  EXPECT_EQ(refused.status, 64);
  EXPECT_EQ(refused.out, "Working\r\n\r\nOnto plain.iwd");
}

TEST(WineTest, WildcardArgumentIsExpandedByTheRuntime) {
  BinarySandbox sandbox;
  const fs::path work = sandbox.root() / "work";
  ZipWriter a;
  a.Add("sound/a/one.wav", Sound(1, 100, 0x11));
  ZipWriter b;
  b.Add("sound/b/two.wav", Sound(2, 200, 0x22));
  WriteBytes(work / "a.iwd", a.Finish());
  WriteBytes(work / "b.iwd", b.Finish());
  // The second argument is the working directory, where the pattern finds its archives. The sounds
  // are still expected beside the exe, in bin_dir().
  RunResult run = sandbox.Run({"*.iwd"}, work);
  EXPECT_EQ(run.status, 1);
  // "Working" comes once for the run, the progress text once for each archive. The exact
  // comparison also fixes the order, a.iwd before b.iwd.
  EXPECT_EQ(run.out, std::string("Working\r\n\r\nOnto a.iwd") + kArchiveProgress +
                         "\r\n\r\nOnto b.iwd" + kArchiveProgress);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/a/one.wav"),
            testing::ExpectedFileFor(Sound(1, 100, 0x11)));
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/b/two.wav"),
            testing::ExpectedFileFor(Sound(2, 200, 0x22)));
}

TEST(WineTest, UnsafeAndWindowsOnlyNamesArePassedOver) {
  BinarySandbox sandbox;
  ZipWriter zip;
  // These cover a parent directory with either separator, a drive letter, a path from the drive's
  // root, a colon that would name an NTFS stream, and the device names CON and AUX, which Windows
  // reserves even with an extension or as a directory.
  for (const char* name : {"../escape.wav", "..\\escape2.wav", "C:\\escape3.wav", "\\escape4.wav",
                           "sound/x.wav:stream", "sound/con.wav", "aux/x.wav"}) {
    zip.Add(name, Sound(1, 10, 0x33));
  }
  // Added last, this entry shows that refused names do not stop the ones after them.
  zip.Add("sound/kept.wav", Sound(1, 10, 0x33));
  WriteBytes(sandbox.root() / "evil.iwd", zip.Finish());
  RunResult run = sandbox.Run({"evil.iwd"});
  EXPECT_EQ(run.status, 1);
  // The search starts at the root, one level above bin, because "../escape.wav" written from bin
  // would land there.
  EXPECT_EQ(FilesBelow(sandbox.root()),
            (std::vector<std::string>{".stderr", ".stdout", "bin/sound/kept.wav", "bin/zarvok.exe",
                                      "evil.iwd"}));
}

TEST(WineTest, OutputDirectoryAndListingOptions) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult written = sandbox.Run({"-n", "-o", "out\\nested", "sample.iwd"});
  EXPECT_EQ(written.status, 1);
  // Looking for out/nested from the host side proves that the backslash made two directory levels
  // and not one name containing a backslash.
  testing::ExpectSampleSoundsBelow(sandbox.root() / "out/nested");

  RunResult listed = sandbox.Run({"-l", "-i", "sound/music/*", "sample.iwd"});
  EXPECT_EQ(listed.status, 0);
  // The last line sums the two above it: 11528 + 45588 = 57116 bytes and 0.51 + 1.01 = 1.52 s.
  EXPECT_EQ(listed.out,
            "sound/music/tone_mono_22k.wav\t1\t22050\t11528\t0.51\r\n"
            "sound/music/tone_stereo_44k.wav\t2\t44100\t45588\t1.01\r\n"
            "sample.iwd\t2 sound entries\t57116 audio bytes\t1.52 s\r\n");
}

TEST(WineTest, NeitherTheArchiveNorAConvertedInputIsWrittenOver) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/self.wav", Sound(1, 5000, 0x21));
  zip.Add("sound/other.wav", Sound(1, 5000, 0x22));
  const std::vector<std::uint8_t> archive = zip.Finish();
  const fs::path self = sandbox.bin_dir() / "sound/self.wav";
  // The archive is stored at the very path where its own entry sound/self.wav would be extracted,
  // so writing that entry would destroy the input while it is being read.
  WriteBytes(self, archive);
  RunResult run = sandbox.Run({"-n", "bin/sound/self.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sound/self.wav: cannot write "), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(self), archive);
  // Only the colliding entry is refused; the next one is still written.
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/other.wav"),
            testing::ExpectedFileFor(Sound(1, 5000, 0x22)));

  const std::vector<std::uint8_t> entry = Sound(2, 300, 0x44);
  WriteBytes(sandbox.root() / "loose/shot.wav", entry);
  // With -o loose the output path equals the input path, so the conversion must fail and leave the
  // bytes as they were.
  RunResult converted = sandbox.Run({"-c", "-o", "loose", "loose/shot.wav"});
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(ReadBytes(sandbox.root() / "loose/shot.wav"), entry);
  // The same input converts once the output goes to bin_dir(), so the failure above came from the
  // location and not from the sound.
  EXPECT_EQ(sandbox.Run({"-c", "loose/shot.wav"}).status, 0);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "shot.wav"), testing::ExpectedFileFor(entry));
}

}  // namespace
}  // namespace zarvok
