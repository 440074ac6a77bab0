/*
 * Drives one run from the banner to the exit code. Execute parses the command line and either
 * stops with a usage outcome or hands the options to Pack. Pack reads the input, depacks it,
 * writes the_defines.a and then the_data.a, and runs the assembler, stopping at the first failure.
 * Every path ends in Finish, which turns the outcome into console text or a runtime error, the key
 * wait and the exit code. Pack leaves two values for Finish: the assembler's exit code and the
 * lines to print after the message.
 */
#include "driver/run.h"

#include <cstdio>
#include <string>

#include "common/pack_state.h"
#include "common/text.h"
#include "driver/assembler.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/disk_lines.h"
#include "driver/file_writer.h"
#include "driver/key_wait.h"
#include "driver/outcome.h"
#include "driver/read_music_file.h"
#include "driver/usage_text.h"
#include "pack/pack_tune.h"

namespace zspack {

namespace {

class Run {
 public:
  explicit Run(std::span<const std::string_view> args) : args_(args) {}

  int Execute() {
    console_.Write(kBanner);
    // A banner that cannot be written ends the run as a write failure before the command line is
    // looked at.
    if (!console_.Flush()) return Finish(Outcome::kWriteFailed);
    const CommandLine commandLine = ParseCommandLine(args_);
    switch (commandLine.status) {
      case CommandLineStatus::kTooFewArguments:
        console_.Write(kUsageText);
        return Finish(Outcome::kUsage);
      case CommandLineStatus::kBadSwitch:
        console_.Write(kUsageText);
        return Finish(Outcome::kBadSwitch);
      case CommandLineStatus::kBadOutputName:
        // Unlike the two cases above, no usage text is written: only the outcome's own message
        // appears.
        return Finish(Outcome::kBadOutputName);
      case CommandLineStatus::kRun:
        break;
    }
    return Finish(Pack(commandLine.options));
  }

 private:
  Outcome Pack(const PackOptions& options) {
    console_.Write("Reading \"");
    console_.Write(options.InputName);
    console_.Write("\" ... ");
    const MusicFile file = ReadMusicFile(options.InputName);
    switch (file.status) {
      case ReadStatus::kCannotOpen: return Outcome::kCannotOpenInput;
      case ReadStatus::kReadFailed: return Outcome::kReadFailed;
      case ReadStatus::kNotOnDisk:
        // Only a missing file gets the image's program files listed after the message; a broken
        // image reports its status alone.
        if (file.disk.status == DiskStatus::kNoSuchFile) afterMessage_ = ListProgramFiles(file.disk.programs);
        return OutcomeFor(file.disk.status);
      case ReadStatus::kOk: break;
    }
    console_.Write("ok.\n");
    if (file.origin != InputOrigin::kPlainFile) console_.Write(DescribeTakenFile(file.origin, file.taken));
    console_.Write("Depacking data ... ");

    // About 60 KB: the image, the maps and the feature results of this one run.
    PackState state;
    PackedTune packed;
    PackTune(file.bytes(), options, state, packed);
    if (packed.depack != DepackStatus::kDone) {
      console_.Write("failed.\n");
      return OutcomeFor(packed.depack);
    }
    console_.Write("done.\n");
    console_.Write(packed.console);
    // Flushing here means a failing console stops the run before either generated file is created.
    if (!console_.Flush()) return Outcome::kWriteFailed;

    // kPacked here means go on: the defines file is written first, and a failure there leaves the
    // data file unwritten.
    const Outcome defines = WriteGenerated("the_defines.a", packed.defines, Outcome::kCannotCreateDefines);
    if (defines != Outcome::kPacked) return defines;
    const Outcome data = WriteGenerated("the_data.a", packed.data, Outcome::kCannotCreateData);
    if (data != Outcome::kPacked) return data;

    const AssemblerResult assembler = RunAssembler();
    if (!assembler.started) return Outcome::kCannotStartAssembler;
    assemblerExitCode_ = assembler.exitCode;
    // Any nonzero assembler exit code fails the run, and Finish appends that stored code to the
    // message.
    return assembler.exitCode == 0 ? Outcome::kPacked : Outcome::kAssemblyFailed;
  }

  static Outcome WriteGenerated(const char* name, const std::string& text, Outcome cannotCreate) {
    const WriteStatus status = WriteWholeFile(name, text);
    if (status == WriteStatus::kCannotCreate) return cannotCreate;
    return status == WriteStatus::kOk ? Outcome::kPacked : Outcome::kWriteFailed;
  }

  int Finish(Outcome outcome) {
    const OutcomeReport* report = &ReportFor(outcome);
    // Runtime-error outcomes print no console message, and afterMessage_ is written only together
    // with a message.
    if (!report->runtimeError && !report->message.empty()) {
      std::string line(report->message);
      if (outcome == Outcome::kAssemblyFailed) AppendNumber(line, assemblerExitCode_);
      line += '\n';
      console_.Write(line);
      console_.Write(afterMessage_);
    }
    // A failed flush turns even a successful pack into runtime error 101, so the exit code never
    // reports success when output was lost.
    if (!console_.Flush()) report = &ReportFor(Outcome::kWriteFailed);
    if (report->runtimeError) {
      // Nothing is left to tell if standard error fails too: the exit code still says it.
      std::string number;
      AppendNumber(number, report->exitCode);
      errors_.Write("Runtime error ");
      errors_.Write(number);
      errors_.Write("\n");
      errors_.Flush();
      return report->exitCode;
    }
    if (report->waitForKey) WaitForKey();
    return report->exitCode;
  }

  // A non-owning view, so the caller's arguments must outlive the Run.
  std::span<const std::string_view> args_;
  ConsoleWriter console_{stdout};
  ConsoleWriter errors_{stderr};
  int assemblerExitCode_ = 0;
  std::string afterMessage_;  // lines that follow the outcome's message
};

}  // namespace

// A fresh Run for each call, so an assembler code or trailing lines never carry over from an
// earlier call.
int RunZspack(std::span<const std::string_view> args) { return Run(args).Execute(); }

}  // namespace zspack
