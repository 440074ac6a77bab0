// Tunes on disk images and in PC64 files written by Debian's cc1541 and cbmconvert: zspack
// packs each from there as from the plain file, the console and every generated file byte
// for byte the same but for the input's name and the line naming the file taken. With
// acme the program or PSID file must be the same too. A row skips without its tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/demo_tune.h"
#include "support/process.h"

namespace zspack::testing {
namespace {

struct DiskRun {
  const char* name;
  std::string make;   // the shell command that writes the image from the tunes
  std::string input;  // as typed
  std::string plain;  // the file it must pack like
  std::string taken;
  std::vector<std::string> switches = {};
  std::string output = "out";  // what the assembler writes: the output name, .sid for a PSID file
};

void PrintTo(const DiskRun& c, std::ostream* os) { *os << c.name; }

const std::string kTunes = "-f MyTune -w demo.prg -f 'second' -w slow.prg -f 'LAST one' -w fast.prg";
const DiskRun kRuns[] = {
    {"D64PsidWithAcme", "cc1541 -n tunes " + kTunes + " work.d64", "work.d64:mytune", "demo.prg",
     "Program file \"MyTune\" on the disk image, 3 blocks.", {"-p2"}, "mytune.sid"},
    {"D64Star", "cc1541 -n tunes " + kTunes + " work.d64", "work.d64:l*", "fast.prg",
     "Program file \"LAST one\" on the disk image, 3 blocks."},
    {"D64ErrorBytes", "cc1541 " + kTunes + " e.d64 && head -c 683 /dev/zero | tr '\\0' '\\1' >>e.d64",
     "e.d64:SECOND", "slow.prg", "Program file \"second\" on the disk image, 3 blocks.", {"-s1"}},
    {"D64Of40Tracks", "cc1541 -4 " + kTunes + " work.d64", "work.d64:?ECON?", "slow.prg",
     "Program file \"second\" on the disk image, 3 blocks.", {"--crunch"}},
    {"D71", "cc1541 " + kTunes + " work.d71", "work.d71:last?ONE", "fast.prg",
     "Program file \"LAST one\" on the disk image, 3 blocks.", {"-a2000"}},
    {"D81", "cbmconvert -N -D8 work.d81 -n demo.prg slow.prg", "work.d81:SLOW", "slow.prg",
     "Program file \"slow\" on the disk image, 3 blocks."},
    {"D64AloneByCbmconvert", "cbmconvert -N -D4 one.d64 -n fast.prg", "one.d64", "fast.prg",
     "Program file \"fast\" on the disk image, 3 blocks.", {"-p1"}, "out.sid"},
    {"P00", "cbmconvert -N -P -n demo.prg", "demo.p00", "demo.prg", "Program file \"demo\" in the PC64 file, 3 blocks."},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class DiskImageRun : public ::testing::TestWithParam<DiskRun> {};

TEST_P(DiskImageRun, PacksAsThePlainFile) {
  const DiskRun& c = GetParam();
  const std::string tool = c.make.substr(0, c.make.find(' '));
  if (RunProcess("/bin/sh", {"-c", "command -v " + tool}, ".").exitCode != 0) {
    GTEST_SKIP() << tool << " is missing";
  }
  TempDir dir;
  const bool acme = RunProcess("/bin/sh", {"-c", "command -v acme"}, ".").exitCode == 0;
  for (const char* name : {"MakeMe.a", "PSID_header.a", "placeholder_player.a"}) {
    std::filesystem::copy_file(std::string(ZSPACK_SOURCE_DIR) + "/examples/" + name, dir / name);
  }
  if (acme) {
    ASSERT_EQ(RunProcess("/bin/sh", {"-c", "ln -s \"$(command -v acme)\" ACME.exe"}, dir.path()).exitCode, 0);
  } else {
    InstallStandInAssembler(dir, 0);
  }
  WriteBytes(dir / "demo.prg", DemoTuneFile());
  WriteBytes(dir / "slow.prg", DemoTune().Speed(0, 9).File());
  WriteBytes(dir / "fast.prg", DemoTune().Speed(1, 2).Arpspds(0, 0x22).File());
  const ProcessResult made = RunProcess("/bin/sh", {"-c", c.make}, dir.path());
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

  std::vector<std::string> results[2];
  for (const std::string& input : {c.plain, c.input}) {
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {input, c.output.substr(0, c.output.find('.'))});
    const ProcessResult run = RunZspack(args, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    results[input == c.input] = {run.out, ReadText(dir / "the_defines.a"), ReadText(dir / "the_data.a"),
                                 ReadText(dir / c.output)};
    std::filesystem::remove(dir / c.output);
  }
  const std::string reading = "Reading \"" + c.plain + "\" ... ok.\n";
  EXPECT_EQ(results[1][0], Replaced(results[0][0], reading, "Reading \"" + c.input + "\" ... ok.\n" + c.taken + "\n"));
  EXPECT_EQ(results[1][1], Replaced(results[0][1], c.plain, c.input));
  EXPECT_EQ(results[1][2], Replaced(results[0][2], c.plain, c.input));
  EXPECT_EQ(results[1][3], results[0][3]) << "the assembled program or PSID file differs";
  EXPECT_EQ(results[1][3].empty(), !acme) << "acme wrote no program";
}

INSTANTIATE_TEST_SUITE_P(Formats, DiskImageRun, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<DiskRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zspack::testing
