/*
 * Keeps two sets of user settings, the numbered parameters and the computer-keyboard layouts that
 * play notes, each with its file and its modal dialog. Parameters travel as a plain
 * ParameterValues between the shared table, the text of the file and the dialog's controls, and
 * the score-following flag is brought into line after each read or write of the file. Layouts are
 * edited in place in their table, so both dialogs cancel by reading their file again. Key presses
 * are turned into notes through the current layout and sent out through hooks, with one note
 * sounding at a time.
 */
#include "app/Parametres.h"

#include "app/OpenDocument.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CResFile.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/Event.h"
#include "framework/UserFiles.h"
#include "midi/CMidi.h"
#include "platform/FileSystem.h"
#include "score/MusicSettings.h"
#include "score/Synthe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Numbered from 1, with entry 0 unused. Each entry is atomic by itself, not the table as a whole:
// while store_values runs, another thread can see new and old values side by side.
std::atomic<short> param[kParameterCount + 1];
// Indexed by layout, then by key position, both from 1. A zero character means that the position
// has no key; column 0 holds no key and is written to the file as zero.
char eqcla[kKeyLayouts + 1][kKeyPositions + 1] = {};
short eqmod = 1;
short playing_note = 0;
// Both hooks may stay null; each is tested before it is called, and the playing note is tracked
// all the same.
KeyEquivalentHooks key_equivalent_hooks = {nullptr, nullptr};
ParameterHooks parameter_hooks = {nullptr};

