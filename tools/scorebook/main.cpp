// scorebook [--midi] PROGRAM_DIR OUT_DIR SOURCE...: writes each melody SOURCE ("Name.txt") as the
// score document OUT_DIR/"Name.bcc": one treble staff with its key and time signature, laid out
// in pages as the program lays out scores (PROGRAM_DIR is the program directory, for the music
// font and the resources). Each measure is justified as the editor justifies it, so that the
// eighths and shorter notes are beamed by beat and the stems turn as the layout sets them. The
// score opens maximised in the page view. With --midi the score is exported instead as the
// Standard MIDI File OUT_DIR/"Name.mid" (format 1, one track a staff) by the program's own
// exporter: the themes of the composition assistant's bank.
//
// Source lines ('#' starts a comment line):
//   time U/L          the time signature (4/4 when absent)
//   key K             the key signature: K sharps, or -K flats (0 when absent)
//   tempo T           quarter notes a minute (100 when absent)
//   empty N           N empty measures (a score to write into)
//   instruments N     N instruments, each with its track and staff (1 when absent): staff 1
//                     the melody, the others the accompaniment that styles are arranged into
//                     (on their own MIDI channels, 10 the drums); the systems of the pages
//                     leave out the staves that hold no notes
//   title TEXT        the title, centred at the top of the first page
//   origin TEXT       the composer or the origin, on the right above the first system
//   chords C | G7 | - one chord name a measure ('-' keeps the chord in force), measures
//                     separated by '|'; the lines add up. Each chord is written as the play-along
//                     view writes a dropped chord: its chord block and its chord symbol
//   style [M] S@V     variation V of the accompaniment style S from measure M (1 when absent)
//                     on, written as a dropped style is. A score with chords or a style has
//                     sixteen instruments, and its accompaniment is arranged into their tracks
//                     as the play-along view arranges a composition
//   bass NOTES        measures of a second staff in the bass clef (a left hand or a bass line),
//                     written as the melody's and, like it, played from its notation: Start
//                     plays it with the band, a touch on it plays it as the finger goes
//   element K T NAME  an element of the score's composition library, numbered from 1 in the
//                     order given: K is rhythm, melody, chord or theme, T its type (1 a plain
//                     element, 2 the other kind)
//   uses 5 1 | - | 2 | the elements used from each measure on, by number, measures separated by
//                     '|' ('-' none); the lines add up. They are shown on a second staff whose
//                     every measure is in library mode (a score with uses has no bass)
// every other line holds notes, measures separated by '|': a note is a letter A to G, its octave
// (C4 is middle C) and its value (w whole, h half, q quarter, e eighth, s sixteenth), a '.'
// after the value dots it; a rest is R and its value. The key signature gives the sharps and
// flats; every measure must be full. The last measure ends on a final bar line. Texts are
// UTF-8. With --midi only the melody is exported.

#include "app/ViewArrangement.h"
#include "framework/CApplication.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Startup.h"
#include "layout/Justification.h"
#include "layout/PageLayout.h"
#include "layout/ScoreDrawing.h"
#include "midi/MidiExport.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"
#include "score/DocumentWriter.h"
#include "score/CLibUse.h"
#include "score/CLibrary.h"
#include "score/CTextBloc.h"
#include "score/MusicClasses.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"
#include "tools/TextBlocks.h"
#include "score/MeasureFlags.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Item {
    bool rest = false;
    short y = 0;  // staff position (26 the bottom line of the treble staff, 3 a step)
    short rythm = 3;  // value code
    bool dotted = false;
};

using Measures = std::vector<std::vector<Item>>;

// An element of the composition library: its kind (the class kind of `CLibrary`), type, name.
struct Element {
    short kind = KIND_LIB_MELODY, type = 1;
    std::string name;
};

// A style variation from a measure on.
struct StyleStart {
    short measure = 1;
    std::string style, variation;
};

struct Melody {
    short upper = 4, lower = 4, key = 0, tempo = 100, empty = 0, instruments = 1;
    Measures measures;
    Measures bass;  // the second staff, bass clef
    std::string title, origin;
    std::vector<std::string> chords;  // one a measure, empty: the chord in force goes on
    std::vector<StyleStart> styles;
    std::vector<Element> elements;
    std::vector<std::vector<short>> uses;  // the element numbers of each measure
};

// The clefs that the staves are written in, by the note on their bottom line.
enum class Clef { Treble, Bass };
// The instruments of a score with an accompaniment: the melody, the second staff and the
// style tracks.
constexpr short kBandInstruments = 16;
constexpr short kFinalBar = 4;
constexpr short kTitleSize = 18, kOriginSize = 11;
// Room above the first system of the first page for the title and the origin.
constexpr short kTitleRoom = 70;

