/*
 * Reads back from the music image the bytes under each label of the data file, giving a DataTables
 * value that compares two packs table by table. ResolveDataTables follows the layout: the selected
 * song's arpspds byte or all of them, then each laid-out song's three tracks, speed and setting,
 * each labelled sector, and then the glide, instrument, wave and one-based pulse and filter
 * tables.
 */
#include "output/data_tables.h"

#include <algorithm>

namespace zspack {

namespace {

// A table written with `count` entries holds at least one, as WriteByteTable writes it.
std::vector<uint8_t> ReadTable(const MusicImage& image, uint32_t start, int count) {
  // A count of 0 or less still gives one byte, as the writer still emits the entry at `start`.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(count, 1)));
  image.ReadBytes(start, bytes);
  return bytes;
}

// Rows 1..count at indexes 1..count.
std::vector<uint8_t> ReadOneBasedTable(const MusicImage& image, uint32_t base, int count) {
  std::vector<uint8_t> rows = ReadTable(image, base + 1, count);
  // With count 3, bytes base+1..base+3 land at indexes 1..3 behind a leading 0.
  rows.insert(rows.begin(), 0);
  return rows;
}

}  // namespace

DataTables ResolveDataTables(const MusicImage& image, const WrittenLayout& layout) {
  DataTables tables;
  if (layout.selected) {
    tables.arpspds.push_back(image.Byte(addr::arpspds + ClampTo(*layout.selected, kSongCount)));
  } else {
    for (uint32_t s = 0; s < kSongCount; ++s) tables.arpspds.push_back(image.Byte(addr::arpspds + s));
  }
  for (int s = 0; s < kSongCount; ++s) {
    // Songs the layout leaves out get no entry, so `songs` holds only the written ones, in song
    // order.
    if (!layout.songs[static_cast<size_t>(s)]) continue;
    SongTables& song = tables.songs.emplace_back();
    for (int v = 0; v < kVoiceCount; ++v) {
      const int track = layout.NamedTrack(s, v);
      song.tracks[static_cast<size_t>(v)] = ReadTable(image, TrackAddress(track), layout.TrackLengthOf(track));
    }
    song.speed = image.Byte(SongRecordAddress(s) + kSongSpeedOffset);
    song.setting = image.Byte(SongRecordAddress(s) + kSongSettingOffset);
  }
  for (const WrittenSector& sector : layout.sectors) {
    // A tail is read where its label stands, inside its host.
    if (sector.labelled) tables.sectors.push_back(ReadTable(image, SectorAddress(sector.place.host) + sector.place.offset, sector.length));
  }
  tables.gldtbl = ReadTable(image, addr::gldtbl, layout.glideRows);
  tables.gldtbh = ReadTable(image, addr::gldtbh, layout.glideRows);
  for (size_t t = 0; t < kInstrumentTableCount; ++t) tables.instruments[t] = ReadTable(image, kInstrumentColumns[t], layout.instrumentRows);
  tables.wave = ReadTable(image, addr::wave, layout.waveRows);
  // The trans column shares the wave table's row count.
  tables.trans = ReadTable(image, addr::trans, layout.waveRows);
  tables.ptb1 = ReadOneBasedTable(image, addr::ptb1, layout.pulseRows);
  tables.ptb2 = ReadOneBasedTable(image, addr::ptb2, layout.pulseRows);
  tables.ftb1 = ReadOneBasedTable(image, addr::ftb1, layout.filterRows);
  tables.ftb2 = ReadOneBasedTable(image, addr::ftb2, layout.filterRows);
  return tables;
}

}  // namespace zspack
