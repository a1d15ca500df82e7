// The play-along view's arranging members: a composition's chords and styles turned into its
// accompaniment tracks, and the chords and styles dropped onto its measures.
#include "app/ChordBlockCommands.h"
#include "chords/ProgressionWriting.h"
#include "app/FavouriteInstruments.h"
#include "app/FloatingPanels.h"
#include "app/OpenDocument.h"
#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "chords/Mixers.h"
#include "framework/CApplication.h"
#include "framework/CUserPanel.h"
#include "layout/PageFitting.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesPartition.h"
#include "midi/CMidi.h"
#include "midi/CStyleFile.h"
#include "platform/FileSystem.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/CTimeSig.h"
#include "score/MeasureBlocks.h"
#include "score/MeasureFlags.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "framework/CString.h"
#include "framework/ProgramFiles.h"
#include "score/DocumentServices.h"
#include "score/Piste.h"
#include "score/StructureSlots.h"
#include "score/Synthe.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kMaxInstruments = 16;
constexpr short kDropReach = 1000;  // a drop's arrangement runs on to the score's end
constexpr short kWholeScore = 10000;  // every measure's annotations changed
constexpr short kAutomaticChannel = 0x0002;  // `autom` bit: the channel is chosen by the program
constexpr short kNotationStaff = 0x0001;  // `in_roll` bit: the staff plays its notation, not its track
constexpr short kAnnotationFontSize = 10;
// The heights of the labels over the first staff, from its top: the chord, and above it the
// style (higher in a canvas composition).
constexpr short kChordLabelY = -30, kStyleLabelY = -50, kCanvasStyleLabelY = -60;
constexpr short kInstrumentNameMax = 30;
constexpr unsigned char kArrangementVolume = 7, kArrangementBalance = 10, kArrangementReverb = 91,
                        kArrangementChorus = 93;

const char* const kNoChannelLine1 = "Impossible d'int\xE9grer le style";
const char* const kNoChannelLine2 = "dans ce document.";
const char* const kNoChannelLine3 = "Il n'y a plus assez de canaux MIDI disponibles.";
const char* const kFullLine3 = "Le document a d\xE9j\xE0 16 instruments.";
const char* const kTrackFullLine1 = "L'accompagnement n'a pas pu \xEAtre arrang\xE9 en entier :";
const char* const kTrackFullLine3 = "Les mesures suivantes gardent leur accompagnement.";
// The events a track of the document can be given (it refuses the last two it could hold).
constexpr int32_t kTrackRoom = PISTE_MAX_EVENTS - 2;
const char* const kUnknownChord = "Cet accord n'est pas reconnu :";

