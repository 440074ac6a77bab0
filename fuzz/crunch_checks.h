// Checks of a crunched pack against the plain pack of the same input: the music a player
// reaches through the two data files, their sizes, the console lines of the crunch stage
// and the features the crunched music asks of the player.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/pack_state.h"
#include "output/data_tables.h"
#include "pack/music_view.h"
#include "pack/pack_tune.h"

namespace zspack::fuzzing::detail {

// The values of a data file's "!by" lines: past the first line, which names the input, a
// tab only starts a line of values and a comma only separates two.
inline int CountValues(std::string_view data) {
  int values = 0;
  for (const char c : data.substr(std::min(data.find('\n'), data.size()))) values += (c == ',') + (c == '\t');
  return values;
}

// The pack compares the views of its plain and crunched music itself and says so when they
// differ, which the report check below rejects. With `viewAgain` the views are compared
// here as well, so that a pack that skips or botches its own comparison is caught too.
inline std::string CheckCrunched(const PackState& plain, const PackedTune& plainOut, const PackState& crunched,
                                 const PackedTune& crunchedOut, bool viewAgain = true) {
  const std::optional<int16_t> selected = plain.features.SelectedSong;
  if (crunched.features.SelectedSong != selected) return "crunch: the selected song changed";
  if (viewAgain) {
    MusicViewer viewer;
    const MusicView before = viewer.View(ResolveDataTables(plain.image, plain.layout));
    const MusicView after = viewer.View(ResolveDataTables(crunched.image, crunched.layout));
    if (before != after) return "crunch: the crunched data plays other music";
  }
  for (size_t f = 0; f < kFeatureCount; ++f) {
    if (crunched.features.flags[f] && !plain.features.flags[f]) {
      return "crunch: the crunched music needs " + std::string(kFeatureDefines[f]);
    }
  }

  // The exploration report as it is without crunching, then the crunch stage's lines, the
  // first of which counts the values the two data files hold.
  const std::string_view console = crunchedOut.console;
  if (!console.starts_with(plainOut.console)) return "crunch: the exploration report changed";
  const std::string_view lines = console.substr(plainOut.console.size());
  if (lines.find("Crunching would change the music") != std::string_view::npos) {
    return "crunch: the crunched music was refused";
  }
  const int plainBytes = CountValues(plainOut.data);
  const int crunchedBytes = CountValues(crunchedOut.data);
  if (crunchedBytes > plainBytes) return "crunch: the crunched data is larger";
  const std::string first = "Crunching music data ... " + std::to_string(plainBytes) + " -> " +
                            std::to_string(crunchedBytes) + " bytes.\n";
  if (!lines.starts_with(first)) return "crunch: the report does not count the values written, " + first;
  if (lines.substr(first.size()).starts_with("nothing crunched") &&
      (crunchedOut.defines != plainOut.defines || crunchedOut.data != plainOut.data)) {
    return "crunch: nothing was crunched, yet the texts changed";
  }
  return {};
}

}  // namespace zspack::fuzzing::detail
