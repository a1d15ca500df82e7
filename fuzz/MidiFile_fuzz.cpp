// Standard MIDI Files: the input is imported as a score; what is imported stays within the
// score's limits, and a refusal says why.
#include "FuzzInput.h"

#include "midi/MidiImport.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string path = fuzz::write_input("input.mid", data, size);
    ScoreBuilder score(1, 1);
    if (!importer_midi(score.d, path.c_str())) {
        if (!midi_import_error()) std::abort();  // refused without a reason
        return 0;
    }
    if (score.d->sys[1]->tot_por < 1) std::abort();
    for (short s = 1; s <= score.d->tot_piste; s++)
        if (score.d->piste[s]->tot > PISTE_MAX_EVENTS) std::abort();
    return 0;
}