// The kind of MIDI file the themes are exported as: a tempo track, then one track a staff.
constexpr short kMidiOneTrackAStaff = 3;

bool fail(const std::string& where, const std::string& why)
{
    std::fprintf(stderr, "scorebook: %s: %s\n", where.c_str(), why.c_str());
    return false;
}

// One note or rest token; false when it is not one.
bool parse_item(const std::string& t, Item* item, Clef clef = Clef::Treble)
{
    static const std::string values = "whqes";
    size_t i = 0;
    if (t.empty()) return false;
    if (t[0] == 'R') {
        item->rest = true;
        i = 1;
    } else {
        static const std::string letters = "CDEFGAB";
        const size_t step = letters.find(t[0]);
        if (step == std::string::npos || t.size() < 3 || !std::isdigit((unsigned char)t[1])) return false;
        const int octave = t[1] - '0';
        // E4 sits on the bottom line of the treble staff, G2 on that of the bass staff; each
        // diatonic step is 3 units up.
        const int from_bottom =
            clef == Clef::Treble ? (octave - 4) * 7 + (int)step - 2 : (octave - 2) * 7 + (int)step - 4;
        item->y = (short)(26 - 3 * from_bottom);
        i = 2;
    }
    if (i >= t.size()) return false;
    const size_t v = values.find(t[i]);
    if (v == std::string::npos) return false;
    item->rythm = (short)(v + 1);
    item->dotted = i + 1 < t.size() && t[i + 1] == '.';
    return i + 1 + (item->dotted ? 1 : 0) == t.size();
}

int32_t ticks(const Item& item)
{
    const int32_t base = 3840 >> item.rythm;
    return item.dotted ? base * 3 / 2 : base;
}

