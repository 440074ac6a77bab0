// The command line: switches before the two file names, the usage cases and the names
// that the defines file could not hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace zspack {
namespace {

// What a run is expected to take from the command line; the defaults are the values the
// options have before any switch.
struct Expected {
  // kRun is the only status for which the option fields are checked.
  CommandLineStatus status = CommandLineStatus::kRun;
  // 4 stands for all songs; -s0 to -s3 pick a single one.
  int16_t song = 4;
  // The start address when no -a switch is given.
  uint32_t start = 0x1000;
  // The two crunch switches set separate fields: "-c" (or "-C" with any tail) sets CrunchFlag, and
  // exactly "--crunch" sets RunCrunchStage.
  bool crunch = false;       // "-c"
  bool crunchStage = false;  // "--crunch"
  bool psid = false;
  // The byte after "-p" minus 48, with no range check. 'A' (65) gives 17, byte 0xFF (255) gives
  // 207, and a blank (32) gives -16.
  int16_t sidType = 0;
  // An index into the arguments counted with the program name as 0. For {"-s1", "-c", "song.prg"}
  // it is 3, where the scan stopped. When every argument is a switch it is one past the last, as
  // with 4 for three switches.
  int inputIndex = 1;
  // It stays empty when the scan runs out of arguments before a name.
  std::string input = "";
  std::string output = "";
};

// One command line per row, together with what the parser must make of it.
struct CommandLineCase {
  const char* name;
  // The test adds "zspack" in front, as argv[0] would be.
  std::vector<std::string> args;  // without the program itself
  Expected expected;
};

// These short names keep the case table readable. kRun is also the status compared against in the
// test body.
constexpr CommandLineStatus kRun = CommandLineStatus::kRun;
constexpr CommandLineStatus kTooFew = CommandLineStatus::kTooFewArguments;
constexpr CommandLineStatus kBadSwitch = CommandLineStatus::kBadSwitch;
constexpr CommandLineStatus kBadName = CommandLineStatus::kBadOutputName;

// Both names are 300 characters long. The output ends in '!' so that a cut name could not pass by
// accident.
const std::string kLongName(300, 'n');
const std::string kLongOutput = std::string(299, 'o') + "!";

// Two rules decide a row. With exactly two arguments, both are names even when they look like
// switches ("-a2OO0" is the input, not a bad switch). With more, switches are read until the first
// argument that does not start with '-'. For -a the four characters after "-a" must all be hex
// digits, and "-a12345" gives 0x1234. A bad switch is reported before the output name is checked,
// as the last row shows.
const CommandLineCase kCases[] = {
    // Fewer than two arguments: the usage text.
    {"NoArgument", {}, {.status = kTooFew}},
    {"OneFileName", {"song.prg"}, {.status = kTooFew}},
    {"OneSwitchOnly", {"-s1"}, {.status = kTooFew}},
    {"OneEmptyArgument", {""}, {.status = kTooFew}},

    // Exactly two arguments are the two names, whatever they look like.
    {"TwoNames", {"song.prg", "out"}, {.input = "song.prg", .output = "out"}},
    {"TwoArgumentsSwitchIsTheInput", {"-s1", "song.prg"}, {.input = "-s1", .output = "song.prg"}},
    {"TwoArgumentsBadSwitchIsTheInput", {"-a2OO0", "out"}, {.input = "-a2OO0", .output = "out"}},
    {"TwoArgumentsOutputEmpty", {"song.prg", ""}, {.input = "song.prg", .output = ""}},

    // The switch scan ends at the first argument that is not a switch.
    {"SwitchesThenOneNameLeaveOutputEmpty",
     {"-s1", "-c", "song.prg"},
     {.song = 1, .crunch = true, .inputIndex = 3, .input = "song.prg", .output = ""}},
    {"ThirdFileNameIgnored", {"song.prg", "out", "extra"}, {.input = "song.prg", .output = "out"}},
    {"SwitchAfterInputIsTheOutputName",
     {"-s1", "song.prg", "-s2", "x"},
     {.song = 1, .inputIndex = 2, .input = "song.prg", .output = "-s2"}},
    {"BadSwitchAfterTheNamesNotLookedAt",
     {"song.prg", "out", "-s9"},
     {.input = "song.prg", .output = "out"}},
    {"ThreeSwitchesNameNoInput",
     {"-s1", "-c", "-p2"},
     {.song = 1, .crunch = true, .psid = true, .sidType = 2, .inputIndex = 4}},
    {"FourSwitchesNameNoInput", {"-c", "-x", "-c", "-"}, {.crunch = true, .inputIndex = 5}},
    {"EmptyArgumentIsNotASwitch",
     {"", "song.prg", "out"},
     {.input = "", .output = "song.prg"}},
    {"EmptyArgumentEndsTheScan",
     {"-s2", "", "out"},
     {.song = 2, .inputIndex = 2, .input = "", .output = "out"}},

    // -aXXXX: exactly four hexadecimal digits at characters 3 to 6.
    {"StartAddressLowerCaseSwitch",
     {"-a2000", "song.prg", "out"},
     {.start = 0x2000, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressUpperCaseSwitch",
     {"-A2000", "song.prg", "out"},
     {.start = 0x2000, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressLowerCaseDigits",
     {"-aff00", "song.prg", "out"},
     {.start = 0xFF00, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressMixedCaseDigits",
     {"-aAbCd", "song.prg", "out"},
     {.start = 0xABCD, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressZero",
     {"-a0000", "song.prg", "out"},
     {.start = 0x0000, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressFifthDigitIgnored",
     {"-a12345", "song.prg", "out"},
     {.start = 0x1234, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressFiveCharactersGiveFourDigits",
     {"-a10000", "song.prg", "out"},
     {.start = 0x1000, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressLongTailIgnored",
     {"-a1234" + std::string(294, 'x'), "song.prg", "out"},
     {.start = 0x1234, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"StartAddressLaterSwitchStartsFromZero",
     {"-affff", "-a0001", "song.prg", "out"},
     {.start = 0x0001, .inputIndex = 3, .input = "song.prg", .output = "out"}},
    {"StartAddressLetterO", {"-a2OO0", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressFirstDigitNotHex", {"-ag000", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressFourthDigitNotHex", {"-a200g", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressBlankDigit", {"-a20 0", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressTwoDigits", {"-a12", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressThreeDigits", {"-a123", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressNoDigits", {"-a", "song.prg", "out"}, {.status = kBadSwitch}},
    {"StartAddressBadAfterGoodOne", {"-a2000", "-a20x0", "song.prg", "out"}, {.status = kBadSwitch}},

    // -sX: songs 0 to 3, or 4 for all of them.
    {"SongLaterSwitchWins",
     {"-s2", "-s3", "song.prg", "out"},
     {.song = 3, .inputIndex = 3, .input = "song.prg", .output = "out"}},
    {"SongZero",
     {"-s0", "song.prg", "out"},
     {.song = 0, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"SongFourIsAllSongs",
     {"-s4", "song.prg", "out"},
     {.song = 4, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"SongUpperCaseSwitch",
     {"-S1", "song.prg", "out"},
     {.song = 1, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"SongOnlyThirdCharacterRead",
     {"-s12", "song.prg", "out"},
     {.song = 1, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"SongFive", {"-s5", "song.prg", "out"}, {.status = kBadSwitch}},
    {"SongBelowZero", {"-s/", "song.prg", "out"}, {.status = kBadSwitch}},
    {"SongLetter", {"-sa", "song.prg", "out"}, {.status = kBadSwitch}},
    {"SongWithoutDigit", {"-s", "song.prg", "out"}, {.status = kBadSwitch}},

    // -pX: the third character's byte value minus 48, unchecked.
    {"PsidOldSid",
     {"-p1", "song.prg", "out"},
     {.psid = true, .sidType = 1, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidZeroStillSetsTheFlag",
     {"-p0", "song.prg", "out"},
     {.psid = true, .sidType = 0, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidNineAccepted",
     {"-p9", "song.prg", "out"},
     {.psid = true, .sidType = 9, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidLetterA",
     {"-pA", "song.prg", "out"},
     {.psid = true, .sidType = 17, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidUpperCaseSwitch",
     {"-P2", "song.prg", "out"},
     {.psid = true, .sidType = 2, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidByteFF",
     {"-p\xFF", "song.prg", "out"},
     {.psid = true, .sidType = 207, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidBelowDigitZero",
     {"-p ", "song.prg", "out"},
     {.psid = true, .sidType = -16, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"PsidLaterSwitchWins",
     {"-p1", "-p3", "song.prg", "out"},
     {.psid = true, .sidType = 3, .inputIndex = 3, .input = "song.prg", .output = "out"}},
    {"PsidWithoutDigit", {"-p", "song.prg", "out"}, {.status = kBadSwitch}},

    // -c, --crunch and switches the packer does not know.
    {"Crunch",
     {"-c", "song.prg", "out"},
     {.crunch = true, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"CrunchUpperCaseWithTail",
     {"-Cxyz", "song.prg", "out"},
     {.crunch = true, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"UnknownLetterIgnored",
     {"-x", "song.prg", "out"},
     {.inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"DigitAsLetterIgnored",
     {"-1", "song.prg", "out"},
     {.inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"LoneDashIgnored",
     {"-", "song.prg", "out"},
     {.inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"DoubleDashIgnored",
     {"--", "song.prg", "out"},
     {.inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"DoubleDashCrunch",
     {"--crunch", "song.prg", "out"},
     {.crunchStage = true, .inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"DoubleDashCrunchAmongOtherSwitches",
     {"-s1", "--crunch", "-c", "song.prg", "out"},
     {.song = 1, .crunch = true, .crunchStage = true, .inputIndex = 4, .input = "song.prg", .output = "out"}},
    {"DoubleDashCrunchIsTheInputOfTwoArguments", {"--crunch", "out"}, {.input = "--crunch", .output = "out"}},
    {"DoubleDashCrunchyIgnored",
     {"--crunchy", "song.prg", "out"},
     {.inputIndex = 2, .input = "song.prg", .output = "out"}},
    {"AllSwitchesTogether",
     {"-x", "-s0", "-aC000", "-c", "-p2", "song.prg", "out"},
     {.song = 0, .start = 0xC000, .crunch = true, .psid = true, .sidType = 2, .inputIndex = 6,
      .input = "song.prg", .output = "out"}},

    // Names are taken whole, however long.
    {"LongNamesKeptWhole",
     {kLongName, kLongOutput},
     {.input = kLongName, .output = kLongOutput}},
    {"LongNamesAfterSwitchKeptWhole",
     {"-c", kLongName, kLongOutput},
     {.crunch = true, .inputIndex = 2, .input = kLongName, .output = kLongOutput}},

    // The output name goes into a string of the defines file.
    {"OutputNameWithQuote", {"song.prg", "a\"b"}, {.status = kBadName}},
    {"OutputNameWithLineFeed", {"song.prg", "a\nb"}, {.status = kBadName}},
    {"OutputNameWithCarriageReturn", {"song.prg", "out\r"}, {.status = kBadName}},
    {"OutputNameWithTab", {"-s1", "song.prg", "x\ty"}, {.status = kBadName}},
    {"OutputNameWithUnitSeparator", {"song.prg", "a\x1F"}, {.status = kBadName}},
    {"OutputNameWithQuoteAfterSwitches", {"-c", "-s1", "song.prg", "\""}, {.status = kBadName}},
    {"OutputNameWithBlank", {"song.prg", "my tune"}, {.input = "song.prg", .output = "my tune"}},
    {"OutputNameWithBackslash", {"song.prg", "a\\b"}, {.input = "song.prg", .output = "a\\b"}},
    {"OutputNameWithDelete", {"song.prg", "a\x7F"}, {.input = "song.prg", .output = "a\x7F"}},
    {"OutputNameWithLatin1Letter",
     {"song.prg", "f\xFCr"},
     {.input = "song.prg", .output = "f\xFCr"}},
    {"InputNameWithQuoteIsFine", {"a\"b", "out"}, {.input = "a\"b", .output = "out"}},
    {"NameAfterTheOutputNotChecked",
     {"song.prg", "out", "a\"b"},
     {.input = "song.prg", .output = "out"}},
    {"BadSwitchReportedBeforeBadOutputName", {"-s9", "song.prg", "a\"b"}, {.status = kBadSwitch}},
};

// gtest uses this to print a case, so a failing row is shown by its name rather than as raw struct
// bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// The fixture carries only the parameter.
class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// Parses each row's arguments and compares the status, then every option field for a run.
TEST_P(CommandLineTest, GivesTheExpectedOptions) {
  const CommandLineCase& c = GetParam();
  // The views point into c.args, which belong to the case stored by the suite and outlive this
  // test.
  std::vector<std::string_view> args = {"zspack"};
  for (const std::string& a : c.args) args.emplace_back(a);

  // The parser sees the same list an argv would give: the program name first, then the switches
  // and names.
  const CommandLine got = ParseCommandLine(args);

  // ASSERT stops the row here, so the option checks never run after a wrong status.
  ASSERT_EQ(got.status, c.expected.status);
  if (c.expected.status != kRun) return;  // the run ends before the options are used
  const PackOptions& o = got.options;
  EXPECT_EQ(o.RequestedSong, c.expected.song);
  EXPECT_EQ(o.StartAddress, c.expected.start);
  // This is checked separately from RunCrunchStage because "-c" and "--crunch" must not set each
  // other's field: DoubleDashCrunch leaves CrunchFlag false.
  EXPECT_EQ(o.CrunchFlag, c.expected.crunch);
  EXPECT_EQ(o.RunCrunchStage, c.expected.crunchStage);
  EXPECT_EQ(o.PsidFlag, c.expected.psid);
  EXPECT_EQ(o.SidType, c.expected.sidType);
  // This shows where the switch scan stopped, even when no input name follows.
  EXPECT_EQ(o.InputArgIndex, c.expected.inputIndex);
  // Names are compared whole. The long-name rows prove that nothing is cut at 255 or any other
  // length.
  EXPECT_EQ(o.InputName, c.expected.input);
  EXPECT_EQ(o.OutputName, c.expected.output);
}

// The suite is named Arguments; each instance takes the row's name.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                           // A std::string is built from the row's const char* name for gtest.
                           return std::string(info.param.name);
                         });

// An empty list, without even the program name, still gives the usage status rather than an index
// past the end.
TEST(CommandLine, WithoutEvenTheProgramNameShowsTheUsage) {
  EXPECT_EQ(ParseCommandLine({}).status, kTooFew);
}

}  // namespace
}  // namespace zspack
