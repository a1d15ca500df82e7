/*
 * Creates the music code's long-lived objects at start-up and deletes them at exit.
 * init_music_classes loads string lists from the folder "misc" and unpacks the scale records into
 * tables of number lists, indexed from 1 like the records. quit_music_classes clears each pointer
 * it deletes, so gs and jouer_temps_reel, which test theirs, still answer before start-up and
 * after exit. The playback manager is made only if its hooks are filled before init_music_classes
 * runs.
 */
#include "score/MusicClasses.h"

#include <string>

#include "framework/Arrays.h"
#include "framework/CApplication.h"
#include "platform/MusicFont.h"
#include "score/CMusicalSymbolManager.h"
#include "score/CTextBloc.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"
#include "framework/CString.h"
#include "score/ToolsManager.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "framework/ProgramPath.h"
#include "score/KeyboardWindow.h"

CArrayString* strings = nullptr;
CPlayRecordManager* mpr = nullptr;
PlayRecordHooks play_record_hooks = {};
CArrayString* scale_names = nullptr;
CArrayInt** scale_table = nullptr;
CArrayString* scale_chord_names = nullptr;
CArrayInt** scale_chord_table = nullptr;
CArrayString* chord_positions = nullptr;
CKeyboard* keyboard = nullptr;
CTextBloc* text_bloc_copy = nullptr;
View* vue[21] = {};
CArrayString* chord_note_names[2] = {nullptr, nullptr};

namespace {

const char* const kSupportAddress = "support@brindlecot.org";

// A new string list filled from list `id` of the resource file `file` of the folder "misc".
CArrayString* load_list(const char* file, short id)
{
    CString misc;
    program_path(&misc, "misc", nullptr);
    CArrayString* list = new CArrayString;
    list->load_strings(misc.get(), file, id);
    return list;
}

// Makes sure the music font can be drawn; warns once when it cannot.
void check_music_font()
{
    if (platform::MusicFont::get()) return;
    CString map;
    program_path(&map, "misc", "marcatino.map");
    std::string path(map.get());
    // The font loader is handed forward slashes, whatever separators the path came with.
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string error;
    if (platform::MusicFont::load(path, &error)) return;
    application->warning("Impossible d'installer la police musicale.",
                         "Contactez le support technique \xE0 l'adresse :", kSupportAddress, error.c_str());
}

// Taking the pointer by reference lets the global itself become null. Deleting null does nothing,
// so callers need no test for an object that was never made.
template <class T> void delete_and_clear(T*& p)
{
    delete p;
    p = nullptr;
}

}  // namespace

CArrayInt** build_scale_table(CArrayString* names)
{
    short count = names->total();
    // The parentheses zero the whole array, which leaves entry 0 null and keeps the other indices
    // equal to the record numbers.
    CArrayInt** table = new CArrayInt*[count + 1]();
    for (short i = 1; i <= count; i++) {
        CString* line = names->get(i);
        CArrayInt* notes = table[i] = new CArrayInt;
        short n = line->integer_param(2);
        // From parameter 3 on, the record holds four runs of n values. With n = 7, steps are 3 to
        // 9, pitches 10 to 16, low flags 17 to 23 and high flags 24 to 30.
        for (short j = 1; j <= n; j++) {
            short step = line->integer_param((short)(2 + j));
            short pitch = line->integer_param((short)(n + 2 + j));
            short low = line->integer_param((short)(2 * n + 2 + j));
            short high = line->integer_param((short)(3 * n + 2 + j));
            // A note takes two entries in a row, the packed code first: step 4 with pitch 7 gives
            // 0x0407 = 1031, then low flag 2 and high flag 1 give 18.
            notes->add((short)(((step & 0x7F) << 8) | (pitch & 0x7F)));
            notes->add((short)(high * 16 + low));
        }
    }
    return table;
}

CArrayInt** build_scale_chord_table(CArrayString* names)
{
    short count = names->total();
    CArrayInt** table = new CArrayInt*[count + 1]();
    for (short i = 1; i <= count; i++) {
        CString* line = names->get(i);
        CArrayInt* values = table[i] = new CArrayInt;
        short n = line->integer_param(2);
        for (short j = 1; j <= n; j++) values->add(line->integer_param((short)(2 + j)));
    }
    return table;
}

void free_scale_table(CArrayInt** table, short count)
{
    if (!table) return;
    // The count must match the one the table was built with, since the array does not hold its
    // length.
    for (short i = 1; i <= count; i++) delete table[i];
    delete[] table;
}

void init_music_classes()
{
    strings = load_list("MUSIC.RES", 78);
    cancel_internal_clipboard();  // empty, freeing what a copy left in it
    check_music_font();
    msm = new CMusicalSymbolManager;
    if (!msm->load_table("Marcatino"))
        application->warning("Impossible de lire la table des symboles musicaux", "misc\\mst-01.tbl", nullptr, nullptr);
    mpr = play_record_hooks.create ? play_record_hooks.create() : nullptr;
    chord_library = new CChordLibrary;
    chord_library->load();
    // The dictionary must be loaded by now, because its notation setting picks the list. This copy
    // is separate from the two in chord_note_names, so it is deleted on its own.
    note_names = load_list("MUSIC.RES", chord_library->notation == 1 ? 76 : 77);
    chord_note_names[0] = load_list("MUSIC.RES", 76);
    chord_note_names[1] = load_list("MUSIC.RES", 77);
    set_chord_note_lists(chord_note_names[0], chord_note_names[1]);
    scale_names = load_list("COMPOSER.RES", 3);
    scale_table = build_scale_table(scale_names);
    scale_chord_names = load_list("COMPOSER.RES", 4);
    scale_chord_table = build_scale_chord_table(scale_chord_names);
    chord_positions = load_list("COMPOSER.RES", 2);
    pal = new CToolsManager;
}

void quit_music_classes()
{
    delete_and_clear(strings);
    if (keyboard) {
        keyboard->write_prefs(0);
        delete_and_clear(keyboard);
    }
    delete_and_clear(pal);
    delete_and_clear(text_bloc_copy);
    // The tables go before their name lists, whose totals tell how many entries to delete.
    free_scale_table(scale_table, scale_names ? scale_names->total() : 0);
    scale_table = nullptr;
    delete_and_clear(scale_names);
    free_scale_table(scale_chord_table, scale_chord_names ? scale_chord_names->total() : 0);
    scale_chord_table = nullptr;
    delete_and_clear(scale_chord_names);
    delete_and_clear(chord_positions);
    cancel_internal_clipboard();
    delete_and_clear(note_names);
    // The chord code is told to drop the two lists before they are deleted.
    set_chord_note_lists(nullptr, nullptr);
    delete_and_clear(chord_note_names[0]);
    delete_and_clear(chord_note_names[1]);
    delete_and_clear(chord_library);
    if (mpr && play_record_hooks.destroy) play_record_hooks.destroy(mpr);
    mpr = nullptr;
    delete_and_clear(msm);
}

void jouer_temps_reel()
{
    if (mpr && play_record_hooks.pump) play_record_hooks.pump();
}

char* gs(short n)
{
    // One writable buffer serves all callers that ask for a missing text, so a caller must not
    // write into the result.
    static char unknown[] = "?";
    if (!strings || n < 1 || n > strings->total()) return unknown;
    return strings->get(n)->get();
}