// The rest of a line after its first word, without the blanks around it.
std::string rest_of(std::istringstream& words)
{
    std::string text;
    std::getline(words, text);
    const size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// Adds the measures of a line of notes ("C4q D4q | ..."); `current` holds the measure not yet
// closed by a '|'.
bool read_notes(std::istringstream& tokens, Clef clef, const std::string& where, Measures* measures,
                std::vector<Item>* current)
{
    for (std::string t; tokens >> t;) {
        if (t == "|") {
            measures->push_back(*current);
            current->clear();
            continue;
        }
        Item item;
        if (!parse_item(t, &item, clef)) return fail(where, "not a note: " + t);
        current->push_back(item);
    }
    return true;
}

bool full_measures(const Measures& measures, int32_t length, const std::string& path, const char* staff)
{
    for (size_t k = 0; k < measures.size(); k++) {
        int32_t sum = 0;
        for (const Item& item : measures[k]) sum += ticks(item);
        if (sum != length) return fail(path, std::string(staff) + " measure " + std::to_string(k + 1) + " is not full");
    }
    return true;
}

bool read_melody(const std::string& path, Melody* m)
{
    std::ifstream in(path);
    if (!in) return fail(path, "cannot be read");
    std::string line;
    std::vector<Item> current, current_bass;
    std::vector<short> current_uses;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        const std::string where = path + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "time") {
            char slash = 0;
            words >> m->upper >> slash >> m->lower;
            if (slash != '/' || m->upper < 1 || m->lower < 1) return fail(where, "a time signature is U/L");
            continue;
        }
        if (word == "key") {
            words >> m->key;
            continue;
        }
        if (word == "tempo") {
            words >> m->tempo;
            continue;
        }
        if (word == "empty") {
            words >> m->empty;
            continue;
        }
        if (word == "title" || word == "origin") {
            (word == "title" ? m->title : m->origin) = platform::utf8_to_cp1252(rest_of(words));
            continue;
        }
        if (word == "chords") {
            std::string chord = "";
            for (std::string t; words >> t;) {
                if (t == "|") {
                    m->chords.push_back(chord == "-" ? "" : chord);
                    chord.clear();
                } else if (!chord.empty()) {
                    return fail(where, "one chord a measure");
                } else {
                    chord = t;
                }
            }
            if (!chord.empty()) return fail(where, "a line of chords ends with '|'");
            continue;
        }
        if (word == "style") {
            StyleStart start;
            std::string text = rest_of(words);
            if (!text.empty() && std::isdigit((unsigned char)text[0])) {
                start.measure = (short)std::atoi(text.c_str());
                text = text.substr(text.find_first_not_of("0123456789"));
                text = text.substr(text.find_first_not_of(" \t"));
            }
            const size_t at = text.find('@');
            if (at == std::string::npos || start.measure < 1) return fail(where, "style [M] STYLE@VARIATION");
            start.style = platform::utf8_to_cp1252(text.substr(0, at));
            start.variation = platform::utf8_to_cp1252(text.substr(at + 1));
            m->styles.push_back(start);
            continue;
        }
        if (word == "bass") {
            if (!read_notes(words, Clef::Bass, where, &m->bass, &current_bass)) return false;
            continue;
        }
        if (word == "element") {
            static const std::pair<const char*, short> kinds[] = {{"rhythm", KIND_LIB_RYTHM},
                                                                  {"melody", KIND_LIB_MELODY},
                                                                  {"chord", KIND_LIB_CHORD},
                                                                  {"theme", KIND_LIB_THEME}};
            Element e;
            std::string kind;
            words >> kind >> e.type;
            e.name = platform::utf8_to_cp1252(rest_of(words));
            e.kind = 0;
            for (const auto& [k, uid] : kinds)
                if (kind == k) e.kind = uid;
            if (!e.kind || e.type < 1 || e.name.empty())
                return fail(where, "element rhythm|melody|chord|theme TYPE NAME");
            m->elements.push_back(e);
            continue;
        }
        if (word == "uses") {
            for (std::string t; words >> t;) {
                if (t == "|") {
                    m->uses.push_back(current_uses);
                    current_uses.clear();
                } else if (t != "-") {
                    const int id = std::atoi(t.c_str());
                    if (id < 1 || (size_t)id > m->elements.size()) return fail(where, "no element " + t);
                    current_uses.push_back((short)id);
                }
            }
            continue;
        }
        if (word == "instruments") {
            words >> m->instruments;
            if (m->instruments < 1 || m->instruments > 16) return fail(path, "1 to 16 instruments");
            continue;
        }
        std::istringstream tokens(line);
        if (!read_notes(tokens, Clef::Treble, path + ":" + std::to_string(number), &m->measures, &current))
            return false;
    }
    if (!current.empty()) m->measures.push_back(current);
    if (!current_bass.empty()) m->bass.push_back(current_bass);
    const int32_t length = m->upper * (1920 / m->lower);
    if (!full_measures(m->measures, length, path, "melody") || !full_measures(m->bass, length, path, "bass"))
        return false;
    if (!m->bass.empty() && m->bass.size() != m->measures.size())
        return fail(path, "the bass has not as many measures as the melody");
    if (m->chords.size() > m->measures.size()) return fail(path, "more chords than measures");
    if (!current_uses.empty()) return fail(path, "a line of uses ends with '|'");
    if (m->uses.size() > m->measures.size()) return fail(path, "more uses than measures");
    if (!m->uses.empty() && !m->bass.empty()) return fail(path, "the second staff holds the bass or the uses");
    for (const StyleStart& st : m->styles)
        if ((size_t)st.measure > m->measures.size()) return fail(path, "a style starts after the last measure");
    if ((!m->chords.empty() || !m->styles.empty()) && m->instruments < kBandInstruments)
        m->instruments = kBandInstruments;
    if ((!m->bass.empty() || !m->uses.empty()) && m->instruments < 2) m->instruments = 2;
    return true;
}

// Writes the notes and rests of `measures` into a staff.
void write_notes(ScoreBuilder& score, const Measures& measures, short staff)
{
    for (size_t k = 0; k < measures.size(); k++) {
        const short column = (short)(k + 1);
        for (const Item& item : measures[k]) {
            if (item.rest) {
                CRest* r = score.rest(column, staff, item.rythm);
                if (item.dotted) {
                    r->point = 1;
                    r->length = (short)(r->length * 3 / 2);
                }
                continue;
            }
            CNote* n = score.note(column, staff, item.y, item.rythm);
            if (item.dotted) {
                n->point = 1;
                n->length = (short)(n->length * 3 / 2);
                n->adjust();
            }
        }
    }
}

// A text block of the first page.
CTextBloc* page_text(Document* d, const std::string& text, short size, short style)
{
    CTextBloc* t = new CTextBloc;
    t->type = text_block::PageOnly;
    t->page = 1;
    t->font.set_size(size);
    t->font.set_style(style);
    t->text.set(text.c_str());
    t->ajuster_cadre_texte();
    text_block::store_page_block(d, t);
    return t;
}

