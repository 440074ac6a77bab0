// MusicInspector: the music viewer's names of single instruments, glides and sectors of one
// pack's tables, and ReachParts: what a player reaches from that pack's songs; for tests
// that ask what a crunch left behind. Both depend on the tables alone.
#pragma once

#include <array>
#include <cstdint>

#include "common/pack_state.h"
#include "output/data_tables.h"
#include "pack/music_view.h"

namespace zspack::testing {

class MusicInspector : private MusicViewer {
 public:
  explicit MusicInspector(const DataTables& tables) : tables_(tables) { Look(tables_); }
  uint32_t Instrument(int number) { return MusicViewer::Instrument(number); }
  uint32_t Glide(int number) { return MusicViewer::Glide(number); }
  uint32_t Sector(int number) { return MusicViewer::Sector(number); }

 private:
  DataTables tables_;  // the viewer reads them while it names
};

// The rows and entries a player reaches from the songs, per table.
struct ReachedParts {
  RowMarks wave{}, pulse{}, filter{};
  std::array<uint8_t, kTableRows> instruments{}, glides{}, sectors{};
};
ReachedParts ReachParts(const DataTables& tables);

}  // namespace zspack::testing
