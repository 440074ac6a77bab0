#include "crunch/crunch_music.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/music_format.h"
#include "common/music_layout.h"

namespace zspack {

namespace {

constexpr WalkRule kPlayedTrack{WalkEnd::kTrackEnd, false};
constexpr WalkRule kPlayedSector{WalkEnd::kSectorEnd, true};

using Bytes = std::vector<uint8_t>;
using InstrumentValues = std::array<uint8_t, kInstrumentTableCount>;
using GlideBytes = std::array<uint8_t, 2>;

// What the packed songs reach, in the numbering the exploration left.
struct Reach {
  std::vector<int> tracks;  // 3 * song + voice
  std::array<uint8_t, kSectorCount> sectors{};
  std::array<uint8_t, kInstrumentCount> instruments{};
  std::array<uint8_t, kGlideCount> glides{};
  std::vector<uint8_t> pulseStarts, filterStarts;  // $F7 and $F6 parameters
  std::array<Bytes, kSectorCount> sectorBytes;     // through $FF
  FeatureFlags features;  // what the played entries call for
  bool followable = true;
};

// The tracks of the packed songs and the sectors they play.
void ReachTracks(const MusicImage& image, const WrittenLayout& plain, Reach& reach) {
  for (int s = 0; s < kSongCount; ++s) {
    if (!plain.songs[static_cast<size_t>(s)]) continue;
    for (int v = 0; v < kVoiceCount; ++v) {
      const int track = kVoiceCount * s + v;
      reach.tracks.push_back(track);
      const WalkResult walk = WalkEntries(image, TrackAddress(track), kPlayedTrack, [&](int, uint8_t value) {
        const EntryRange<TrackEntry>& entry = ClassifyTrackEntry(value);
        if (entry.kind == TrackEntry::kSector) reach.sectors[static_cast<size_t>(SelectedNumber(entry, value))] = 1;
        if (entry.feature) reach.features.Set(*entry.feature);
      });
      // A loop in the last entry takes its argument from the next track's first entry,
      // which crunching may renumber.
      reach.followable = reach.followable && walk.ended && plain.TrackLengthOf(track) <= kTrackEntries;
    }
  }
}

// What the reached sectors select and start, and their bytes.
void ReachSectors(const MusicImage& image, Reach& reach) {
  for (int n = 0; n < kSectorCount; ++n) {
    if (reach.sectors[static_cast<size_t>(n)] == 0) continue;
    const uint32_t start = SectorAddress(n);
    const WalkResult walk = WalkEntries(image, start, kPlayedSector, [&](int i, uint8_t value) {
      const EntryRange<SectorEntry>& entry = ClassifySectorEntry(value);
      const auto number = static_cast<size_t>(SelectedNumber(entry, value));
      if (entry.kind == SectorEntry::kGlide) reach.glides[number] = 1;
      if (entry.kind == SectorEntry::kInstrument) reach.instruments[number] = 1;
      if (entry.feature) reach.features.Set(*entry.feature);
      if (!HasParameter(i, kSectorEntries)) return;
      const uint8_t parameter = image.Byte(start + static_cast<uint32_t>(i) + 1);
      if (value == kPulseCommand) reach.pulseStarts.push_back(parameter);
      if (value == kFilterCommand) reach.filterStarts.push_back(parameter);
    });
    reach.followable = reach.followable && walk.ended;
    reach.sectorBytes[static_cast<size_t>(n)].resize(static_cast<size_t>(walk.length));
    image.ReadBytes(start, reach.sectorBytes[static_cast<size_t>(n)]);
  }
}

// The exploration walked these same sectors of every existing song, so every sector,
// glide and instrument reached here is one the plain pack writes.
Reach FindReach(const MusicImage& image, const WrittenLayout& plain) {
  Reach reach;
  ReachTracks(image, plain, reach);
  ReachSectors(image, reach);
  return reach;
}

// Old number to new number, kGone for what no packed song reaches, and the value that
// each new number stands for.
constexpr int kGone = -1;
template <typename Value, size_t N>
struct Merged {
  std::array<int, N> to{};
  std::vector<Value> kept;
};

// Numbers the distinct values of the reached entries 0.. in the order of their old
// numbers; the first entry of each value is the one kept.
template <typename Value, size_t N>
Merged<Value, N> Merge(const std::array<uint8_t, N>& reached, const std::array<Value, N>& values) {
  Merged<Value, N> merged;
  merged.to.fill(kGone);
  std::map<Value, int> numbers;
  for (size_t old = 0; old < N; ++old) {
    if (reached[old] == 0) continue;
    const auto [where, added] = numbers.try_emplace(values[old], static_cast<int>(numbers.size()));
    if (added) merged.kept.push_back(values[old]);
    merged.to[old] = where->second;
  }
  return merged;
}

// Bytes as a key of a map of tracks or sectors: GCC 12 takes the comparison of two byte
// vectors for a read past their ends (a false -Wstringop-overread), two strings it does not.
std::string AsKey(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct Programs {
  CrunchedTable wave, pulse, filter;
};

// The starts that point into a table: the given commands' and the reached instruments'.
std::vector<uint8_t> InstrumentStarts(const MusicImage& image, const Reach& reach, size_t column,
                                      const std::vector<uint8_t>& commandStarts) {
  std::vector<uint8_t> starts = commandStarts;
  for (uint32_t i = 0; i < kInstrumentCount; ++i) {
    if (reach.instruments[i] != 0) starts.push_back(image.Byte(kInstrumentColumns[column] + i));
  }
  return starts;
}

Programs CrunchPrograms(const MusicImage& image, const WrittenLayout& plain, const Reach& reach) {
  return {CrunchWaveTable(image, plain.waveRows, InstrumentStarts(image, reach, kAptb, {})),
          CrunchTwoColumnTable(image, addr::ptb1, plain.pulseRows, InstrumentStarts(image, reach, kPptb, reach.pulseStarts)),
          CrunchTwoColumnTable(image, addr::ftb1, plain.filterRows, InstrumentStarts(image, reach, kFptb, reach.filterStarts))};
}

// Instruments, their program pointers moved along.
Merged<InstrumentValues, kInstrumentCount> MergeInstruments(const MusicImage& image, const Reach& reach,
                                                            const Programs& programs) {
  std::array<InstrumentValues, kInstrumentCount> instruments{};
  for (uint32_t i = 0; i < kInstrumentCount; ++i) {
    for (size_t c = 0; c < kInstrumentTableCount; ++c) instruments[i][c] = image.Byte(kInstrumentColumns[c] + i);
    instruments[i][kAptb] = programs.wave.start[instruments[i][kAptb]];
    instruments[i][kPptb] = programs.pulse.start[instruments[i][kPptb]];
    instruments[i][kFptb] = programs.filter.start[instruments[i][kFptb]];
  }
  return Merge(reach.instruments, instruments);
}

Merged<GlideBytes, kGlideCount> MergeGlides(const MusicImage& image, const Reach& reach) {
  std::array<GlideBytes, kGlideCount> glides{};
  for (uint32_t g = 0; g < kGlideCount; ++g) glides[g] = {image.Byte(addr::gldtbl + g), image.Byte(addr::gldtbh + g)};
  return Merge(reach.glides, glides);
}

// The reached sectors with their selects and program starts renumbered; then the
// identical ones merge.
Merged<std::string, kSectorCount> MergeSectors(const Reach& reach, const Programs& programs,
                                               const std::array<int, kInstrumentCount>& instrumentTo,
                                               const std::array<int, kGlideCount>& glideTo) {
  std::array<std::string, kSectorCount> sectors;
  for (size_t n = 0; n < kSectorCount; ++n) {
    const Bytes& played = reach.sectorBytes[n];
    Bytes bytes = played;
    WalkEntries(std::span<const uint8_t>(played), kPlayedSector, [&](int i, uint8_t value) {
      const EntryRange<SectorEntry>& entry = ClassifySectorEntry(value);
      const auto at = static_cast<size_t>(i);
      const auto number = static_cast<size_t>(SelectedNumber(entry, value));
      if (entry.kind == SectorEntry::kGlide) bytes[at] = static_cast<uint8_t>(entry.first + glideTo[number]);
      if (entry.kind == SectorEntry::kInstrument) bytes[at] = static_cast<uint8_t>(entry.first + instrumentTo[number]);
      if (value == kPulseCommand) bytes[at + 1] = programs.pulse.start[played[at + 1]];
      if (value == kFilterCommand) bytes[at + 1] = programs.filter.start[played[at + 1]];
    });
    sectors[n] = AsKey(bytes);
  }
  return Merge(reach.sectors, sectors);
}

// A sector whose bytes end another, longer one is written inside it: the longest such
// host, the lowest-numbered of equal ones, is never itself a tail.
SectorPlaces PlaceTails(const std::vector<std::string>& sectors) {
  SectorPlaces places = kOwnSectorPlaces;
  for (size_t k = 0; k < sectors.size(); ++k) {
    const std::string& tail = sectors[k];
    SectorPlace place{static_cast<uint8_t>(k), 0};
    size_t hostLength = tail.size();
    for (size_t h = 0; h < sectors.size(); ++h) {
      const std::string& host = sectors[h];
      if (host.size() <= hostLength || !std::equal(tail.rbegin(), tail.rend(), host.rbegin())) continue;
      place = {static_cast<uint8_t>(h), static_cast<uint8_t>(host.size() - tail.size())};
      hostLength = host.size();
    }
    places[k] = place;
  }
  return places;
}

struct MergedTracks {
  std::array<Bytes, kTrackCount> bytes;  // each packed track as written, its sectors renumbered
  TrackLabels labels = kOwnTrackLabels;
};

// The packed tracks with their sectors renumbered; a track written before stands for
// every later one of the same bytes.
MergedTracks MergeTracks(const MusicImage& image, const WrittenLayout& plain, const Reach& reach,
                         const std::array<int, kSectorCount>& sectorTo) {
  MergedTracks merged;
  std::map<std::string, int> writtenTracks;
  for (const int track : reach.tracks) {
    Bytes played(static_cast<size_t>(plain.TrackLengthOf(track)));
    image.ReadBytes(TrackAddress(track), played);
    Bytes bytes = played;
    WalkEntries(std::span<const uint8_t>(played), kPlayedTrack, [&](int i, uint8_t value) {
      const EntryRange<TrackEntry>& entry = ClassifyTrackEntry(value);
      if (entry.kind != TrackEntry::kSector) return;
      bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(sectorTo[static_cast<size_t>(SelectedNumber(entry, value))]);
    });
    merged.labels[static_cast<size_t>(track)] =
        static_cast<uint8_t>(writtenTracks.try_emplace(AsKey(bytes), track).first->second);
    merged.bytes[static_cast<size_t>(track)] = std::move(bytes);
  }
  return merged;
}

// Everything crunching decides, before anything is written.
struct Plan {
  Programs programs;
  Merged<InstrumentValues, kInstrumentCount> instruments;
  Merged<GlideBytes, kGlideCount> glides;
  Merged<std::string, kSectorCount> sectors;
  SectorPlaces places = kOwnSectorPlaces;
  MergedTracks tracks;
};

void WriteRows(MusicImage& image, uint32_t first, const CrunchedTable& table) {
  for (size_t r = 0; r < table.column1.size(); ++r) {
    image.Set(first + static_cast<uint32_t>(r), table.column1[r]);
    image.Set(first + kPageSize + static_cast<uint32_t>(r), table.column2[r]);
  }
}

template <typename Range>
void WriteBytes(MusicImage& image, uint32_t first, const Range& bytes) {
  uint32_t at = first;
  for (const auto byte : bytes) image.Set(at++, static_cast<uint8_t>(byte));
}

// The crunched parts replace the old ones, each at its new number.
void WriteImage(const Plan& plan, MusicImage& image) {
  WriteRows(image, addr::wave, plan.programs.wave);
  WriteRows(image, addr::ptb1 + 1, plan.programs.pulse);
  WriteRows(image, addr::ftb1 + 1, plan.programs.filter);
  for (size_t k = 0; k < plan.instruments.kept.size(); ++k) {
    for (size_t c = 0; c < kInstrumentTableCount; ++c) {
      image.Set(kInstrumentColumns[c] + static_cast<uint32_t>(k), plan.instruments.kept[k][c]);
    }
  }
  for (size_t k = 0; k < plan.glides.kept.size(); ++k) {
    image.Set(addr::gldtbl + static_cast<uint32_t>(k), plan.glides.kept[k][0]);
    image.Set(addr::gldtbh + static_cast<uint32_t>(k), plan.glides.kept[k][1]);
  }
  for (size_t k = 0; k < plan.sectors.kept.size(); ++k) WriteBytes(image, SectorAddress(static_cast<int>(k)), plan.sectors.kept[k]);
  for (size_t t = 0; t < kTrackCount; ++t) WriteBytes(image, TrackAddress(static_cast<int>(t)), plan.tracks.bytes[t]);
}

template <size_t N>
void MarkFirst(std::array<uint8_t, N>& marks, size_t first, size_t count) {
  marks.fill(0);
  for (size_t i = first; i < first + count && i < N; ++i) marks[i] = 1;
}

// What the crunched music uses: the closed-up numbers from 0, the rows kept, and the
// features of the packed songs alone.
void DescribeCrunched(const Plan& plan, const Reach& reach, Exploration& found) {
  const size_t instruments = plan.instruments.kept.size();
  found.entryFeatures = reach.features;
  found.counts.SectorCount = static_cast<int16_t>(plan.sectors.kept.size());
  found.counts.InstrumentCount = static_cast<int16_t>(instruments);
  found.counts.HighestInstrument =
      instruments == 0 ? std::nullopt : std::optional<int16_t>(static_cast<int16_t>(plan.instruments.kept.size() - 1));
  found.counts.GlideCount = static_cast<int16_t>(plan.glides.kept.size());
  MarkFirst(found.maps.SectorMap, 0, plan.sectors.kept.size());
  MarkFirst(found.maps.InstrumentMap, 0, instruments);
  MarkFirst(found.maps.GlideMap, 0, plan.glides.kept.size());
  if (plan.programs.wave.leftAsIs == LeftAsIs::kNo) MarkFirst(found.maps.WaveMap, 0, plan.programs.wave.column1.size());
  if (plan.programs.pulse.leftAsIs == LeftAsIs::kNo) MarkFirst(found.maps.PulseMap, 1, plan.programs.pulse.column1.size());
  if (plan.programs.filter.leftAsIs == LeftAsIs::kNo) MarkFirst(found.maps.FilterMap, 1, plan.programs.filter.column1.size());
  found.sectorPlaces = plan.places;
  found.trackLabels = plan.tracks.labels;
}

}  // namespace

// Each phase reads what the ones before it decided; nothing is written until all is decided.
CrunchReport CrunchMusic(MusicImage& image, Exploration& found, const WrittenLayout& plain) {
  CrunchReport report;
  const Reach reach = FindReach(image, plain);
  if (!reach.followable) {
    report.unfollowable = true;
    return report;
  }
  Plan plan;
  // The tables first: instruments and sectors compare by where their programs went.
  plan.programs = CrunchPrograms(image, plain, reach);
  plan.instruments = MergeInstruments(image, reach, plan.programs);
  plan.glides = MergeGlides(image, reach);
  plan.sectors = MergeSectors(reach, plan.programs, plan.instruments.to, plan.glides.to);
  plan.places = PlaceTails(plan.sectors.kept);
  plan.tracks = MergeTracks(image, plain, reach, plan.sectors.to);
  WriteImage(plan, image);
  DescribeCrunched(plan, reach, found);
  report.leftAsIs = {plan.programs.wave.leftAsIs, plan.programs.pulse.leftAsIs, plan.programs.filter.leftAsIs};
  return report;
}

}  // namespace zspack
