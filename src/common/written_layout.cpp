#include "common/written_layout.h"

#include "common/pack_state.h"

namespace zspack {

namespace {

// The one place that decides whether a song is packed: it is in use, and it is the
// selected song or none is.
bool SongIsPacked(const Exploration& found, std::optional<int16_t> selected, int song) {
  return (!selected || *selected == song) && found.maps.SongMap[static_cast<size_t>(song)] != 0;
}

// The packed songs, and the length of every track their voices name.
void LayOutSongs(const MusicImage& image, const Exploration& found, WrittenLayout& layout) {
  for (int s = 0; s < kSongCount; ++s) {
    layout.songs[static_cast<size_t>(s)] = SongIsPacked(found, layout.selected, s);
    if (!layout.songs[static_cast<size_t>(s)]) continue;
    for (int v = 0; v < kVoiceCount; ++v) {
      const int named = layout.NamedTrack(s, v);
      int16_t& length = layout.trackLengths[ClampTo(named, kTrackCount)];
      if (length == 0) length = static_cast<int16_t>(TrackLength(image, TrackAddress(named)));
    }
  }
}

}  // namespace

WrittenLayout LayOutDataFile(const MusicImage& image, const Exploration& found, std::optional<int16_t> selected) {
  WrittenLayout layout;
  layout.selected = selected;
  layout.trackLabels = found.trackLabels;
  LayOutSongs(image, found, layout);
  for (int n = 0; n < kSectorCount; ++n) {
    if (found.maps.SectorMap[static_cast<size_t>(n)] == 0) continue;
    const SectorPlace place = found.sectorPlaces[static_cast<size_t>(n)];
    layout.sectors[static_cast<size_t>(n)] = {true, {place.host, place.offset}, static_cast<int16_t>(SectorLength(image, n))};
  }
  layout.listedSectors = std::clamp<int>(found.counts.SectorCount, 0, kSectorCount);
  layout.glideRows = found.counts.GlideCount;
  layout.instrumentRows = found.counts.InstrumentSlots();
  layout.waveRows = HighestMarked(found.maps.WaveMap) + 1;
  layout.pulseRows = HighestMarked(found.maps.PulseMap);
  layout.filterRows = HighestMarked(found.maps.FilterMap);
  return layout;
}

}  // namespace zspack