std::string lower(std::string s)
{
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string text_of(CTextBloc* b)
{
    return b && b->text.get() ? b->text.get() : "";
}

void place_block(CTextBloc* b, short x, short y, bool sized)
{
    b->x = x;
    b->y = y;
    if (sized) b->font.set_size(kAnnotationFontSize);
}

void remove_blocks(CMeasure* m, int32_t color)
{
    if (!m) return;
    for (short i = m->total(); i >= 1; i--)
        if (CTextBloc* b = m->get_textbloc_item(i))
            if (b->color == color) {
                m->remove(i);
                delete b;
            }
}

short master_measures(Document* d)
{
    if (!d || d->tot_sys < 1 || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const Portee* first = d->por[d->sys[1]->por[1]];
    return first ? first->tot_mes : 0;
}

// Start ticks of measures 1..N + 1 (entry m: the sum of the lengths before measure m).
std::vector<int32_t> measure_starts(Document* d, short N)
{
    std::vector<int32_t> starts((size_t)N + 2, 0);
    for (short m = 1; m <= N; m++) {
        CMeasure* M = mesure_maitre(d, m, 1);
        starts[(size_t)m + 1] = starts[(size_t)m] + (M ? M->length : 0);
    }
    return starts;
}

std::vector<MeasureNotes> read_annotations(Document* d, short N)
{
    std::vector<MeasureNotes> notes((size_t)N + 1);
    for (short m = 1; m <= N; m++) {
        CMeasure* M = mesure_maitre(d, m, 1);
        if (!M) continue;
        MeasureNotes& n = notes[(size_t)m];
        for (short i = 1; i <= M->total(); i++) {
            CTextBloc* b = M->get_textbloc_item(i);
            if (!b) continue;
            if (b->color == annotation::Chord) {
                n.chord = true;
                n.chord_name = text_of(b);
            } else if (b->color == annotation::StyleBlock) {
                n.style_block = true;
                n.style_text = text_of(b);
            }
        }
    }
    return notes;
}

CStyleVariation* find_variation(CStyleFile* style, const std::string& name, short* number)
{
    for (short v = 1; style && v <= style->total_variations(); v++) {
        CStyleVariation* var = style->get_variation(v);
        if (var && var->name.get() && name == var->name.get()) {
            if (number) *number = v;
            return var;
        }
    }
    return nullptr;
}

// The style tracks' channels and programs, and whether each sounds in the spans given.
std::vector<StyleTrackUse> style_track_uses(CStyleFile* style, const std::vector<CStyleVariation*>& spans)
{
    std::vector<StyleTrackUse> uses;
    for (short t = 1; t <= style->total(); t++) {
        const CPiste* p = style->get(t);
        StyleTrackUse u;
        u.chan = p ? p->chan : 0;
        u.pg = p ? p->pg : -1;
        u.sounds = false;
        for (CStyleVariation* v : spans)
            if (p && sounds_between(p->events, p->tot, v->start_time, v->stop_time)) u.sounds = true;
        uses.push_back(u);
    }
    return uses;
}

// What the copy of one variation measure writes into one document track.
struct TrackWrite {
    short channel = 0;
    short patch = 0;
    std::string name;
    std::vector<MidiEvent> events;
    short first_measure = 0, last_measure = 0;  // controllers over these measures
    short controllers[4][2] = {};  // controller, value; value -1 none
};

// A chord of the progression that takes over inside a measure: its offset from the measure's
// start and the style's pitch maps under it, by source channel.
struct ChordInside {
    int32_t offset = 0;
    unsigned char arrangement[16][128] = {};
};

// The chords that the progression of `d` holds inside measure `measure` (after its start, before
// its end, `length` ticks), in time order, each with the maps `style` plays it with. The style's
// own maps are left as they were.
std::vector<ChordInside> chords_inside(Document* d, short measure, int32_t length, CStyleFile* style)
{
    std::vector<ChordInside> inside;
    CChordProgression* prog = d->sub_doc[1].chprog;
    if (!prog || !style) return inside;
    unsigned char kept[16][128];
    std::memcpy(kept, style->arrangement, sizeof kept);
    for (short i = 1; i <= prog->total(); i++) {
        const int32_t offset = prog->get_chord_offset(i);
        CChord* chord = prog->get_chord(i);
        if (!chord || prog->get_chord_measure(i) != measure || offset <= 0 || offset >= length) continue;
        ChordInside c;
        c.offset = offset;
        style->arranger(chord);
        std::memcpy(c.arrangement, style->arrangement, sizeof c.arrangement);
        inside.push_back(c);
    }
    std::memcpy(style->arrangement, kept, sizeof kept);
    std::stable_sort(inside.begin(), inside.end(),
                     [](const ChordInside& a, const ChordInside& b) { return a.offset < b.offset; });
    return inside;
}

// The writes of measure `var_measure` of a variation copied at document measure `measure`,
// which spans t0..t0 + length: what the variation plays past it does not play. It plays the
// chord the style's maps are set for, then each chord `inside` from its offset. The document's
// track state is brought up to date with them. 0 when a channel lies beyond the 16 instruments
// the document can have.
short plan_variation_measure(CStyleFile* style, CStyleVariation* var, short measure, short var_measure,
                             const std::vector<short>& map, int32_t t0, int32_t length, short N,
                             std::vector<DocumentTrackUse>* state, std::vector<TrackWrite>* writes,
                             const std::vector<ChordInside>& inside = {})
{
    int32_t from = 0, to = 0;
    variation_window(var->start_time, var->stop_time, var->tot_mes, var_measure, &from, &to);
    for (short t = 1; t <= style->total() && t < (short)map.size(); t++) {
        const CPiste* p = style->get(t);
        const short c = map[(size_t)t];
        if (!p || c < 1) continue;
        const short tot_ins = (short)(state->size() - 1);
        if (c > tot_ins) {
            // The document grows by one instrument at a time, up to 16.
            if (tot_ins >= kMaxInstruments) return 0;
            state->push_back(DocumentTrackUse{});
            if (c > tot_ins + 1) return 0;
        }
        TrackWrite w;
        w.channel = c;
        w.patch = (short)(p->pg + 1);
        w.name = p->name.get() ? p->name.get() : "";
        if (w.name.size() > (size_t)kInstrumentNameMax) w.name.resize(kInstrumentNameMax);
        std::vector<ChordChange> changes;
        for (const ChordInside& ci : inside) changes.push_back({ci.offset, ci.arrangement[p->chan & 0x0F]});
        variation_measure_events(p->events, p->tot, style->get_delai(t), from, to, t0, c,
                                 style->arrangement[p->chan & 0x0F], changes, &w.events, length);
        w.first_measure = measure;
        w.last_measure = std::min<short>(N, (short)(measure + var->tot_mes - 1));
        const short values[4][2] = {{kArrangementVolume, p->vol},
                                    {kArrangementBalance, p->bal},
                                    {kArrangementReverb, p->rev},
                                    {kArrangementChorus, p->cho}};
        std::memcpy(w.controllers, values, sizeof values);
        bool controllers = false;
        for (const auto& cv : w.controllers) controllers = controllers || cv[1] >= 0;
        (*state)[(size_t)c] = track_use_after((*state)[(size_t)c], w.events, controllers, w.patch);
        writes->push_back(std::move(w));
    }
    return 1;
}

// Controller `controller` = value in track c over measures first..last: the first such event
// of each measure takes the value and the later ones go; a measure without one gets one at its
// start.
void set_controller(Document* d, short c, unsigned char controller, short value, short first, short last,
                    const std::vector<int32_t>& starts)
{
    // A track's number is its channel, as for the notes copied into it.
    const unsigned char status = (unsigned char)(0xB0 + ((c - 1) & 0x0F));
    for (short m = first; m <= last; m++) {
        Piste* t = d->piste[c];
        const int32_t a = starts[(size_t)m], b = starts[(size_t)m + 1];
        short found = 0;
        // The events are in time order: the measure's first one is found by halving.
        const MidiEvent* first = std::lower_bound(t->event + 1, t->event + 1 + t->tot, a,
                                                  [](const MidiEvent& e, int32_t time) { return e.time < time; });
        for (short i = (short)(first - t->event); i <= t->tot; i++) {
            MidiEvent& e = t->event[i];
            if (e.time >= b) break;
            if ((e.buf[0] & 0xF0) != 0xB0 || e.buf[1] != controller || e.buf[3] != 0xFF) continue;
            if (!found) {
                found = i;
                e.buf[2] = (unsigned char)std::clamp<short>(value, 0, 127);
            } else {
                std::memmove(&t->event[i], &t->event[i + 1], sizeof(MidiEvent) * (size_t)(t->tot - i));
                t->tot--;
                i--;
            }
        }
        if (!found) {
            char bytes[3] = {(char)status, (char)controller, (char)std::clamp<short>(value, 0, 127)};
            send_piste(c, a, 3, bytes);
        }
    }
}

// Removes the events of track c in t0..t1 (t1 excluded).
void erase_between(Piste* t, int32_t t0, int32_t t1)
{
    short first = 1;
    while (first <= t->tot && t->event[first].time < t0) first++;
    short end = first;
    while (end <= t->tot && t->event[end].time < t1) end++;
    const short removed = (short)(end - first);
    if (removed <= 0) return;
    std::memmove(&t->event[first], &t->event[end], sizeof(MidiEvent) * (size_t)(t->tot - end + 1));
    t->tot = (short)(t->tot - removed);
}

// The events each track of the document keeps outside t0..t1 (entries 1..16).
std::vector<int32_t> kept_events(const Document* d, int32_t t0, int32_t t1)
{
    std::vector<int32_t> kept(kMaxInstruments + 1, 0);
    for (short c = 1; c <= kMaxInstruments && c <= d->tot_ins && c <= d->tot_piste; c++) {
        const Piste* t = d->piste[c];
        for (short i = 1; t && i <= t->tot; i++)
            if (t->event[i].time < t0 || t->event[i].time >= t1) kept[(size_t)c]++;
    }
    return kept;
}

// The events each accompaniment track holds in each measure first..last, in measure order.
std::vector<TrackLoad> old_loads(const Document* d, const std::vector<int32_t>& starts, short first, short last)
{
    std::vector<TrackLoad> loads;
    // The melody's track is never erased.
    for (short c = 2; c <= kMaxInstruments && c <= d->tot_ins && c <= d->tot_piste; c++) {
        const Piste* t = d->piste[c];
        short i = 1;
        while (t && i <= t->tot && t->event[i].time < starts[(size_t)first]) i++;
        for (short m = first; t && m <= last; m++) {
            int32_t count = 0;
            for (; i <= t->tot && t->event[i].time < starts[(size_t)m + 1]; i++) count++;
            if (count) loads.push_back(TrackLoad{m, c, count});
        }
    }
    std::stable_sort(loads.begin(), loads.end(),
                     [](const TrackLoad& a, const TrackLoad& b) { return a.measure < b.measure; });
    return loads;
}

// What the writes add to each track, at most: their events, and one event of each controller
// they set in each measure that no earlier write of the track has covered yet.
std::vector<TrackLoad> track_loads(const std::vector<TrackWrite>& writes)
{
    std::vector<TrackLoad> loads;
    std::vector<short> covered(kMaxInstruments + 1, 0);  // the last measure with controllers counted
    for (const TrackWrite& w : writes) {
        int32_t events = (int32_t)w.events.size();
        short controllers = 0;
        for (const auto& cv : w.controllers) controllers = (short)(controllers + (cv[1] >= 0 ? 1 : 0));
        short& upto = covered[(size_t)std::clamp<short>(w.channel, 0, kMaxInstruments)];
        const short from = std::max<short>(w.first_measure, (short)(upto + 1));
        if (controllers && w.last_measure >= from) {
            events += controllers * (w.last_measure - from + 1);
            upto = w.last_measure;
        }
        loads.push_back(TrackLoad{w.first_measure, w.channel, events});
    }
    return loads;
}

// Document track c as an arrangement of ticks [from, to) finds it (an empty span: all of it),
// and whether its staff plays its notation rather than its track (of which only its volume is
// replayed).
DocumentTrackUse document_track_use(Document* d, short c, int32_t from, int32_t to)
{
    const Piste* t = c <= d->tot_piste ? d->piste[c] : nullptr;
    DocumentTrackUse use = track_use_outside(t ? t->event : nullptr, t ? t->tot : 0, d->ins[c].patch, from, to);
    use.notation = (d->ins[c].in_roll & 1) != 0;
    return use;
}

// Whether staff `staff` shows the score's library (its measures draw the library's labels): the
// band may play on its channel, but it goes without a name, which would stand beside the labels
// and push every system right.
bool shows_library(Document* d, short staff)
{
    const CMeasure* m = mesure_maitre(d, 1, staff);
    return m && (m->flags & measure_flag::LibraryMarkers) != 0;
}

// The name the instruments panel gives the instrument of track c: its own, else its sound's.
std::string instrument_named(Document* d, short c)
{
    if (c < 1 || c > d->tot_ins) return "";
    const Ins& ins = d->ins[c];
    if (ins.nom[0]) return ins.nom;
    const char* sound = get_instrument_name(ins.patch, get_synthe(ins.synthe));
    return sound ? sound : "";
}

void apply_writes(Document* d, const std::vector<TrackWrite>& writes, short N, const std::vector<int32_t>& starts)
{
    std::vector<bool> touched(kMaxInstruments + 1, false);
    for (const TrackWrite& w : writes) {
        if (w.channel > d->tot_ins) {
            short counter = 0;
            if (!ajouter_piste_portee_midi(&counter, N) || w.channel > d->tot_ins) continue;
        }
        Ins& ins = d->ins[w.channel];
        ins.patch = w.patch;
        // The track's number is its channel, kept when the MIDI settings are completed; the
        // program keeps its sound group and bank so that it is not dropped as unknown.
        ins.canal = w.channel;
        ins.autom = (short)(ins.autom & ~kAutomaticChannel);
        ins.groupe = 1;
        if (Synthe* syn = get_synthe(ins.synthe))
            for (short i = 1; i <= syn->tot_instr; i++)
                if (syn->instr[i].num == w.patch) {
                    ins.groupe = syn->instr[i].groupe > 0 ? syn->instr[i].groupe : (short)1;
                    ins.bank = syn->instr[i].bank;
                    ins.bank_select = -1;
                    break;
                }
        if (!shows_library(d, w.channel)) std::snprintf(ins.nom, sizeof ins.nom, "%s", w.name.c_str());
        for (const MidiEvent& e : w.events) {
            char bytes[4];
            std::memcpy(bytes, e.buf, 4);
            short length = 0;
            while (length < 4 && e.buf[length] != 0xFF) length++;
            send_piste(w.channel, e.time, length, bytes);
        }
        for (const auto& cv : w.controllers)
            if (cv[1] >= 0)
                set_controller(d, w.channel, (unsigned char)cv[0], cv[1], w.first_measure, w.last_measure, starts);
        touched[(size_t)std::clamp<short>(w.channel, 0, kMaxInstruments)] = true;
    }
    // The events are linked to their measures once a track is complete, not after each copy.
    for (short c = 1; c <= kMaxInstruments; c++)
        if (touched[(size_t)c]) maj_rel_piste_mesures(c);
}

}  // namespace

namespace {

// The styles of "Misc/Styles", loaded once by the first arrangement of the run.
class StyleShelf {
public:
    CStyleFile* find(const std::string& name)
    {
        if (!loaded) load();
        const std::string wanted = lower(name);
        for (const auto& s : styles)
            if (s->name.get() && lower(s->name.get()) == wanted) return s.get();
        return nullptr;
    }

private:
    void load()
    {
        loaded = true;
        std::string folder = format_file_name("MISC", "Styles");
        std::vector<platform::DirectoryEntry> entries;
        if (folder.empty() || !platform::list_directory(folder + "/*.mid", &entries)) return;
        for (const platform::DirectoryEntry& e : entries) {
            if (e.directory || e.name.size() < 5) continue;
            const std::string ext = lower(e.name.substr(e.name.size() - 4));
            if (ext != ".mid") continue;
            auto style = std::make_unique<CStyleFile>();
            if (style->load_from_folder(folder.c_str(), e.name.substr(0, e.name.size() - 4).c_str()))
                styles.push_back(std::move(style));
        }
    }
    bool loaded = false;
    std::vector<std::unique_ptr<CStyleFile>> styles;
};

StyleShelf& shelf()
{
    static StyleShelf styles;  // read-only files, loaded once for the run
    return styles;
}

}  // namespace

CStyleFile* find_style(const char* name)
{
    return shelf().find(name ? name : "");
}

bool arranged_from_styles(Document* d)
{
    const std::vector<bool> styled = styled_measures(read_annotations(d, master_measures(d)));
    return std::find(styled.begin(), styled.end(), true) != styled.end();
}

bool band_follows_transposition(Document* d, short first_staff, short last_staff, short chord_blocks)
{
    if (!d) return false;
    std::vector<bool> from_notation;
    for (short p = first_staff; p <= last_staff; p++)
        from_notation.push_back(!d->ins || p > d->tot_ins || (d->ins[p].in_roll & kNotationStaff) != 0);
    return band_arranged_after_transposition(chord_blocks, arranged_from_styles(d), from_notation);
}

short chord_block_in_force(Document* d, short column)
{
    for (short c = column; d && c > 1; c--)
        if (CMeasure* M = mesure_maitre(d, c, 1); M && !measure_blocks(M, annotation::Chord).empty()) return c;
    return 1;
}

short Brindlecot::arrange(short first, short last, short changed, const std::vector<std::string>* styles_before)
{
    if (!set_cur_doc(id, sub_id) || !doc) return 0;
    PlayerPause pause;
    return arrange_document(doc, first, last, nullptr, changed, styles_before);
}

std::vector<std::string> document_styles(Document* d)
{
    return styles_in_force(read_annotations(d, master_measures(d)));
}

namespace {

// The mixer's controllers of the accompaniment tracks in measures first..last.
std::vector<MixSetting> band_mix(Document* d, short first, short last)
{
    std::vector<MixSetting> mix;
    for (short track = 2; track <= d->tot_ins && track <= d->tot_piste; track++)
        for (short m = first; m <= last; m++)
            for (short entry = 1; entry <= kMixerControllers; entry++) {
                const short c = mixer_controller(entry);
                const short v = controller_in_measure(d, track, m, c);
                if (v >= 0) mix.push_back({track, m, c, v});
            }
    return mix;
}

std::vector<short> instrument_patches(Document* d)
{
    std::vector<short> patches((size_t)d->tot_ins + 1, 0);
    for (short c = 1; c <= d->tot_ins; c++) patches[(size_t)c] = d->ins[c].patch;
    return patches;
}

}  // namespace

short arrange_document(Document* d, short first, short last, short* reached, short changed,
                       const std::vector<std::string>* styles_before)
{
    const short N = master_measures(d);
    if (reached) *reached = N;
    if (N < 1 || first > N) return 1;
    first = std::max<short>(first, 1);
    const std::vector<MeasureNotes> notes = read_annotations(d, N);
    last = arrangement_last(notes, first, changed, last);
    if (reached) *reached = last;
    const std::vector<int32_t> starts = measure_starts(d, N);
    const int32_t t0 = starts[(size_t)first], t1 = starts[(size_t)last + 1];

    const auto length = [](const StyleLine& l) -> short {
        CStyleVariation* v = find_variation(find_style(l.style.c_str()), l.variation, nullptr);
        return v ? v->tot_mes : 0;
    };
    const auto parses = [](const std::string& name) {
        CChord c;
        std::vector<char> text(name.begin(), name.end());
        text.push_back(0);
        return c.set_chord_name(text.data()) != 0;
    };
    const std::vector<PlannedMeasure> plan = arrangement_plan(notes, first, last, length, parses);

    // Everything is decided before anything is erased: the tracks as the erasure leaves them,
    // then each measure's channels and events.
    std::vector<DocumentTrackUse> state((size_t)d->tot_ins + 1);
    for (short c = 1; c <= d->tot_ins; c++) {
        // The melody's track counts whole: the arrangement never writes it.
        state[(size_t)c] = c == 1 ? document_track_use(d, c, 0, 0) : document_track_use(d, c, t0, t1);
    }
    std::vector<TrackWrite> writes;
    for (const PlannedMeasure& p : plan) {
        CStyleFile* style = find_style(p.what.style.c_str());
        CStyleVariation* var = find_variation(style, p.what.variation, nullptr);
        if (!style || !var) continue;
        CChord chord;
        if (!p.chord.empty()) {
            std::vector<char> text(p.chord.begin(), p.chord.end());
            text.push_back(0);
            chord.set_chord_name(text.data());
        }
        const int32_t measure_length = starts[(size_t)p.measure + 1] - starts[(size_t)p.measure];
        // A chord symbol on a later beat of the measure: the band takes that chord from there.
        const std::vector<ChordInside> inside = chords_inside(d, p.measure, measure_length, style);
        style->arranger(&chord);
        std::vector<short> map;
        const bool mapped = channel_map(state, style_track_uses(style, {var}), &map) != 0;
        if (!mapped ||
            !plan_variation_measure(style, var, p.measure, p.k, map, starts[(size_t)p.measure], measure_length, N,
                                    &state, &writes, inside)) {
            if (application)
                application->warning(kNoChannelLine1, kNoChannelLine2, mapped ? kFullLine3 : kNoChannelLine3);
            return 0;
        }
    }

    // A track holds a bounded number of events: the arrangement stops before the first measure
    // that a track has no room for, and the measures after it keep what they had.
    const ArrangementFit fit = arrangement_fit(kept_events(d, t0, t1), old_loads(d, starts, first, last),
                                               track_loads(writes), last, kTrackRoom);
    if (fit.full_channel) {
        last = fit.last;
        writes.erase(
            std::remove_if(writes.begin(), writes.end(), [&](const TrackWrite& w) { return w.first_measure > last; }),
            writes.end());
        for (TrackWrite& w : writes) w.last_measure = std::min(w.last_measure, last);
    }
    const int32_t end = starts[(size_t)last + 1];
    const std::vector<MixSetting> mix_before = styles_before ? band_mix(d, first, last) : std::vector<MixSetting>();
    const std::vector<short> patches_before = instrument_patches(d);
    // Arranged to the last measure, a band track keeps nothing past the end of the score (what
    // measures made shorter left there); a staff that plays its notation keeps its track.
    const int32_t band_end = last == N ? std::numeric_limits<int32_t>::max() : end;
    for (short c = 2; c <= d->tot_ins && c <= d->tot_piste; c++) {
        if (!d->piste[c]) continue;
        erase_between(d->piste[c], t0, (d->ins[c].in_roll & 1) ? end : band_end);
        maj_rel_piste_mesures(c);
    }
    apply_writes(d, writes, N, starts);
    if (styles_before) {
        const std::vector<std::string> styles_now = styles_in_force(notes);
        std::vector<bool> same_styles(styles_now.size(), false);
        for (size_t m = 1; m < same_styles.size() && m < styles_before->size(); m++)
            same_styles[m] = (*styles_before)[m] == styles_now[m];
        const std::vector<short> patches_after = instrument_patches(d);
        std::vector<bool> same_instrument(patches_after.size(), false);
        for (size_t c = 1; c < same_instrument.size() && c < patches_before.size(); c++)
            same_instrument[c] = patches_before[c] == patches_after[c];
        for (const MixSetting& s : mix_to_restore(mix_before, band_mix(d, first, last), same_styles, same_instrument))
            change_controller_accomp(d, s.controller, s.value, s.track, s.measure, s.measure);
    }
    if (fit.full_channel) {
        const std::string line = arrangement_stop_line(instrument_named(d, fit.full_channel), fit.full_channel,
                                                       kTrackRoom, (short)(last + 1));
        if (application) application->warning(kTrackFullLine1, line.c_str(), kTrackFullLine3);
        return 0;
    }
    return 1;
}

short Brindlecot::transferer_style(short measure, CStyleFile* style, short variation, short var_measure,
                                   const std::vector<short>& channel_map)
{
    if (!style || style->total() < 1) return 1;
    if (!set_cur_doc(id, sub_id) || !doc) return 1;
    Document* d = doc;
    CStyleVariation* var = style->get_variation(variation);
    const short N = master_measures(d);
    if (!var || measure < 1 || measure > N) return 1;
    const std::vector<int32_t> starts = measure_starts(d, N);
    std::vector<DocumentTrackUse> state((size_t)d->tot_ins + 1);
    std::vector<TrackWrite> writes;
    PlayerPause pause;
    const short whole =
        plan_variation_measure(style, var, measure, var_measure, channel_map, starts[(size_t)measure],
                               starts[(size_t)measure + 1] - starts[(size_t)measure], N, &state, &writes);
    if (!whole) {
        if (application) application->warning(kNoChannelLine1, kNoChannelLine2, kFullLine3);
        return 0;
    }
    apply_writes(d, writes, N, starts);
    return 1;
}

short place_chord_annotation(Document* d, short measure, const char* name)
{
    CMeasure* M = d && name ? mesure_maitre(d, measure, 1) : nullptr;
    if (!M) return 0;
    CChord chord;
    std::vector<char> text(name, name + std::strlen(name) + 1);
    if (!chord.set_chord_name(text.data())) return 0;
    CTextBloc* b = first_or_new_block(M, measure, annotation::Chord);
    place_block(b, first_beat_x(measure_opening(M)), kChordLabelY, true);
    b->text.set(name);
    if (CChordProgression* prog = d->sub_doc[1].chprog) prog->set_chord(measure, 0, &chord);
    return 1;
}

short place_style_annotation(Document* d, short measure, const char* style, const char* variation)
{
    CMeasure* M = d && style && variation ? mesure_maitre(d, measure, 1) : nullptr;
    if (!M) return 0;
    CTextBloc* block = first_or_new_block(M, measure, annotation::StyleBlock);
    place_block(block, -20, -10000, false);
    block->text.set((std::string(style) + "@" + variation).c_str());
    CTextBloc* label = first_or_new_block(M, measure, annotation::StyleLabel);
    place_block(label, first_beat_x(measure_opening(M)), kStyleLabelY, true);
    label->text.set((std::string(style) + "\r\n" + variation).c_str());
    return 1;
}

void Brindlecot::give_labels_room(short from)
{
    if (!set_cur_doc(id, sub_id) || !doc) return;
    lay_out_again_from_column(from, scalex, scaley, up);
    keep_top_labels_in_sight();
    dirty_page_lin();
    to_be_transfered = 1;
    if (up) up->dirty();
}

short Brindlecot::drop_chord(short measure, const char* name)
{
    if (!set_cur_doc(id, sub_id) || !doc || !name) return 0;
    Document* d = doc;
    CMeasure* M = mesure_maitre(d, measure, 1);
    if (!M) return 0;
    CChord chord;
    std::vector<char> text(name, name + std::strlen(name) + 1);
    if (!chord.set_chord_name(text.data())) {
        // No block shows a chord that the progression does not hold.
        if (application) application->warning(kUnknownChord, name);
        return 0;
    }
    place_chord_annotation(d, measure, name);
    modification = 1;
    d->modif = 1;
    give_labels_room(measure);
    const std::vector<std::string> styles = document_styles(d);
    return arrange(measure, 1000, 0, &styles);
}

namespace {

// What the chord blocks of the first staff must become from column `from` on so that they name
// the chord the chord progression holds in force at each column's start (see chord_block_changes).
std::vector<ChordBlockChange> chord_blocks_to_follow(Document* d, short from)
{
    CChordProgression* prog = d->sub_doc[1].chprog;
    const short N = master_measures(d);
    if (!prog || from < 1 || from > N) return {};
    std::vector<std::string> texts((size_t)N + 1), in_force((size_t)N + 1);
    std::vector<bool> has_block((size_t)N + 1, false), own((size_t)N + 1, true);
    short before = 0;  // the chord in force at the previous column's start
    for (short m = 1; m <= N; m++) {
        const std::vector<CTextBloc*> found = measure_blocks(mesure_maitre(d, m, 1), annotation::Chord);
        if (!found.empty()) {
            has_block[(size_t)m] = true;
            texts[(size_t)m] = text_of(found.front());
        }
        const short index = prog->get_chord_index(m, 0, 0);
        own[(size_t)m] = m == 1 || index != before;
        before = index;
        if (m < from || !index) continue;
        if (CChord* chord = prog->get_chord(index)) {
            CString name;
            if (chord->get_chord_name(&name) && name.get()) in_force[(size_t)m] = shown_chord_name(name.get());
        }
    }
    return chord_block_changes(texts, has_block, in_force, from, styled_measures(read_annotations(d, N)), own);
}

void write_chord_block(Document* d, const ChordBlockChange& c)
{
    CMeasure* M = mesure_maitre(d, c.measure, 1);
    if (c.remove) {
        remove_blocks(M, annotation::Chord);
        return;
    }
    CTextBloc* b = first_or_new_block(M, c.measure, annotation::Chord);
    if (c.add) place_block(b, first_beat_x(measure_opening(M)), kChordLabelY, true);
    b->text.set(c.name.c_str());
}

}  // namespace

short chord_blocks_follow_progression(Document* d, short from, short* first_changed)
{
    const std::vector<ChordBlockChange> changes = chord_blocks_to_follow(d, from);
    if (changes.empty()) return 0;
    for (const ChordBlockChange& c : changes) write_chord_block(d, c);
    d->modif = 1;
    if (first_changed) *first_changed = changes.front().measure;
    return changes.back().measure;
}

short Brindlecot::chord_blocks_follow_progression(short from, short* first_changed)
{
    if (!set_cur_doc(id, sub_id) || !doc) return 0;
    short first = 0;
    const short last = ::chord_blocks_follow_progression(doc, from, &first);
    if (!last) return 0;
    modification = 1;
    give_labels_room(first);
    if (first_changed) *first_changed = first;
    return last;
}

short Brindlecot::follow_chord_symbols(short from)
{
    if (!set_cur_doc(id, sub_id) || !doc) return 0;
    short first = 0;
    const short last = chord_blocks_follow_progression(from, &first);
    if (!last) {
        // A symbol written under a label that already names its chord: the label rises over it.
        if (from >= 1 && from <= master_measures(doc) &&
            !measure_blocks(mesure_maitre(doc, from, 1), annotation::Chord).empty())
            give_labels_room(from);
        // The labels stay, but a chord on a later beat of the measure changed: the band plays it
        // from its beat.
        if (from >= 1 && arranged_from_styles(doc)) {
            const std::vector<std::string> styles = document_styles(doc);
            return arrange(from, 1000, from, &styles);
        }
        return 1;
    }
    const std::vector<std::string> styles = document_styles(doc);
    // From the measure itself: a chord on a later beat of it plays from there.
    return arrange(from >= 1 ? std::min(from, first) : first, 1000, last, &styles);
}

short Brindlecot::follow_transposed_music(short first, short last)
{
    if (!set_cur_doc(id, sub_id) || !doc || first < 1) return 0;
    const short rewritten = chord_blocks_follow_progression(first, nullptr);
    // The style tracks moved with their staves, the drums' too: they are made again from the
    // chord blocks. A score without styles keeps its own tracks.
    if (!arranged_from_styles(doc)) return 1;
    return arrange(first, 1000, std::max(last, rewritten));
}

short Brindlecot::chord_block_erased(short column)
{
    return chord_blocks_erased(column, column);
}

short Brindlecot::chord_blocks_erased(short first, short last)
{
    if (!set_cur_doc(id, sub_id) || !doc) return 0;
    Document* d = doc;
    if (!mesure_maitre(d, first, 1)) return 0;
    for (short column = first; column <= last; column++) {
        CMeasure* M = mesure_maitre(d, column, 1);
        if (M && measure_blocks(M, annotation::Chord).empty())
            if (CChordProgression* prog = d->sub_doc[1].chprog)
                if (const short at = prog->get_chord_index(column, 0, 1)) prog->remove_chord(at);
    }
    modification = 1;
    d->modif = 1;
    if (up) up->dirty();
    const std::vector<std::string> styles = document_styles(d);
    // From the block of the chord now in force: the band's patterns run on as they did.
    return arrange(chord_block_in_force(d, first), 1000, last, &styles);
}

short Brindlecot::drop_style(short measure, CStyleFile* style, const std::vector<short>& variations, bool layer,
                             bool keep_tempo)
{
    if (!set_cur_doc(id, sub_id) || !doc) return 0;
    Document* d = doc;
    if (d->tot_ins < kMaxInstruments) return 0;
    CMeasure* M = mesure_maitre(d, measure, 1);
    const short N = master_measures(d);
    if (!M) return 0;
    // The measures whose styles stay as they are keep the band's mix.
    const std::vector<std::string> styles_before = document_styles(d);
    bool metre_changed = false;
    std::vector<CStyleVariation*> chosen;
    if (style)
        for (short v : variations)
            if (CStyleVariation* var = style->get_variation(v)) chosen.push_back(var);
    if (!chosen.empty()) {
        // One map for all the variations dropped: refused before any annotation changes.
        std::vector<DocumentTrackUse> state((size_t)d->tot_ins + 1);
        for (short c = 1; c <= d->tot_ins; c++) {
            state[(size_t)c] = document_track_use(d, c, 0, 0);
        }
        std::vector<short> map;
        if (!channel_map(state, style_track_uses(style, chosen), &map)) {
            if (application) application->warning(kNoChannelLine1, kNoChannelLine2, kNoChannelLine3);
            return 0;
        }
        // The metre of the first variation, its denominator too: a measure of the score then
        // lasts as long as the measure of the variation copied into it.
        const CStyleVariation* metre = chosen.front();
        for (short s = 1; s <= nombre_portees(d); s++) {
            CMeasure* first = mesure_maitre(d, 1, s);
            for (short i = 1; first && i <= first->total(); i++)
                if (CTimeSig* ts = first->get_timesig_item(i)) {
                    TimeSignatureTerms terms;
                    std::copy(std::begin(ts->upper), std::end(ts->upper), std::begin(terms.upper));
                    std::copy(std::begin(ts->lower), std::end(ts->lower), std::begin(terms.lower));
                    if (take_style_metre(&terms, metre->numer, metre->denom)) {
                        std::copy(std::begin(terms.upper), std::end(terms.upper), std::begin(ts->upper));
                        std::copy(std::begin(terms.lower), std::end(terms.lower), std::begin(ts->lower));
                        maj_duree_mesures();
                        maj_rel_piste_mesures(s);
                        metre_changed = true;
                    }
                    break;
                }
        }
    }

    CTextBloc* block = first_or_new_block(M, measure, annotation::StyleBlock);
    place_block(block, -20, -10000, false);
    std::string text = layer ? text_of(block) : "";
    for (size_t i = 0; i < chosen.size(); i++) {
        CStyleVariation* var = chosen[i];
        if (i == 0 && var->tempo > 0 && !keep_tempo) {
            d->tempo = var->tempo;
            d->sub_doc[1].tempo = var->tempo;
            show_tempo(var->tempo);
            if (composer) composer->take_score_tempo(var->tempo);
        }
        const std::string line =
            std::string(style->name.get() ? style->name.get() : "") + "@" + (var->name.get() ? var->name.get() : "");
        if (text.find(line) != std::string::npos) continue;
        if (!text.empty()) text += "\r";
        text += line;
    }
    block->text.set(text.c_str());

    CTextBloc* label = first_or_new_block(M, measure, annotation::StyleLabel);
    place_block(label, first_beat_x(measure_opening(M)), canevas ? kCanvasStyleLabelY : kStyleLabelY, true);
    const std::vector<std::string> lines = style_lines(text);
    StyleLine firstline;
    if (chosen.empty() || lines.empty() || !split_style_line(lines.front(), &firstline)) {
        label->text.set("");
    } else {
        std::string shown = firstline.style + "\r\n" + firstline.variation;
        if (lines.size() > 1) shown += " +...";
        label->text.set(shown.c_str());
    }

    short changed = measure;  // the last measure whose annotations change
    if (!chosen.empty()) {
        CStyleVariation* var = chosen.front();
        for (short m = (short)(measure + 1); m <= std::min<short>(N, (short)(measure + var->tot_mes - 1)); m++) {
            CMeasure* later = mesure_maitre(d, m, 1);
            remove_blocks(later, annotation::StyleLabel);
            remove_blocks(later, annotation::StyleBlock);
            changed = m;
        }
        // The chords that the variation suggests, one a measure from the drop on.
        const std::string in_force = (size_t)measure < styles_before.size() ? styles_before[(size_t)measure] : "";
        if (style_brings_its_chords(var->famaccords != 0, in_force, text)) {
            for (short i = 1; i <= var->chords.total(); i++) {
                const short m = (short)(measure + i - 1);
                CMeasure* at = mesure_maitre(d, m, 1);
                if (m > N || !at) break;
                CString* name = var->chords.get(i);
                if (!name || !name->get()) continue;
                place_chord_annotation(d, m, name->get());
                changed = std::max(changed, m);
            }
        }
    }
    // The chord blocks from there on name the chords that the chord symbols show (those placed
    // over measures without a block included), so that the style plays them.
    for (const ChordBlockChange& c : chord_blocks_to_follow(d, measure)) {
        write_chord_block(d, c);
        changed = std::max(changed, c.measure);
    }
    modification = 1;
    d->modif = 1;
    give_labels_room(measure);
    // A new metre moves every measure's span in the tracks, from the first measure on: the band
    // is arranged again there, and the styles bring their levels again.
    const DropArrangement span = arrangement_after_drop(measure, changed, metre_changed, kWholeScore);
    return arrange(span.first, kDropReach, span.changed, metre_changed ? nullptr : &styles_before);
}