namespace {

// Score following's flag, set by parameter 24.
constexpr short kFollowParameterFlag = 8;
// The program's texts about the parameters: line 1 and 2 when "Parameters.txt" cannot be
// written.
constexpr short kParameterTexts = 141;
// The program's texts when a character is given to two notes of a layout: lines 1 to 3 around
// the character and the two notes' names, line 4 what to do.
constexpr short kKeyClashTexts = 142;
// The program's texts about the key equivalents: line 1 and 2 when "Keyboard.dat" cannot be
// written.
constexpr short kKeyboardFileTexts = 143;

struct ControlOf {
    short number;  // the parameter
    short item;  // the dialog's control
};
// Pop-ups whose entry is the value (1-based).
constexpr ControlOf kPopups[] = {
    {1, 29}, {2, 41},  {3, 30},  {4, 31},  {5, 32}, {6, 33},  {7, 34},  {8, 35},
    {9, 36}, {10, 37}, {11, 38}, {12, 39}, {15, 7}, {16, 11}, {17, 17}, {18, 18},
};
constexpr ControlOf kChecks[] = {{19, 42}, {20, 43}, {23, 49}, {24, 50}, {25, 51}, {26, 52}};
constexpr ControlOf kFields[] = {{13, 5}, {14, 6}};
// Here the entry chosen is an index into the synthesizer's percussion sounds, while the parameter
// holds the note of that sound, so these two need a conversion in both directions.
constexpr ControlOf kPercussionPopups[] = {{21, 47}, {22, 48}};

ParameterValues current_values()
{
    ParameterValues v{};
    for (short i = 1; i <= kParameterCount; i++) v.v[i] = param[i];
    return v;
}

void store_values(const ParameterValues& v)
{
    for (short i = 1; i <= kParameterCount; i++) param[i] = v.v[i];
}

// Changes this one bit and keeps the others of follow_flags: 3 becomes 11 when the parameter is
// on, and 11 becomes 3 again when it is off.
void apply_score_following()
{
    if (param[parameter::ScoreFollowing] != 0)
        follow_flags = (short)(follow_flags | kFollowParameterFlag);
    else
        follow_flags = (short)(follow_flags & ~kFollowParameterFlag);
}

// Appends to `out` without clearing it. False means that the file could not be opened; an empty
// file gives true and adds nothing.
bool read_file(const std::string& path, std::string* out)
{
    FILE* f = platform::open_file(path, "rb");
    if (!f) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out->append(buffer, n);
    std::fclose(f);
    return true;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    // A short write makes the callback return false, which tells write_file_whole that the content
    // is incomplete.
    return platform::write_file_whole(
        path, [&bytes](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

// A text that comes back null is given as an empty string, because a std::string cannot be built
// from a null pointer.
std::string text_line(short line, short texts = kParameterTexts)
{
    CString s;
    gr_string("MISC", "Brindlecot.res", texts, line, &s);
    return s.get() ? s.get() : "";
}

// The synthesizer definition of the MIDI output, null when there is none.
Synthe* output_synthesizer()
{
    if (!application || !application->midi) return nullptr;
    return get_synthe(application->midi->midi_prefs.synthe[1]);
}

}  // namespace

// ---- Plain values ----

ParameterValues default_parameter_values()
{
    // The place in this list is the parameter's number, so an entry added or moved shifts all
    // those after it. Entry 0 only fills the unused slot; entries 21 and 22, for example, are the
    // percussion notes 67 and 81, and entry 24, at 1, turns score following on.
    static constexpr short kDefaults[kParameterCount + 1] = {0,
                                                             keycode::Down,
                                                             keycode::Up,
                                                             keycode::Left,
                                                             keycode::Right,
                                                             keycode::PageDown,
                                                             keycode::PageUp,
                                                             keycode::Minus,
                                                             keycode::Plus,
                                                             keycode::Divide,
                                                             keycode::Times,
                                                             keycode::Space,
                                                             keycode::None,
                                                             50,
                                                             100,
                                                             drives::Nothing,
                                                             drives::SoloistVolume,
                                                             drives::Nothing,
                                                             1,
                                                             1,
                                                             0,
                                                             67,
                                                             81,
                                                             0,
                                                             1,
                                                             1,
                                                             0,
                                                             100,
                                                             2};
    ParameterValues v{};
    std::copy(std::begin(kDefaults), std::end(kDefaults), v.v);
    return v;
}

// The count goes first, on its own line, so that the reader knows how many values to expect; the
// values follow in number order, each with a blank after it.
std::string parameters_text(const ParameterValues& values)
{
    std::string text = std::to_string(kParameterCount) + "\n";
    for (short i = 1; i <= kParameterCount; i++) text += std::to_string(values.v[i]) + " ";
    return text;
}

// Returns how many values were taken and leaves the other entries of `values` as they were, so the
// caller fills them beforehand. For "3\n5 6" the count is 3, entries 1 and 2 become 5 and 6, the
// third read fails and the result is 2.
short parse_parameters_text(const std::string& text, ParameterValues* values)
{
    const char* p = text.c_str();
    int used = 0;
    short count = 0;
    if (std::sscanf(p, "%hd\n%n", &count, &used) != 1) return 0;
    p += used;
    // The table holds 28: a longer file from a later version gives its first 28.
    const short wanted = std::min<short>(count, kParameterCount);
    short taken = 0;
    for (short i = 1; i <= wanted; i++) {
        short v = 0;
        if (std::sscanf(p, "%hd%n", &v, &used) != 1) break;
        // `%n` gave the characters used by this number with the blanks before it, so the next read
        // starts just behind it.
        p += used;
        values->v[i] = v;
        taken++;
    }
    return taken;
}

void validate_parameters(ParameterValues* values)
{
    short& low = values->v[parameter::PressureMin];
    short& high = values->v[parameter::PressureMax];
    if (low < 0) low = 0;
    if (high > 100) high = 100;
    // Compared last, on the corrected values, and the lower end wins: 70 and 40 become 70 and 70,
    // while -10 and -5 become 0 and 0.
    if (low > high) high = low;
}

// ---- The parameters of the program ----

std::string parameters_file()
{
    return user_file("Parameters.txt");
}

// Changes the table alone; the file and the score-following flag stay as they are until a read or
// a write.
void init_param()
{
    store_values(default_parameter_values());
}

void read_parameters()
{
    // The defaults go in first, so that a missing file, or one with fewer values, leaves the
    // default in each entry it does not give.
    init_param();
    std::string text;
    if (read_file(parameters_file(), &text)) {
        ParameterValues v = current_values();
        parse_parameters_text(text, &v);
        store_values(v);
    }
    // Also needed without a file, since the defaults have a score-following value of their own.
    apply_score_following();
}

// The flag is applied even when the file could not be written, because the values in the table
// stay in force for this run. Returns 1 when written, else 0.
short write_parameters()
{
    const bool written = write_file(parameters_file(), parameters_text(current_values()));
    apply_score_following();
    return written ? 1 : 0;
}

// Fills the controls from the table; a control the dialog does not have is passed over. The
// percussion pop-ups must already hold their sounds, since an entry is chosen by its place in the
// list.
void set_param(CDialog* d)
{
    for (const ControlOf& c : kPopups)
        if (CPopup* p = d->popup(c.item)) p->set_cur(param[c.number]);
    for (const ControlOf& c : kChecks)
        if (CCheck* k = d->check(c.item)) k->set_value(param[c.number] ? 1 : 0);
    for (const ControlOf& c : kFields)
        if (CTextedit* t = d->te(c.item)) t->set_integer(param[c.number]);
    if (CSlider* s = d->slider(parameters_dialog::DelaySlider)) s->set_value(param[parameter::StyleDelayPercent]);
    Synthe* synth = output_synthesizer();
    for (const ControlOf& c : kPercussionPopups) {
        CPopup* p = d->popup(c.item);
        if (!p) continue;
        short chosen = 0;  // the last sound of that note
        // Bounded by both the synthesizer's sounds and the pop-up's entries. Without a synthesizer
        // the loop does not run and 0 is set, which get_param takes as no choice.
        for (short k = 1; synth && k <= synth->tot_percu && k <= p->total(); k++)
            if (synth->percu[k].note == param[c.number]) chosen = k;
        p->set_cur(chosen);
    }
}

void get_param(CDialog* d)
{
    // Starts from the values in force, so that a parameter with no control here, or with a pop-up
    // where nothing is chosen, goes back unchanged.
    ParameterValues v = current_values();
    for (const ControlOf& c : kPopups)
        if (CPopup* p = d->popup(c.item); p && p->get_cur() > 0) v.v[c.number] = p->get_cur();
    for (const ControlOf& c : kChecks)
        if (CCheck* k = d->check(c.item)) v.v[c.number] = k->get_value() ? 1 : 0;
    for (const ControlOf& c : kFields)
        if (CTextedit* t = d->te(c.item)) v.v[c.number] = t->get_integer();
    if (CSlider* s = d->slider(parameters_dialog::DelaySlider)) v.v[parameter::StyleDelayPercent] = s->get_value();
    // No sound chosen, or no synthesizer: the parameter keeps its note.
    Synthe* synth = output_synthesizer();
    for (const ControlOf& c : kPercussionPopups) {
        CPopup* p = d->popup(c.item);
        const short k = p ? p->get_cur() : 0;
        // The entry must be one of the synthesizer's sounds before it is used as an index; the
        // parameter then takes the note of that sound.
        if (synth && k >= 1 && k <= synth->tot_percu) v.v[c.number] = synth->percu[k].note;
    }
    // Done on the copy, before the shared table is touched, so that other readers never see the
    // unchecked pair typed in the dialog.
    validate_parameters(&v);
    store_values(v);
}

namespace {

// The user told that the parameters file could not be written (what was set stays in force
// for this run).
void tell_parameters_not_saved()
{
    const std::string l1 = text_line(1), l2 = text_line(2);
    if (application) application->warning(l1.c_str(), parameters_file().c_str(), l2.c_str());
}

}  // namespace

// Sets one parameter and saves the whole table at once. A number outside the table is ignored;
// when the file cannot be written the user is told, and the value stays set.
void keep_parameter(short number, short value)
{
    if (number < 1 || number > kParameterCount) return;
    param[number] = value;
    if (!write_parameters()) tell_parameters_not_saved();
}

short assistant_quantisation()
{
    constexpr short kFirstQuantisation = 1, kLastQuantisation = 4;
    // The stored value may lie outside the choices, so it is bounded at each use and not changed
    // in the table: 0 gives 1 and 9 gives 4.
    return std::clamp<short>(param[parameter::AssistantChoice], kFirstQuantisation, kLastQuantisation);
}

void keep_assistant_quantisation(short entry)
{
    keep_parameter(parameter::AssistantChoice, entry);
}

// Returns 1 when the dialog is to close, 0 when it stays open.
short parameters_dialog_item(CDialog* d, short item)
{
    switch (item) {
    case parameters_dialog::Ok:
        get_param(d);
        if (!write_parameters()) {
            tell_parameters_not_saved();
            // Returns before the file is read again: that would put its old values, or the
            // defaults, over what the user has just set.
            return 1;
        }
        if (parameter_hooks.style_delays_changed) parameter_hooks.style_delays_changed();
        read_parameters();
        return 1;
    // Reading the file again also undoes the Defaults button, which writes straight into the
    // table.
    case parameters_dialog::Cancel: read_parameters(); return 1;
    case parameters_dialog::Defaults:
        init_param();
        set_param(d);
        return 0;
    default: return 0;
    }
}

void parametres()
{
    CDialog* d = new CDialog("MISC", "Brindlecot.res", parameters_dialog::Number, default_dialog_handler, 0);
    // The lists are filled before set_param, which chooses an entry by its place and stops at the
    // list's length. Sounds are added in order from 1, so that entry k is sound k, as get_param
    // expects.
    if (Synthe* synth = output_synthesizer()) {
        for (const ControlOf& c : kPercussionPopups)
            if (CPopup* p = d->popup(c.item)) {
                p->clear();
                for (short k = 1; k <= synth->tot_percu; k++) p->add(synth->percu[k].nom);
            }
    }
    set_param(d);
    Event ev;
    // The loop ends when the modal run does or when a control asks to close; events of other types
    // are passed over.
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (parameters_dialog_item(d, ev.item)) break;
    }
    delete d;
}

// ---- Key equivalents ----

short equivalent_note(short layout, char c)
{
    if (layout < 1 || layout > kKeyLayouts) return 0;
    for (short k = 1; k <= kKeyPositions; k++)
        if (eqcla[layout][k] == c) return (short)(k + kFirstKeyNote - 1);
    return 0;
}

// Finds the first position whose character already stands at an earlier one: with the same letter
// at 2 and 5 it returns {2, 5}. Positions without a key are skipped, or two empty ones would count
// as a clash. With no clash, `first` is zero.
KeyClash repeated_key(const char (&layout)[kKeyPositions + 1])
{
    for (short second = 2; second <= kKeyPositions; second++)
        for (short first = 1; first < second && layout[second] != 0; first++)
            if (layout[first] == layout[second]) return {first, second};
    return {};
}

std::string keyboard_bytes()
{
    std::string bytes = std::to_string(eqmod) + "\n";
    for (short l = 1; l <= kKeyLayouts; l++) {
        // This zero starts each row in the file. After the first line it also ends the text that
        // sscanf sees in parse_keyboard_bytes, so that a blank used as the key of position 1 is
        // not skipped as white space.
        eqcla[l][0] = 0;
        // The length is given because a row may hold zeros, which would otherwise end the copy;
        // rows of equal size let the reader step from one to the next.
        bytes.append(eqcla[l], kKeyPositions + 1);
    }
    return bytes;
}

// Without a number at the start nothing changes. The layout number is bounded to the existing
// ones, since it is used as an index into the table.
void parse_keyboard_bytes(const std::string& bytes)
{
    short layout = 1;
    int used = 0;
    if (std::sscanf(bytes.c_str(), "%hd\n%n", &layout, &used) != 1) return;
    // The line ends at its first line feed; "%hd\n" also took the blanks after it.
    eqmod = std::clamp<short>(layout, 1, kKeyLayouts);
    size_t at = (size_t)used;
    // Only whole rows are copied: when the bytes end inside a row, that row and those after it
    // keep what they held.
    for (short l = 1; l <= kKeyLayouts && at + kKeyPositions + 1 <= bytes.size(); l++) {
        std::memcpy(eqcla[l], bytes.data() + at, kKeyPositions + 1);
        eqcla[l][0] = 0;
        at += kKeyPositions + 1;
    }
}

std::string keyboard_file()
{
    return user_file("Keyboard.dat");
}

// Clears the layouts before reading, so that a missing or short file leaves positions without
// keys. The dialog's Cancel uses it to drop the edits already stored in the table.
void load_equivalents_clavier()
{
    eqmod = 1;
    playing_note = 0;
    std::memset(eqcla, 0, sizeof eqcla);
    std::string bytes;
    if (read_file(keyboard_file(), &bytes)) parse_keyboard_bytes(bytes);
}

short write_equivalents_clavier()
{
    return write_file(keyboard_file(), keyboard_bytes()) ? 1 : 0;
}

// Shows the layout `eqmod`, with position k in the field FirstField + k - 1. A position without a
// key gives an empty text, as its first character is already the ending zero.
void show_equivalents(CDialog* d)
{
    if (CPopup* p = d->popup(equivalents_dialog::Layout)) p->set_cur(eqmod);
    for (short k = 1; k <= kKeyPositions; k++)
        if (CTextedit* t = d->te((short)(equivalents_dialog::FirstField + k - 1))) {
            const char text[2] = {eqcla[eqmod][k], 0};
            t->set_text(text);
        }
}

// Puts the fields into the layout `eqmod`, so it must run before `eqmod` moves to another layout.
// Only the first character of a field counts; an empty field removes the key.
void store_equivalents(CDialog* d)
{
    for (short k = 1; k <= kKeyPositions; k++)
        if (CTextedit* t = d->te((short)(equivalents_dialog::FirstField + k - 1))) {
            CString s;
            t->get_text(&s);
            eqcla[eqmod][k] = s.get() ? s.get()[0] : 0;
        }
}

namespace {

// The name of the note of position `k` as the dialog shows it.
std::string note_label(CDialog* d, short k)
{
    CLabel* l = d->label((short)(equivalents_dialog::FirstNoteLabel + k - 1));
    // Without a label text, the note's number stands in for its name.
    return l && l->text.get() ? l->text.get() : std::to_string(k + kFirstKeyNote - 1);
}

// The layout shown, once stored, gives no character to two notes; else the user is told which
// and false.
bool layout_keys_apart(CDialog* d)
{
    const KeyClash clash = repeated_key(eqcla[eqmod]);
    if (!clash.first) return true;
    const std::string key(1, eqcla[eqmod][clash.first]);
    // The bytes AB and BB are the French quotation marks in the Western single-byte character
    // sets; they set the character apart in the sentence.
    const std::string said = text_line(1, kKeyClashTexts) + " \xAB " + key + " \xBB " + text_line(2, kKeyClashTexts) +
        " " + note_label(d, clash.first) + " " + text_line(3, kKeyClashTexts) + " " + note_label(d, clash.second) + ".";
    const std::string todo = text_line(4, kKeyClashTexts);
    if (application) application->warning(said.c_str(), todo.c_str(), "", "");
    if (CTextedit* t = d->te((short)(equivalents_dialog::FirstField + clash.second - 1))) {
        t->set_focus(0);  // the second field, to change
        t->select_all();
    }
    return false;
}

// The user told that the key equivalents file could not be written (the layouts stay in force
// for this run).
void tell_equivalents_not_saved()
{
    const std::string l1 = text_line(1, kKeyboardFileTexts), l2 = text_line(2, kKeyboardFileTexts);
    if (application) application->warning(l1.c_str(), keyboard_file().c_str(), l2.c_str());
}

}  // namespace

// Returns 1 to close the dialog, 0 to keep it open. Both a change of layout and Ok first store the
// fields shown, then refuse to go on while one character stands for two notes.
short equivalents_dialog_item(CDialog* d, short item)
{
    switch (item) {
    case equivalents_dialog::Layout:
        store_equivalents(d);
        if (!layout_keys_apart(d)) {
            // The pop-up already shows the layout just chosen, while the fields still belong to
            // `eqmod`, so its entry is put back.
            if (CPopup* p = d->popup(equivalents_dialog::Layout)) p->set_cur(eqmod);  // it stays shown
            return 0;
        }
        // Reached only once the old layout is stored. The bound turns a pop-up with no choice, 0,
        // into layout 1.
        if (CPopup* p = d->popup(equivalents_dialog::Layout)) eqmod = std::clamp<short>(p->get_cur(), 1, kKeyLayouts);
        show_equivalents(d);
        return 0;
    case equivalents_dialog::Ok:
        store_equivalents(d);
        if (!layout_keys_apart(d)) return 0;
        // Kept for this run in any case; the user is told when the next start will not have them.
        if (!write_equivalents_clavier()) tell_equivalents_not_saved();
        return 1;
    // Edits go into the table at each change of layout, so they are undone by loading the file
    // again.
    case equivalents_dialog::Cancel: load_equivalents_clavier(); return 1;
    default: return 0;
    }
}

void edit_equivalents_clavier()
{
    CDialog* d = new CDialog("MISC", "Brindlecot.res", equivalents_dialog::Number, default_dialog_handler, 0);
    show_equivalents(d);
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (equivalents_dialog_item(d, ev.item)) break;
    }
    delete d;
}

// Takes a character for a key pressed and the character plus 1000 for a key released: 97 presses
// "a" and 1097 releases it.
void joue_equivalent_clavier(short c)
{
    const bool release = c >= 1000;
    const short note = equivalent_note(eqmod, (char)(release ? c - 1000 : c));
    if (release) {
        // Only the key of the sounding note stops it. With "a" pressed, then "b", the later
        // release of "a" leaves the note of "b" sounding.
        if (note != 0 && note == playing_note) {
            if (key_equivalent_hooks.note_off) key_equivalent_hooks.note_off(note);
            playing_note = 0;
        }
        return;
    }
    // A held key that repeats does not strike its note again; a key without a note also ends here
    // when nothing is sounding.
    if (note == playing_note) return;
    // The old note is stopped before the new one starts. A key without a note stops it too, and
    // then starts none.
    if (playing_note && key_equivalent_hooks.note_off) key_equivalent_hooks.note_off(playing_note);
    playing_note = note;
    if (note && key_equivalent_hooks.note_on) key_equivalent_hooks.note_on(note);
}

// Stops the sounding note without waiting for its key to be released. Clearing `playing_note`
// makes a second call do nothing, and a late release of that key is then ignored.
void release_equivalent_note()
{
    if (!playing_note) return;
    if (key_equivalent_hooks.note_off) key_equivalent_hooks.note_off(playing_note);
    playing_note = 0;
}
