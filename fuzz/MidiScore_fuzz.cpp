// A Standard MIDI File opened as a score, as "Ouvrir" does with one: imported into the template,
// laid out and transcribed; what opens is saved, and the saved score reads back and saves again
// to the same bytes.
#include "FuzzInput.h"

#include "midi/MidiComposition.h"
#include "midi/MidiImport.h"
#include "score/Document.h"
#include "score/DocumentReader.h"
#include "score/DocumentWriter.h"
#include "score/MusicGlobals.h"
#include "score/Records.h"

#include <cstdlib>
#include <string>

namespace {

void close(Document* d)
{
    if (doc == d) doc = nullptr;
    destroy_document(d);
}

// Saves `d` at `path` with the measures' changing value drawn from a fixed seed; its bytes.
std::string saved(Document* d, const std::string& path)
{
    d->path->set(path.c_str());
    seed_measure_noise(7);
    if (!save_document(d)) std::abort();  // what opened could not be written
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    for (size_t n; f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    if (f) std::fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    static const bool hooked = [] {
        midi_composition_hooks = default_midi_composition_hooks();
        midi_composition_hooks.choose_soloists = accepter_sans_choix;
        return true;
    }();
    (void)hooked;
    const std::string path = fuzz::write_input("input.mid", data, size);
    if (!load_midi_document(path.c_str())) {
        if (!midi_import_error() && doc) std::abort();  // refused without a reason
        if (doc) close(doc);
        return 0;
    }
    Document* opened = doc;
    const std::string first = saved(opened, fuzz::path_of("first.bcc"));
    close(opened);
    Document* again = creer_document(fuzz::path_of("first.bcc").c_str(), "first.bcc");
    if (!ouvrir_document_texte(again)) std::abort();  // the program's own file refused
    const std::string second = saved(again, fuzz::path_of("second.bcc"));
    close(again);
    if (first != second) std::abort();  // what loads does not save and reload the same
    return 0;
}
