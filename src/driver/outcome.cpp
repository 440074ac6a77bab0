/*
 * Maps every way a run can end to what the console shows and how the process exits, and maps the
 * results of depacking and of reading a disk image onto those outcomes. Three constexpr tables
 * hold the rows, each indexed directly by its enum's value. A consteval check fails the build if a
 * row stands out of its key's place or a result table stops short of its last key, so a new enum
 * value needs its row at the same position. Both OutcomeFor overloads lead to a value for
 * ReportFor, whose row gives the message, exit code, whether to wait for a key and whether the
 * failure counts as a runtime error.
 */
#include "driver/outcome.h"

#include <array>

namespace zspack {

namespace {

// A failed run exits with 1 and an unusable command line with 2; read and write failures take
// numbers of their own.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
constexpr int kReadErrorNumber = 100;
constexpr int kWriteErrorNumber = 101;

using enum Outcome;

// Sized by kCount, so every Outcome has a row and each row's outcome must equal its index. An
// empty message gives no text from this table. kAssemblyFailed's message ends on "exit code " and
// is not a whole sentence. Only kPacked and the four file-creation and assembler rows wait for a
// key.
constexpr std::array<OutcomeReport, static_cast<size_t>(kCount)> kReports = {{
    {.outcome = kPacked, .message = "", .exitCode = 0, .waitForKey = true, .runtimeError = false},
    {.outcome = kUsage, .message = "", .exitCode = 0, .waitForKey = false, .runtimeError = false},
    {.outcome = kBadSwitch, .message = "", .exitCode = kUsageError, .waitForKey = false,
     .runtimeError = false},
    {.outcome = kBadOutputName,
     .message = "The outfile name must not contain double quotes or control characters, bailing out ...",
     .exitCode = kUsageError, .waitForKey = false, .runtimeError = false},
    {.outcome = kCannotOpenInput, .message = "Could not open infile, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kDirectoryLoops, .message = "The disk image's directory loops, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kFileLoops, .message = "The file's chain of sectors on the disk image loops, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kLinkOutsideImage,
     .message = "The disk image links to a track or sector it does not have, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kLinkBeyondTrack35,
     .message = "The disk image links to a track past 35, but it has 35 tracks, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kEmptyDiskFile, .message = "The file on the disk image is empty, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kLastSectorEmpty,
     .message = "The file on the disk image ends in a sector without data, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kRunsIntoDirectory,
     .message = "The file on the disk image runs into the directory, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kTooShort, .message = "The file is shorter than five bytes, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kNoEndRecord, .message = "The packed data ends before its end record, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kRunCutShort, .message = "The packed data ends inside a run record, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kTargetBelowImage, .message = "The target address lies below $403C, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kBeyondImage, .message = "The packed data reaches beyond $B3FF, bailing out ...",
     .exitCode = kFailed, .waitForKey = false, .runtimeError = false},
    {.outcome = kCannotCreateDefines, .message = "Could not create the_defines.a, bailing out ...",
     .exitCode = kFailed, .waitForKey = true, .runtimeError = false},
    {.outcome = kCannotCreateData, .message = "Could not create the_data.a, bailing out ...",
     .exitCode = kFailed, .waitForKey = true, .runtimeError = false},
    {.outcome = kCannotStartAssembler, .message = "Could not start ACME.exe, bailing out ...",
     .exitCode = kFailed, .waitForKey = true, .runtimeError = false},
    {.outcome = kAssemblyFailed, .message = "Assembling failed, ACME.exe exit code ",
     .exitCode = kFailed, .waitForKey = true, .runtimeError = false},
    {.outcome = kReadFailed, .message = "", .exitCode = kReadErrorNumber, .waitForKey = false,
     .runtimeError = true},
    {.outcome = kWriteFailed, .message = "", .exitCode = kWriteErrorNumber, .waitForKey = false,
     .runtimeError = true},
}};

// The outcome of each depacking result; kDone goes on to pack.
struct DepackOutcome {
  DepackStatus status;
  Outcome outcome;
};

// There is one row per DepackStatus, at its value. kDone maps to kPacked, so a depack that
// succeeds reads as a packed run.
constexpr auto kDepackOutcomes = std::to_array<DepackOutcome>({
    {.status = DepackStatus::kDone, .outcome = kPacked},
    {.status = DepackStatus::kTooShort, .outcome = kTooShort},
    {.status = DepackStatus::kNoEndRecord, .outcome = kNoEndRecord},
    {.status = DepackStatus::kRunCutShort, .outcome = kRunCutShort},
    {.status = DepackStatus::kTargetBelowImage, .outcome = kTargetBelowImage},
    {.status = DepackStatus::kBeyondImage, .outcome = kBeyondImage},
});

// The outcome of each way a disk image does not give the file; kFound goes on to pack.
struct DiskOutcome {
  DiskStatus status;
  Outcome outcome;
};

// kNoSuchFile shares kCannotOpenInput, so a name that picks no file on an image reads like an
// infile that cannot be opened. Every other disk failure has an outcome of its own.
constexpr auto kDiskOutcomes = std::to_array<DiskOutcome>({
    {.status = DiskStatus::kFound, .outcome = kPacked},
    {.status = DiskStatus::kNoSuchFile, .outcome = kCannotOpenInput},
    {.status = DiskStatus::kDirectoryLoops, .outcome = kDirectoryLoops},
    {.status = DiskStatus::kFileLoops, .outcome = kFileLoops},
    {.status = DiskStatus::kLinkOutsideImage, .outcome = kLinkOutsideImage},
    {.status = DiskStatus::kLinkBeyondTrack35, .outcome = kLinkBeyondTrack35},
    {.status = DiskStatus::kEmptyFile, .outcome = kEmptyDiskFile},
    {.status = DiskStatus::kLastSectorEmpty, .outcome = kLastSectorEmpty},
    {.status = DiskStatus::kRunsIntoDirectory, .outcome = kRunsIntoDirectory},
});

// Each row stands at its key's index, so a lookup is a plain index.
consteval bool RowsInEnumOrder() {
  for (size_t i = 0; i < kReports.size(); ++i) {
    if (static_cast<size_t>(kReports[i].outcome) != i) return false;
  }
  for (size_t i = 0; i < kDepackOutcomes.size(); ++i) {
    if (static_cast<size_t>(kDepackOutcomes[i].status) != i) return false;
  }
  for (size_t i = 0; i < kDiskOutcomes.size(); ++i) {
    if (static_cast<size_t>(kDiskOutcomes[i].status) != i) return false;
  }
  // The index loops above pass on a table cut short at its end, so the last key is checked here. A
  // row left out in the middle shifts the rest and fails above; a row left out at the end fails
  // here.
  return kDepackOutcomes.back().status == DepackStatus::kBeyondImage &&
         kDiskOutcomes.back().status == DiskStatus::kRunsIntoDirectory;
}
static_assert(RowsInEnumOrder(), "kReports, kDepackOutcomes and kDiskOutcomes must list their keys in the enums' order");

}  // namespace

const OutcomeReport& ReportFor(Outcome outcome) {
  // The lookup has no bounds check, so `outcome` must be one of the enum's listed values below
  // kCount.
  return kReports[static_cast<size_t>(outcome)];
}

Outcome OutcomeFor(DepackStatus status) {
  // Relies on the row order proven at compile time; `status` must be one of DepackStatus's listed
  // values.
  return kDepackOutcomes[static_cast<size_t>(status)].outcome;
}

Outcome OutcomeFor(DiskStatus status) {
  // Same as the depack lookup: `status` must be one of DiskStatus's listed values for the index to
  // land on its row.
  return kDiskOutcomes[static_cast<size_t>(status)].outcome;
}

}  // namespace zspack
