// Files appear whole or not at all, never through a link, and nothing that
// the run reads is ever written over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "samplekit/deflate.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/held_run.h"
#include "support/sample_files.h"
#include "util/coding.h"
#include "zip/zip_codec.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

std::vector<std::uint8_t> Sound(std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(1, length, fill);
}

using testing::RunsUnderAddressSanitizer;

const std::vector<std::uint8_t> kVictim = {'k', 'e', 'e', 'p'};

// Links that the output directory holds before the run: whatever they point
// at stays as it was.
TEST(SafeWritesTest, NothingIsWrittenThroughALink) {
  BinarySandbox sandbox;
  const fs::path out = sandbox.root() / "out";
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(out / "sound");
  fs::create_directories(outside);
  WriteBytes(outside / "victim.wav", kVictim);
  WriteBytes(outside / "hard.wav", kVictim);
  fs::create_directory_symlink(outside, out / "linked");
  fs::create_symlink(outside / "victim.wav", out / "sound/file.wav");
  fs::create_symlink(outside / "missing.wav", out / "sound/dangling.wav");
  fs::create_hard_link(outside / "hard.wav", out / "sound/hard.wav");

  ZipWriter zip;
  zip.Add("linked/new.wav", Sound(10, 0x11));
  zip.Add("linked/victim.wav", Sound(10, 0x12));
  zip.Add("sound/file.wav", Sound(10, 0x13));
  zip.Add("sound/dangling.wav", Sound(10, 0x14));
  zip.Add("sound/hard.wav", Sound(10, 0x15));
  WriteBytes(sandbox.root() / "links.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "-o", "out", "links.iwd"});
  EXPECT_EQ(run.status, 1);
  for (const char* line :
       {"zarvok: links.iwd: linked/new.wav: out/linked is a symbolic link; passed over\n",
        "zarvok: links.iwd: linked/victim.wav: out/linked is a symbolic link; passed over\n",
        "zarvok: links.iwd: sound/file.wav: out/sound/file.wav is a symbolic link; passed over\n",
        "zarvok: links.iwd: sound/dangling.wav: out/sound/dangling.wav is a symbolic link; "
        "passed over\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  // Outside, nothing changed; the hard link's name now holds a file of its own.
  EXPECT_EQ(FilesBelow(outside), (std::vector<std::string>{"hard.wav", "victim.wav"}));
  EXPECT_EQ(ReadBytes(outside / "victim.wav"), kVictim);
  EXPECT_EQ(ReadBytes(outside / "hard.wav"), kVictim);
  EXPECT_EQ(ReadBytes(out / "sound/hard.wav"), testing::ExpectedFileFor(Sound(10, 0x15)));
  EXPECT_TRUE(fs::is_symlink(out / "sound/file.wav"));
  EXPECT_TRUE(fs::is_symlink(out / "sound/dangling.wav"));
  EXPECT_FALSE(fs::exists(outside / "missing.wav"));
}

// The output directory itself is the user's choice, and may be a link.
TEST(SafeWritesTest, TheOutputDirectoryMayBeALink) {
  BinarySandbox sandbox;
  fs::create_directories(sandbox.root() / "real");
  fs::create_directory_symlink(sandbox.root() / "real", sandbox.root() / "out");
  ZipWriter zip;
  zip.Add("sound/a.wav", Sound(10, 0x11));
  WriteBytes(sandbox.root() / "a.iwd", zip.Finish());
  EXPECT_EQ(sandbox.Run({"-n", "-q", "-o", "out", "a.iwd"}).status, 0);
  EXPECT_TRUE(fs::exists(sandbox.root() / "real/sound/a.wav"));
}

// A write that fails leaves the earlier file whole, and no temporary behind.
TEST(SafeWritesTest, AFailedWriteKeepsTheEarlierFile) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/big.wav", Sound(20000, 0x66));
  WriteBytes(sandbox.root() / "a.iwd", zip.Finish());
  const std::vector<std::uint8_t> earlier(3000, 0xEE);
  WriteBytes(sandbox.root() / "sound/big.wav", earlier);
  // File sizes over 8 KiB fail as on a full disk; the limit's signal is ignored.
  RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""}, {"-n", "a.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sound/big.wav: cannot write sound/big.wav: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(sandbox.root() / "sound/big.wav"), earlier);
  EXPECT_EQ(FilesBelow(sandbox.root() / "sound"), std::vector<std::string>{"big.wav"});
}

// Interrupted while it writes a large entry: the earlier file or the whole
// new one, and nothing else.
TEST(SafeWritesTest, AnInterruptedRunLeavesTheEarlierFileOrTheWholeNewOne) {
  BinarySandbox sandbox;
  ZipWriter zip;
  const std::vector<std::uint8_t> large = Sound(64U << 20, 0x42);
  zip.Add("sound/large.wav", large);
  WriteBytes(sandbox.root() / "big.iwd", zip.Finish());
  const std::vector<std::uint8_t> earlier(1000, 0xEE);
  const std::vector<std::uint8_t> whole = testing::ExpectedFileFor(large);
  for (int delay_ms : {5, 20, 60}) {
    WriteBytes(sandbox.root() / "sound/large.wav", earlier);
    // The shell starts the tool and ends it after the delay (a background
    // job ignores SIGINT, and so does the tool then).
    const std::string script =
        "\"$0\" \"$@\" & sleep " + std::to_string(delay_ms / 1000.0) + "; kill -TERM $!; wait $!";
    RunResult run = sandbox.RunWrapped({"/bin/sh", "-c", script}, {"-n", "-q", "big.iwd"});
    const std::vector<std::uint8_t> now = ReadBytes(sandbox.root() / "sound/large.wav");
    EXPECT_TRUE(now == earlier || now == whole) << delay_ms << " ms: " << now.size() << " bytes";
    EXPECT_EQ(FilesBelow(sandbox.root() / "sound"), std::vector<std::string>{"large.wav"});
    if (now == earlier) {
      EXPECT_EQ(run.status, 143) << delay_ms << " ms";
    }
  }
}

// Two runs writing the same names at once: each file is one run's, whole.
TEST(SafeWritesTest, TwoRunsNeverMixAFile) {
  BinarySandbox sandbox;
  ZipWriter first;
  ZipWriter second;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "sound/" + std::to_string(i) + ".wav";
    first.Add(name, Sound(200000, 0x11));
    second.Add(name, Sound(200000, 0x22));
  }
  WriteBytes(sandbox.root() / "first.iwd", first.Finish());
  WriteBytes(sandbox.root() / "second.iwd", second.Finish());
  RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", "\"$0\" -n -q first.iwd & \"$0\" -n -q second.iwd; wait $!"}, {});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::uint8_t> a = testing::ExpectedFileFor(Sound(200000, 0x11));
  const std::vector<std::uint8_t> b = testing::ExpectedFileFor(Sound(200000, 0x22));
  for (int i = 0; i < 20; ++i) {
    const std::vector<std::uint8_t> got =
        ReadBytes(sandbox.root() / ("sound/" + std::to_string(i) + ".wav"));
    EXPECT_TRUE(got == a || got == b) << i;
  }
  EXPECT_EQ(FilesBelow(sandbox.root() / "sound").size(), 20U);
}

