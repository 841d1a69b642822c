// What only the Windows build does, run under Wine: its own name rules, '\'
// in paths, and standard output as a text stream.
#include <gtest/gtest.h>

#include <cctype>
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
using testing::FilledSound;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

TEST(WindowsTest, WindowsOnlyNamesArePassedOver) {
  BinarySandbox sandbox(testing::WindowsTarget());
  ZipWriter zip;
  for (const std::string& name : testing::NamesOnlyWindowsRefuses()) {
    zip.Add(name, FilledSound(1, 10, 0x33));
  }
  zip.Add("C:\\escape3.wav", FilledSound(1, 10, 0x33));
  zip.Add("sound/kept.wav", FilledSound(1, 10, 0x33));
  WriteBytes(sandbox.root() / "evil.iwd", zip.Finish());
  RunResult run = sandbox.Run({"evil.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(FilesBelow(sandbox.root()),
            (std::vector<std::string>{".stderr", ".stdout", "bin/sound/kept.wav", "bin/zarvok.exe",
                                      "evil.iwd"}));
  for (const char* line :
       {"zarvok: evil.iwd: sound/a<b.wav: unsafe name (character not allowed on Windows); passed "
        "over\r\n",
        "zarvok: evil.iwd: sound/dot./x.wav: unsafe name (name ending in a dot or a space); passed "
        "over\r\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
}

TEST(WindowsTest, OutputDirectoryWithBackslashesAndListingWithCrLf) {
  BinarySandbox sandbox(testing::WindowsTarget());
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult written = sandbox.Run({"-n", "-o", "out\\nested", "sample.iwd"});
  EXPECT_EQ(written.status, 0);
  testing::ExpectSampleSoundsBelow(sandbox.root() / "out/nested");

  RunResult listed = sandbox.Run({"-l", "-i", "sound/music/*", "sample.iwd"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(
      listed.out,
      "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\r\n"
      "sound/music/tone_mono_22k.wav\t13624\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:01.022\r\n"
      "sound/music/tone_stereo_44k.wav\t47684\tstored\t2025-01-01\t12:00:00\t44100\t2\t"
      "0:01.010\r\n"
      "sample.iwd\t61308\t-\t-\t-\t-\t-\t0:00:02\ttotal: 2 sound entries\r\n");
}

// The open handle of an input denies write sharing: nothing writes over it.
TEST(WindowsTest, AConvertedInputIsNeverWrittenOver) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const std::vector<std::uint8_t> entry = FilledSound(2, 300, 0x44);
  WriteBytes(sandbox.root() / "loose/shot.wav", entry);
  RunResult converted = sandbox.Run({"-c", "-o", "loose", "loose/shot.wav"});
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(ReadBytes(sandbox.root() / "loose/shot.wav"), entry);
  EXPECT_EQ(sandbox.Run({"-c", "loose/shot.wav"}).status, 0);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "shot.wav"), testing::ExpectedFileFor(entry));
}

// Two inputs whose names differ only in case would be one file: the first
// is written, the second named and left alone.
TEST(WindowsTest, ConvertedInputsThatDifferOnlyInCaseShareNoOutput) {
  const struct {
    const char* first;
    const char* second;
    const char* written;
  } cases[] = {
      {"in1/Shot.wav", "in2/shot.wav", "Shot.wav"},
      {"in1/Été.wav", "in2/été.wav", "Été.wav"},
  };
  for (const auto& c : cases) {
    BinarySandbox sandbox(testing::WindowsTarget());
    WriteBytes(sandbox.root() / c.first, FilledSound(1, 20, 0x31));
    WriteBytes(sandbox.root() / c.second, FilledSound(2, 40, 0x32));
    std::string second = c.second;
    second[3] = '\\';
    RunResult run = sandbox.Run({"-n", "-c", "-o", "out", c.first, second});
    EXPECT_EQ(run.status, 1) << c.first;
    EXPECT_NE(run.err.find("zarvok: " + second + ": would be written as out\\"), std::string::npos)
        << run.err;
    EXPECT_EQ(FilesBelow(sandbox.root() / "out"), std::vector<std::string>{c.written});
    EXPECT_EQ(ReadBytes(sandbox.root() / "out" / c.written),
              testing::ExpectedFileFor(FilledSound(1, 20, 0x31)));
  }
}

// The command line is read in UTF-16: names beyond the ANSI code page reach
// the tool whole, and its texts name them in UTF-8.
TEST(WindowsTest, ArchiveAndOutputNamesBeyondTheAnsiCodePage) {
  BinarySandbox sandbox(testing::WindowsTarget());
  WriteBytes(sandbox.root() / "ドラム.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox.Run({"-n", "-o", "出力", "ドラム.iwd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Working\r\n\r\nOnto ドラム.iwd\r\n"), 0U) << run.out;
  EXPECT_NE(run.err.find("zarvok: ドラム.iwd: 4 sound files written"), std::string::npos)
      << run.err;
  testing::ExpectSampleSoundsBelow(sandbox.root() / "出力");
}

// The runtime expands no argument: an -i pattern that names files of the
// current directory reaches the tool as typed.
TEST(WindowsTest, IncludePatternsAreNeverExpanded) {
  BinarySandbox sandbox(testing::WindowsTarget());
  testing::WriteSampleTree(sandbox.root());
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult listed = sandbox.Run({"-l", "-i", "sound/music/*", "sample.iwd"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(
      listed.out,
      "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\r\n"
      "sound/music/tone_mono_22k.wav\t13624\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:01.022\r\n"
      "sound/music/tone_stereo_44k.wav\t47684\tstored\t2025-01-01\t12:00:00\t44100\t2\t"
      "0:01.010\r\n"
      "sample.iwd\t61308\t-\t-\t-\t-\t-\t0:00:02\ttotal: 2 sound entries\r\n");
}

// The tool's own expansion of archive paths: case ignored, sorted, the
// directory part kept, long names checked again (FindFirstFileW also matches
// "a.iwdx" by its short name), hidden files left out.
TEST(WindowsTest, WildcardArchivePathsAreExpandedInOrder) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const fs::path work = sandbox.root() / "work";
  ZipWriter zip;
  zip.Add("sound/a.wav", FilledSound(1, 10, 0x61));
  const std::vector<std::uint8_t> archive = zip.Finish();
  for (const char* name : {"c.IWD", "a.iwd", "B.iwd", "a.iwdx", ".hidden.iwd", "sub/z.iwd",
                           "sub/y.iwd", "sub/yy.iwd"}) {
    WriteBytes(work / name, archive);
  }
  RunResult run = sandbox.Run({"-l", "*.Iwd", "sub\\?.iwd", "missing/*.iwd"}, work);
  EXPECT_EQ(run.status, 1);
  // The archive that opens each total line.
  std::string totals;
  for (std::size_t end = 0, start = 0; (end = run.out.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = run.out.substr(start, end - start);
    if (line.ends_with("\ttotal: 1 sound entry")) {
      totals += line.substr(0, line.find('\t')) + " ";
    }
  }
  EXPECT_EQ(totals, "a.iwd B.iwd c.IWD sub\\y.iwd sub\\z.iwd ");
  EXPECT_NE(run.err.find("zarvok: missing/*.iwd: cannot be opened: "), std::string::npos)
      << run.err;
}

// What a terminal shows of Wine's console: its cursor moves undone, other
// escape sequences and carriage returns left out.
std::string ScreenText(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') continue;
    if (bytes[i] != '\x1b' || i + 1 == bytes.size() || bytes[i + 1] != '[') {
      text += bytes[i];
      continue;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end == bytes.size()) break;
    if (bytes[end] == 'C') {
      const std::string count = bytes.substr(i + 2, end - i - 2);
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
    i = end;
  }
  return text;
}

// A console window gets characters (WriteConsoleW), not bytes that it would
// read in its own code page: standard output, the lines of standard error
// and the message blocks of -n.
TEST(WindowsTest, AConsoleWindowShowsNamesBeyondItsCodePage) {
  BinarySandbox sandbox(testing::WindowsTarget());
  ZipWriter zip;
  zip.Add("sound/ドラム/ünï.wav", FilledSound(1, 10, 0x52), {.flags = 1U << 11, .crc32 = 0});
  WriteBytes(sandbox.root() / "ドラム.iwd", zip.Finish());
  RunResult run = sandbox.RunWrapped({"/bin/sh", "-c", "exec script -qfec \"$0 $*\" /dev/null"},
                                     {"-n", "ドラム.iwd", "ない.iwd"});
  const std::string screen = ScreenText(run.out);
  for (const char* shown :
       {"Onto ドラム.iwd\n", "zarvok: ドラム.iwd: sound/ドラム/ünï.wav: CRC-32 mismatch",
        "zarvok: ない.iwd: cannot be opened: ", "The file ない.iwd is broken"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/ドラム/ünï.wav"),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x52)));
}

// Under a terminal Wine gives the tool a console of its own, as Explorer does
// on a double-click: the box comes (and, with no display, goes at once), the
// hint stays, and the run ends with 64. Piped, the console is nobody's: the
// hint alone (EndToEndTest.NoArgumentsPrintsWorkingAndAHintAndEndsWithStatus64).
TEST(WindowsTest, NoArgumentsInAConsoleOfItsOwnEndsWithStatus64) {
  BinarySandbox sandbox(testing::WindowsTarget());
  RunResult run =
      sandbox.RunWrapped({"/bin/sh", "-c", "exec script -qfec \"$0 $*\" /dev/null"}, {});
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(ScreenText(run.out).find("zarvok: no archive given; see 'zarvok --help'"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(FilesBelow(sandbox.bin_dir()), std::vector<std::string>{"zarvok.exe"});
}

// Windows takes '\\' in a name for a separator, so each side of it is a
// level that is checked for links like those between '/'.
TEST(WindowsTest, NoNameReachesThroughALinkWhateverItsSeparators) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const fs::path out = sandbox.root() / "out";
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(out / "sound");
  fs::create_directories(outside / "sub");
  fs::create_directory_symlink(outside, out / "link");
  fs::create_directory_symlink(outside / "sub", out / "sound/inner");
  ZipWriter zip;
  zip.Add("link/a.wav", FilledSound(1, 10, 0x11));
  zip.Add("link\\b.wav", FilledSound(1, 10, 0x12));
  zip.Add("sound\\inner\\c.wav", FilledSound(1, 10, 0x13));
  zip.Add("sound/inner\\d.wav", FilledSound(1, 10, 0x14));
  zip.Add("sound\\x\\kept.wav", FilledSound(1, 10, 0x15));
  WriteBytes(sandbox.root() / "links.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "-o", "out", "links.iwd"});
  EXPECT_EQ(run.status, 1);
  // A name's own backslashes are shown doubled; a path's separators single.
  for (const char* line :
       {"zarvok: links.iwd: link/a.wav: out\\link is a symbolic link; passed over\r\n",
        "zarvok: links.iwd: link\\\\b.wav: out\\link is a symbolic link; passed over\r\n",
        "zarvok: links.iwd: sound\\\\inner\\\\c.wav: out\\sound/inner is a symbolic link; passed "
        "over\r\n",
        "zarvok: links.iwd: sound/inner\\\\d.wav: out\\sound/inner is a symbolic link; passed "
        "over\r\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(out / "sound/x/kept.wav"),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x15)));
}

// A short (8.3) name reaches the file or folder it stands for: such an
// entry is not let replace a file of another name, nor write into a folder
// of another name; one of the file's own name in other case is. Wine gives
// longsoundname.wav the short name LONG~AXR.WAV, longdirectoryname LONG~TX4.
TEST(WindowsTest, AShortNameNeverReachesTheFileOrFolderItStandsFor) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const fs::path out = sandbox.root() / "out";
  const std::vector<std::uint8_t> kept = {'k', 'e', 'e', 'p'};
  WriteBytes(out / "s/longsoundname.wav", kept);
  WriteBytes(out / "s/othersoundname.wav", kept);
  fs::create_directories(out / "longdirectoryname");
  ZipWriter zip;
  zip.Add("s/LONG~AXR.WAV", FilledSound(1, 10, 0x21));
  zip.Add("s/OtherSoundName.wav", FilledSound(1, 10, 0x22));
  zip.Add("LONG~TX4/z.wav", FilledSound(1, 10, 0x23));
  WriteBytes(sandbox.root() / "alias.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "-o", "out", "alias.iwd"});
  EXPECT_EQ(run.status, 1);
  for (const char* line :
       {"zarvok: alias.iwd: s/LONG~AXR.WAV: cannot write out\\s/LONG~AXR.WAv: it is the short "
        "name of longsoundname.wav\r\n",
        "zarvok: alias.iwd: LONG~TX4/z.wav: cannot write out\\LONG~TX4/z.wav: cannot create "
        "out\\LONG~TX4: it is the short name of longdirectoryname\r\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  EXPECT_EQ(ReadBytes(out / "s/longsoundname.wav"), kept);
  EXPECT_EQ(ReadBytes(out / "s/othersoundname.wav"),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x22)));
  EXPECT_EQ(FilesBelow(out),
            (std::vector<std::string>{"s/longsoundname.wav", "s/othersoundname.wav"}));
}

// An entry named like the short name of an earlier, larger one waits for it
// at any -j: the files and the status are those of -j 1, where the earlier
// file is in place first and the alias is refused.
TEST(WindowsShortNameTest, AnAliasOfAnEarlierEntryIsRefusedAtEveryJobCount) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const std::vector<std::uint8_t> large = FilledSound(1, 8U << 20, 0x31);
  ZipWriter zip;
  zip.Add("s/longsoundname.wav", large);
  zip.Add("s/LONG~AXR.WAV", FilledSound(1, 10, 0x32));
  WriteBytes(sandbox.root() / "alias.iwd", zip.Finish());
  for (const char* jobs : {"1", "16"}) {
    fs::remove_all(sandbox.root() / "out");
    RunResult run = sandbox.Run({"-n", "-j", jobs, "-o", "out", "alias.iwd"});
    EXPECT_EQ(run.status, 1) << jobs << " jobs";
    EXPECT_NE(run.err.find("zarvok: alias.iwd: s/LONG~AXR.WAV: cannot write out\\s/LONG~AXR.WAv: "
                           "it is the short name of longsoundname.wav\r\n"),
              std::string::npos)
        << jobs << " jobs: " << run.err;
    EXPECT_EQ(FilesBelow(sandbox.root() / "out"), std::vector<std::string>{"s/longsoundname.wav"})
        << jobs << " jobs";
    EXPECT_EQ(ReadBytes(sandbox.root() / "out/s/longsoundname.wav"),
              testing::ExpectedFileFor(large))
        << jobs << " jobs";
  }
}

// Past MAX_PATH the calls need the long form, from an absolute and from a
// relative output directory alike.
TEST(WindowsTest, PathsLongerThanMaxPathAreWritten) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const std::string deep = "sound/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                           std::string(100, 'c') + "/long.wav";
  ZipWriter zip;
  zip.Add(deep, FilledSound(1, 10, 0x51));
  WriteBytes(sandbox.root() / "deep.iwd", zip.Finish());
  EXPECT_EQ(sandbox.Run({"-n", "deep.iwd"}).status, 0);
  EXPECT_EQ(sandbox.Run({"-n", "-o", "out", "deep.iwd"}).status, 0);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / deep),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x51)));
  EXPECT_EQ(ReadBytes(sandbox.root() / "out" / deep),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x51)));
}

// Each level of a chain is opened from the one above it, not by a path
// walked again from the root (which took some 50 s for 1,000 levels under
// Wine): a chain of 300 levels, its path past MAX_PATH twice over, is made
// and its files written.
TEST(WindowsTest, AVeryDeepChainIsMadeLevelByLevel) {
  BinarySandbox sandbox(testing::WindowsTarget());
  constexpr int kLevels = 300;
  std::string deep;
  for (int level = 0; level < kLevels; ++level) deep += "d/";
  ZipWriter zip;
  zip.Add(deep + "x.wav", FilledSound(1, 10, 0x61));
  zip.Add(deep + "y.wav", FilledSound(1, 10, 0x62));
  WriteBytes(sandbox.root() / "deep.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "-q", "-o", "out", "deep.iwd"});
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 1000);
  EXPECT_EQ(ReadBytes(sandbox.root() / "out" / (deep + "x.wav")),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x61)));
  EXPECT_EQ(ReadBytes(sandbox.root() / "out" / (deep + "y.wav")),
            testing::ExpectedFileFor(FilledSound(1, 10, 0x62)));
}

}  // namespace
}  // namespace zarvok