// The title centred at the top margin of the first page, the origin on the right resting on
// the room left above the first system.
void title_and_origin(Document* d, const Melody& m)
{
    Sub_document& s = d->sub_doc[1];
    if (!m.title.empty()) {
        d->nom->set(m.title.c_str());
        CTextBloc* t = page_text(d, m.title, kTitleSize, FontBold);
        t->x = (short)((s.mx - t->w) / 2);
        t->y = (short)(s.me_s + s.mi_s);
    }
    if (!m.origin.empty()) {
        CTextBloc* t = page_text(d, m.origin, kOriginSize, FontItalic);
        t->x = (short)(s.mx - s.me_d - s.mi_d - t->w);
        t->y = (short)(s.me_s + s.mi_s + kTitleRoom - t->h - 30);
    }
    if (!m.title.empty() || !m.origin.empty()) s.reserve_titre = kTitleRoom;
}

CLibrary* new_element(short kind)
{
    switch (kind) {
    case KIND_LIB_RYTHM: return new CLibRythm;
    case KIND_LIB_CHORD: return new CLibChord;
    case KIND_LIB_THEME: return new CLibTheme;
    default: return new CLibMelody;
    }
}

// The composition library of the score and the second staff that shows it: every measure in
// library mode, those with elements holding a marker that lists them.
void write_library(Document* d, ScoreBuilder& score, const Melody& m, short columns)
{
    constexpr short kLibraryStaff = 2;
    for (size_t k = 0; k < m.elements.size(); k++) {
        const Element& e = m.elements[k];
        CLibrary* lib = new_element(e.kind);
        lib->type = e.type;
        lib->name.set(e.name.c_str());
        d->lib[k + 1] = lib;
    }
    d->tot_lib = (short)m.elements.size();
    if (m.uses.empty()) return;
    // The labels' rows stand under the melody clear of its notes under the staff.
    constexpr short kLibraryStaffDistance = 60;
    d->ins[kLibraryStaff].dy = (short)(d->ins[1].dy + kLibraryStaffDistance);
    for (short column = 1; column <= columns; column++) {
        CMeasure* measure = score.measure(column, kLibraryStaff);
        measure->flags = (short)(measure->flags | measure_flag::LibraryMarkers);
        if ((size_t)column > m.uses.size() || m.uses[column - 1].empty()) continue;
        CLibUse* use = new CLibUse;
        for (short id : m.uses[column - 1]) {
            use->libid.add(id);
            for (CArrayInt& results : use->tres) results.add(0);
        }
        measure->add(use);
    }
}

// The second staff plays from its own track, the track of its instrument. A style track that
// the arrangement gave that channel moves, with its instrument, to the first track the
// arrangement left empty; false when there is none.
bool move_track_from_second_staff(Document* d)
{
    constexpr short kSecond = 2, kDrums = 10, kPiano = 1;
    Piste* moved = d->piste[kSecond];
    if (!moved || moved->tot == 0) return true;
    for (short c = kSecond + 1; c <= d->tot_ins && c <= d->tot_piste; c++) {
        if (c == kDrums || (d->piste[c] && d->piste[c]->tot > 0)) continue;
        for (short i = 1; i <= moved->tot; i++) {
            unsigned char& status = moved->event[i].buf[0];
            if (status >= 0x80 && status < 0xF0) status = (unsigned char)((status & 0xF0) | (c - 1));
        }
        std::swap(d->piste[kSecond], d->piste[c]);
        Ins& to = d->ins[c];
        const Ins& from = d->ins[kSecond];
        to.patch = from.patch;
        to.groupe = from.groupe;
        to.bank = from.bank;
        std::memcpy(to.nom, from.nom, sizeof to.nom);
        to.canal = c;
        to.autom = (short)(to.autom & ~0x0002);
        Ins& second = d->ins[kSecond];
        second.patch = kPiano;
        second.groupe = 1;
        second.bank = 0;
        second.nom[0] = 0;
        maj_rel_piste_mesures(c);
        maj_rel_piste_mesures(kSecond);
        return true;
    }
    return false;
}

// The chords and styles of the score written as the play-along view writes them when they are
// dropped, then the accompaniment arranged; the second staff keeps a track of its own.
bool write_band(Document* d, const Melody& m, const std::string& where)
{
    for (size_t k = 0; k < m.chords.size(); k++)
        if (!m.chords[k].empty() && !place_chord_annotation(d, (short)(k + 1), m.chords[k].c_str()))
            return fail(where, "not a chord: " + m.chords[k]);
    for (const StyleStart& st : m.styles) place_style_annotation(d, st.measure, st.style.c_str(), st.variation.c_str());
    // Arranged as the drops of the chords and styles arrange it, part by part: each rebuild
    // stops before the next measure where a chord and a style both change again.
    const short N = (short)m.measures.size();
    for (short first = 1, reached = 0; !m.styles.empty() && first <= N; first = (short)(reached + 1))
        if (arrange_document(d, first, 10000, &reached) != 1 || reached < first)
            return fail(where, "the accompaniment cannot be arranged");
    if (m.bass.empty()) return true;
    if (!move_track_from_second_staff(d)) return fail(where, "no track left for the second staff");
    // The second staff sounds from its notation, as the melody does: a part of the score, whose
    // track the view builds from its notes when the score opens (an accompaniment instrument
    // would sound its track's notes on top of its notation, every note twice). Colour 0: Start
    // plays it with the band, while the coloured melody is left to the finger.
    constexpr short kScorePart = 3;  // played from its notation, and never left out of a system
    d->ins[2].in_roll = (short)(d->ins[2].in_roll | kScorePart);
    d->ins[2].color = 0;
    return true;
}