// Every archive of the command line is safe from the others' entries, not
// only the one being read.
TEST(SafeWritesTest, NoArchiveOfTheRunIsWrittenOver) {
  BinarySandbox sandbox;
  ZipWriter later;
  later.Add("sound/x.wav", Sound(10, 0x22));
  const std::vector<std::uint8_t> later_bytes = later.Finish();
  WriteBytes(sandbox.root() / "later.iwv", later_bytes);
  ZipWriter first;
  first.Add("later.iwv", Sound(10, 0x33));  // lands exactly on the later archive
  WriteBytes(sandbox.root() / "first.iwd", first.Finish());
  RunResult run = sandbox.Run({"-n", "first.iwd", "later.iwv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: first.iwd: later.iwv: cannot write later.iwv: it is a file "
                         "being read\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(sandbox.root() / "later.iwv"), later_bytes);
  EXPECT_TRUE(fs::exists(sandbox.root() / "sound/x.wav"));
}

// Cut short by someone else while it is read: the run goes on to its end
// without a crash, says so, and every file it wrote is whole. The run is held
// before any sound is taken, and the archive cut behind the first sounds.
TEST(SafeWritesTest, AnArchiveThatShrinksWhileReadStopsCleanly) {
  BinarySandbox sandbox;
  ZipWriter zip;
  testing::AddEntriesThatHoldTheRun(&zip, Sound(10, 0));
  std::vector<std::vector<std::uint8_t>> sounds;
  std::size_t cut = 0;  // behind the first half of the sounds
  for (int i = 0; i < 100; ++i) {
    sounds.push_back(Sound(testing::kShrinkingSound, static_cast<std::uint8_t>(i)));
    zip.Add("sound/" + std::to_string(i) + ".wav", sounds.back());
    if (i == 49) cut = zip.LocalPart().size();
  }
  const std::vector<std::uint8_t> archive = zip.Finish();
  const std::string script = testing::CutWhileHeldScript("shrinking.iwd", cut);
  for (const char* jobs : {"1", "16"}) {
    WriteBytes(sandbox.root() / "shrinking.iwd", archive);
    fs::remove_all(sandbox.root() / "sound");
    fs::remove(sandbox.root() / "errors");
    RunResult run =
        sandbox.RunWrapped({"/bin/sh", "-c", script}, {"-n", "-q", "-j", jobs, "shrinking.iwd"});
    EXPECT_EQ(run.status, 1) << jobs << " jobs: " << run.err.substr(run.err.size() - 300);
    EXPECT_NE(run.err.find("zarvok: shrinking.iwd: changed while being read; stopped\n"),
              std::string::npos)
        << jobs << " jobs";
    for (int i = 0; i < 100; ++i) {
      const fs::path file = sandbox.root() / ("sound/" + std::to_string(i) + ".wav");
      if (fs::exists(file)) {
        EXPECT_EQ(ReadBytes(file), testing::ExpectedFileFor(sounds[i])) << jobs << " jobs: " << i;
      }
    }
  }
}

// One archive cut short under the run says nothing of the next one on the
// command line: that one is read and written whole.
TEST(SafeWritesTest, AnArchiveThatShrinksLeavesTheNextOneAlone) {
  BinarySandbox sandbox;
  ZipWriter zip;
  testing::AddEntriesThatHoldTheRun(&zip, Sound(10, 0));
  std::size_t cut = 0;  // behind the first half of the sounds
  for (int i = 0; i < 100; ++i) {
    zip.Add("sound/" + std::to_string(i) + ".wav",
            Sound(testing::kShrinkingSound, static_cast<std::uint8_t>(i)));
    if (i == 49) cut = zip.LocalPart().size();
  }
  WriteBytes(sandbox.root() / "shrinking.iwd", zip.Finish());
  ZipWriter next;
  std::vector<std::vector<std::uint8_t>> sounds;
  for (int i = 0; i < 20; ++i) {
    sounds.push_back(Sound(1000, static_cast<std::uint8_t>(i)));
    next.Add("next/" + std::to_string(i) + ".wav", sounds.back());
  }
  WriteBytes(sandbox.root() / "next.iwd", next.Finish());
  const std::string script = testing::CutWhileHeldScript("shrinking.iwd", cut);
  RunResult run = sandbox.RunWrapped({"/bin/sh", "-c", script},
                                     {"-n", "-q", "-j", "4", "shrinking.iwd", "next.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: shrinking.iwd: changed while being read; stopped\n"),
            std::string::npos);
  EXPECT_EQ(run.err.find("zarvok: next.iwd:"), std::string::npos)
      << run.err.substr(run.err.find("next.iwd"), 300);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(ReadBytes(sandbox.root() / ("next/" + std::to_string(i) + ".wav")),
              testing::ExpectedFileFor(sounds[i]))
        << i;
  }
}

// Deflate bombs: a non-sound entry is inflated only as far as its first
// bytes, and a sound entry through a bounded buffer, both far below a memory
// limit that the whole entry would break.
TEST(SafeWritesTest, DeflateBombsStayWithinAMemoryLimit) {
  if (RunsUnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  BinarySandbox sandbox;
  constexpr std::size_t kPiece = 1 << 20;
  const std::vector<std::uint8_t> zeros(kPiece, 0);
  std::vector<std::uint8_t> head = testing::FilledSound(3, 0, 0);  // the private header alone
  EncodeFixed32(&head[48], 0xFFFFFFFF);                            // announces all it can
  const auto crc_of = [&](ByteSpan first, std::size_t pieces) {
    std::uint32_t crc = Crc32(0, first);
    for (std::size_t i = 0; i < pieces; ++i) crc = Crc32(crc, zeros);
    return crc;
  };
  const std::vector<std::uint8_t> text_head = {'T', 'G', 'A'};
  ZipWriter zip;
  zip.Add("images/huge.tga", samplekit::DeflateRepeated(text_head, zeros, 1024),
          {.method = 8,
           .compressed = true,
           .crc32 = crc_of(text_head, 1024),
           .size = text_head.size() + 1024 * kPiece});
  zip.Add("sound/huge.wav", samplekit::DeflateRepeated(head, zeros, 600),
          {.method = 8,
           .compressed = true,
           .crc32 = crc_of(head, 600),
           .size = head.size() + 600 * kPiece});
  WriteBytes(sandbox.root() / "bomb.iwd", zip.Finish());
  const std::vector<std::string> limited = {"/bin/sh", "-c",
                                            "ulimit -v 400000; exec \"$0\" \"$@\""};
  RunResult listed = sandbox.RunWrapped(limited, {"-l", "-j", "2", "bomb.iwd"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("sound/huge.wav\t" + std::to_string(head.size() + 600 * kPiece) +
                            "\tdeflate\t2025-01-01\t12:00:00\t22050\t3\t-\n"),
            std::string::npos)
      << listed.out;
  RunResult written =
      sandbox.RunWrapped(limited, {"-n", "-q", "-j", "2", "-x", "sound/*", "bomb.iwd"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_FALSE(fs::exists(sandbox.root() / "images"));
}

// Exactly 65,535 entries and no ZIP64 record: the count is a count, and
// every entry is read from the central directory.
TEST(SafeWritesTest, AnArchiveOf65535EntriesIsReadWhole) {
  BinarySandbox sandbox;
  ZipWriter zip;
  const std::vector<std::uint8_t> sound = testing::FilledSound(1, 4, 0x11);
  for (int i = 0; i < 65535; ++i) zip.Add("s/" + std::to_string(i) + ".wav", sound);
  WriteBytes(sandbox.root() / "full.iwd", zip.Finish());
  RunResult listed = sandbox.Run({"-l", "full.iwd"});
  EXPECT_EQ(listed.status, 0) << listed.err.substr(0, 500);
  EXPECT_EQ(listed.err, "");
  EXPECT_TRUE(listed.out.ends_with("full.iwd\t" + std::to_string(65535 * sound.size()) +
                                   "\t-\t-\t-\t-\t-\t0:00:00\ttotal: 65535 sound entries\n"))
      << listed.out.substr(listed.out.size() - 200);
}

}  // namespace
}  // namespace zarvok
