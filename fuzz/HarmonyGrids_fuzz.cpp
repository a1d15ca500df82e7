// The assistant's chord grids (the ".dat" files of "Misc/Harmony"): a grid read whole has a
// name, a key and a mark for each of its cells, within the grid's limits; anything else is
// refused with a reason and leaves the grid as it was.
#include "FuzzInput.h"

#include "chords/HarmonyGrid.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    HarmonyGrid grid;
    grid.name = "before";
    const HarmonyRead r = parse_harmony(bytes, "grille", &grid);
    if (r != HarmonyRead::ok) {
        if (grid.name != "before" || !grid.names.empty()) std::abort();  // a refusal changed the grid
        if (harmony_error_text(r, "grille").empty()) std::abort();  // refused without a reason
        return 0;
    }
    const size_t cells = grid.names.size();
    if (cells > (size_t)kHarmonyMaxCells || grid.nwch > kHarmonyMaxSide || grid.nhch > kHarmonyMaxSide) std::abort();
    if (grid.keys.size() != cells || grid.marks.size() != cells) std::abort();
    for (short m : grid.marks)
        if (m != kNoMark && (m < 0 || m > 100)) std::abort();
    if (grid.first_chord < 0 || grid.first_chord > grid.cells()) std::abort();
    return 0;
}