bool write_score(const Melody& m, const std::string& out, bool midi)
{
    const short columns = (short)(m.empty ? m.empty : (short)m.measures.size());
    const bool band = !midi;
    const short instruments = band ? m.instruments : (short)1;
    ScoreBuilder score(instruments, columns);
    Document* d = score.d;
    score.clef(1, 1, 1);
    // The accompaniment: a channel each, unnamed, empty staves left out of the pages.
    score.band_staves();
    for (short s = 2; s <= instruments; s++) {
        score.clef(1, s, s == 2 && !m.bass.empty() ? 2 : 1);
        if (m.key && s == 2 && !m.bass.empty()) score.key(1, s, m.key);
        score.time(1, s, m.upper, m.lower);
    }
    if (m.key) score.key(1, 1, m.key);
    score.time(1, 1, m.upper, m.lower);
    write_notes(score, m.measures, 1);
    if (band) write_notes(score, m.bass, 2);
    if (band) write_library(d, score, m, columns);
    // A melody with its left hand is a grand staff: a brace joins the two staves.
    constexpr short kBrace = 1;
    if (band && !m.bass.empty()) {
        d->ins[1].accol_type = kBrace;
        d->ins[1].accol_tot = 2;
    }
    // Stems, beams and spacing as the editor lays out a measure that was just written.
    CUserPanel measuring(nullptr);
    for (short column = 1; column <= columns; column++)
        justifier_mesure(column, 1, 1, 1, 1.0f, 1.0f, &measuring, nullptr);
    if (!m.measures.empty())
        for (short s = 1; s <= instruments; s++) score.measure(columns, s)->end_bar = kFinalBar;
    d->tempo = m.tempo;
    d->sub_doc[1].tempo = m.tempo;
    if (band && !write_band(d, m, out)) return false;
    // The staff of the library shows no name: the arrangement named its instrument's track.
    if (band && !m.uses.empty()) d->ins[2].nom[0] = d->ins[2].abrege[0] = 0;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // the window opens maximised
    if (band) title_and_origin(d, m);
    // The left hand stands under the melody at a pianist's distance: ten staff spaces from top
    // line to top line, more where what is written between them asks for it.
    constexpr short kGrandStaffDistance = 60;
    if (band && !m.bass.empty()) d->ins[2].dy = (short)(d->ins[1].dy + kGrandStaffDistance);
    mise_en_page(1.0f, 1.0f, nullptr);
    d->cur_pag = 1;
    d->sub_doc[d->cur_sub_doc].cur_pag = 1;
    if (midi) {
        const char* why = nullptr;
        return exporter_midi_document(d, out.c_str(), kMidiOneTrackAStaff, &why) == 1 ||
            fail(out, why ? why : "cannot be written");
    }
    d->path->set(out.c_str());
    return save_document(d) == 1 || fail(out, "cannot be written");
}

std::string stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool midi = argc > 1 && std::strcmp(argv[1], "--midi") == 0;
    if (midi) {
        argv++;
        argc--;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: scorebook [--midi] PROGRAM_DIR OUT_DIR SOURCE...\n");
        return 2;
    }
    const std::string out_dir = argv[2];
    if (!platform::set_current_directory(argv[1])) return fail(argv[1], "no such folder"), 1;
    platform::WindowManager wm(std::make_unique<platform::HeadlessBackend>(platform::Point{1024, 768}));
    if (!register_window_classes()) return 1;
    application = new CApplication("");
    win_array = new CArrayPtr;
    init_music_classes();
    install_score_drawing();
    int failed = 0;
    for (int i = 3; i < argc; i++) {
        Melody m;
        if (!read_melody(argv[i], &m) ||
            !write_score(m, out_dir + "/" + stem(argv[i]) + (midi ? ".mid" : ".bcc"), midi))
            failed++;
    }
    quit_music_classes();
    delete application;
    application = nullptr;
    delete win_array;
    win_array = nullptr;
    return failed ? 1 : 0;
}
