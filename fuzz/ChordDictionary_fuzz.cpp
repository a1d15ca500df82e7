// The chord dictionary: the input is read as "CHORDS.DEF", then a chord of every type it holds is
// named and drawn as a chord symbol over it.
#include "FuzzInput.h"

#include "framework/Vector.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/MusicGlobals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    FILE* f = std::fopen(fuzz::write_input("CHORDS.DEF", data, size).c_str(), "rb");
    if (!f) std::abort();
    CChordLibrary library;
    library.load(f);
    std::fclose(f);
    chord_library = &library;
    for (short t = 1; t <= library.total(); t++) {
        CChord chord;
        chord.set_base_note(0);
        chord.set_alt_bass(516);
        chord.set_chord_id(library.get_id(t));
        delete_vect_dessin(library.create_chord_symbol(&chord));
    }
    chord_library = nullptr;
    return 0;
}
