#include "midi/MidiExport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/DefaultHandlers.h"
#include "framework/Dial_res.h"
#include "framework/ProgramFiles.h"
#include "framework/CResFile.h"
#include "editor/View.h"
#include "score/DocumentServices.h"
#include "framework/FileDialog.h"
#include "framework/UserInput.h"
#include "midi/CMidi.h"
#include "midi/MidiImport.h"
#include "midi/Progression.h"
#include "midi/QuietColumns.h"
#include "midi/RepeatPasses.h"
#include "midi/ScoreRender.h"
#include "midi/SymbolRules.h"
#include "midi/TrackWriter.h"
#include "platform/Cp1252.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "platform/FileSystem.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/Prefetch.h"
#include "score/StaffNames.h"
#include "score/Synthe.h"
#include "score/TrackLinks.h"

namespace {

using Bytes = std::vector<unsigned char>;
using FileBytes = TrackWriter::Bytes;

// What an export keeps for the next export of the same document: the file's bytes and the
// writer of its tracks, whose room stays once made.
struct ExportRoom {
    TrackWriter writer;
    FileBytes file;
};

// The export's lyric table: 32,000 bytes of 12-byte entries, entry 0 the empty text.
constexpr int LYRIC_TABLE_SIZE = 32000;
constexpr short LYRIC_ENTRIES = LYRIC_TABLE_SIZE / 12;

// The last time and key signature a track was given, as written: a line's opening repeats the
// signatures in force, and only a change is written again.
struct WrittenSignatures {
    Bytes time = {}, key = {};
};

// Whether meta event `data` (n bytes) of a signature differs from the one `last` written before
// it in the track (none: empty); `last` then becomes it.
bool signature_changes(Bytes& last, const unsigned char* data, int n)
{
    if (last.size() == (size_t)n && std::equal(data, data + n, last.begin())) return false;
    last.assign(data, data + n);
    return true;
}

template <class Out> void put_var_len(Out& b, uint32_t v)
{
    unsigned char room[4];
    b.insert(b.end(), room, ::put_var_len(room, v));
}

template <class Out> void put_be(Out& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
}

// A time signature's numerator is held in one byte.
constexpr short kLargestNumerator = 255;

// A track's chunk in the file being made: where it starts, where its body ends (room for its
// end follows) and the time of its last event.
struct TrackChunk {
    size_t at = 0, body_end = 0;
    int32_t last = 0;
};
// The room left after a body: the delta time (four bytes at most) and the end of the track.
constexpr size_t kTrackEndRoom = 4 + 3;

// Writes each chunk's end, at `end`, and its length, and closes up the room its end did not take.
void close_chunks(FileBytes& file, const std::vector<TrackChunk>& chunks, int32_t end)
{
    size_t to = chunks.empty() ? file.size() : chunks[0].at;
    for (const TrackChunk& c : chunks) {
        const uint32_t to_end = (uint32_t)std::max(end - c.last, 0);
        unsigned char* tail = ::put_var_len(file.data() + c.body_end, to_end);
        static const unsigned char kEndOfTrack[3] = {0xFF, 0x2F, 0x00};
        tail = std::copy_n(kEndOfTrack, 3, tail);
        const size_t chunk_end = (size_t)(tail - file.data());
        const uint32_t length = (uint32_t)(chunk_end - c.at - 8);
        for (int i = 0; i < 4; i++) file[c.at + 4 + (size_t)i] = (unsigned char)(length >> (8 * (3 - i)));
        if (to != c.at) std::memmove(file.data() + to, file.data() + c.at, chunk_end - c.at);
        to += chunk_end - c.at;
    }
    file.resize(to);
}

constexpr unsigned char kDrumNoteOn = 0x99;  // a note-on of channel 10
constexpr short kCourtesyTime = 0x0002;  // a time signature's flag: a courtesy one
constexpr short kCourtesyKey = 0x0001;  // a key's flag: a courtesy one

// The four bytes of time signature `s`'s meta event; false for a courtesy signature and for a
// numerator beyond what the file can hold.
bool time_signature_bytes(const CTimeSig* s, unsigned char data[4])
{
    if (s->flags & kCourtesyTime) return false;
    short nn = 0;
    for (short j = 1; j <= 5; j++) nn = (short)(nn + s->upper[j]);
    if (nn > kLargestNumerator) return false;
    static const short lowers[] = {1, 2, 4, 8, 16, 32};
    short dd = 2;  // other lowers are written as quarters
    for (short j = 0; j < 6; j++)
        if (lowers[j] == s->lower[1]) dd = j;
    data[0] = (unsigned char)nn;
    data[1] = (unsigned char)dd;
    data[2] = (unsigned char)(96 >> dd);
    data[3] = 8;
    return true;
}

// The two bytes of key signature `key`'s meta event; false for a courtesy key and a key of
// another kind than the standard one.
bool key_signature_bytes(const CKeySig* key, unsigned char data[2])
{
    if (key->type != 1 || (key->flags & kCourtesyKey)) return false;
    data[0] = (unsigned char)(key->value & 0xFF);
    data[1] = (unsigned char)(key->mode == kMinorKeyMode ? 1 : 0);
    return true;
}

struct Exporter {
    Document* d;
    short kind;
    short staves;
    short columns, last;
    // The progress box: a step a column of each track.
    Progression* progress = nullptr;
    int32_t steps_done = 0, steps_total = 1;
    short percent_shown = -1;

    // The progress of column m, `steps` columns on from the last.
    void column_progress(short m, int32_t steps = 1)
    {
        if (!progress) return;
        steps_done += steps;
        // The box moves on with the percentage: a long track has thousands of columns.
        const short percent = (short)std::min<int32_t>(steps_done * 100 / std::max<int32_t>(steps_total, 1), 100);
        if (percent == percent_shown && m != last) return;
        percent_shown = percent;
        progress->ligne(2, 65, 24, m, last);
        progress->avance(percent);
    }

    // The measures of the master system, [column][staff] from 1, looked up once an export:
    // nothing adds or takes measures while it runs.
    std::vector<CMeasure*> grid = {};
    // [column][staff] as the grid: what the render needs to know of the measure without
    // reading it again, found in the same pass. A long part written on many staves leaves most
    // of each staff's measures holding a rest alone (and the clef of a line's start) and none
    // of the staff's own events.
    static constexpr char kSoundless = 0x01;  // soundless items alone (no signature, no note)
    static constexpr char kOwnEvents = 0x02;  // some of the staff's own track's events
    static constexpr char kUsed = 0x04;  // a note or some of the track's events
    static constexpr char kSymbols = 0x08;  // some symbols (which may have play rules)
    static constexpr char kSigns = 0x10;  // a time or key signature
    std::vector<char> cell_flags = {};
    // [k]: the columns of staff k that are not quiet (QuietColumns.h), ascending.
    std::vector<std::vector<short>> busy = {};
    // [c]: the length of column c (its measure of staff 1), from 1.
    std::vector<int32_t> lengths = {};
    // [c]: the length of the longest measure of column c, from 1.
    std::vector<int32_t> longest_measure = {};
    // The first column with a measure not converted yet, and the first with a repeat sign on
    // staff 1 (columns + 1 for none); the columns whose measures were told where they start.
    short first_unconverted = 0, first_repeat = 0, told_until = 0;
    // A measure's flags: its notes' times and its pitches converted.
    static constexpr short kConverted = 0x03;
    size_t cell(short column, short staff) const { return (size_t)(column - 1) * (size_t)staves + (size_t)(staff - 1); }
    bool inside(short column, short staff) const
    {
        return column >= 1 && column <= columns && staff >= 1 && staff <= staves;
    }
    // One pass over the columns links each staff's track's events to the staff's measures and
    // fills the table a row at a time: a long part written on many staves gives the score a
    // measure in every column for each of them, each an object of its own, and each is read
    // once (its items are not: its counts of them say what it holds). The measures are asked
    // for some ahead.
    void make_grid()
    {
        grid.assign((size_t)std::max<short>(columns, 0) * (size_t)staves, nullptr);
        starts_found.assign(grid.size(), 0);
        cell_flags.assign(grid.size(), 0);
        lengths.assign((size_t)std::max<short>(columns, 0) + 1, 0);
        longest_measure.assign(lengths.size(), 0);
        repeat_of_column.assign(lengths.size(), nullptr);
        passes_found.assign(lengths.size(), 0);
        first_unconverted = first_repeat = (short)(std::max<short>(columns, 0) + 1);
        told_until = 0;
        busy.assign((size_t)staves + 1, {});
        // [k]: staff k's measures, each looked up once, then read in order (nulls past the
        // last, so that those ahead are asked for without a bound).
        std::vector<std::vector<CMeasure*>> rows((size_t)staves + 1);
        std::vector<TrackLinks> links;
        links.reserve((size_t)staves + 1);
        links.emplace_back(nullptr);
        std::vector<short> counts((size_t)staves + 1, 0);
        short longest = 0;
        for (short k = 1; k <= staves; k++) {
            const Portee* p = d->por[d->sys[1]->por[k]];
            const short count = counts[(size_t)k] = p->tot_mes;
            longest = std::max(longest, count);
            std::vector<CMeasure*>& row = rows[(size_t)k];
            row.assign((size_t)count + 1 + kMeasuresAhead, nullptr);
            for (short c = 1; c <= count; c++) {
                const short id = p->mes[c];
                row[(size_t)c] = id >= 1 && id <= d->max_mes ? d->mes[id] : nullptr;
            }
            links.emplace_back(d->piste[k]);
        }
        for (short c = 1; c <= longest; c++) {
            size_t here = c <= columns ? cell(c, 1) : 0;
            bool used = false;
            for (short k = 1; k <= staves; k++, here++) {
                const short count = counts[(size_t)k];
                if (c > count) continue;
                CMeasure* const* const at = rows[(size_t)k].data();
                prefetch_object(at[c + kMeasuresAhead]);
                CMeasure* x = at[c];
                if (x && d->piste[k]) links[(size_t)k].link(x, c == count);
                if (c > columns) continue;
                grid[here] = x;
                if (x) starts_found[here] = x->start_time;
                const char f = cell_flags[here] = measure_flags(x);
                used = used || (f & kUsed);
                if (!quiet_measure(x != nullptr, f & kSoundless, f & kOwnEvents)) busy[(size_t)k].push_back(c);
                if (x) read_for_tempo_map(x, c, k);
            }
            if (used) tell_starts(c);
        }
    }
    // What the tempo map's walk would read of measure x (column c, staff k) again, read while
    // the measure is at hand: the length of the column and of its longest measure, whether it
    // is converted, staff 1's first repeat sign.
    void read_for_tempo_map(CMeasure* x, short c, short k)
    {
        longest_measure[(size_t)c] = std::max(longest_measure[(size_t)c], x->length);
        if ((x->flags & kConverted) != kConverted) first_unconverted = std::min(first_unconverted, c);
        if (k != 1) return;
        lengths[(size_t)c] = x->length;
        if (x->count_of_kind(KIND_REPEAT) == 0) return;
        CRepeat*& r = repeat_of_column[(size_t)c];
        for (short i = 1; i <= x->total() && !r; i++) r = x->get_repeat_item(i);
        if (!r) return;
        first_repeat = std::min(first_repeat, c);
        passes_found[(size_t)c] = r->cur;
    }
    // What the walk changes in the measures it passes over, as the export found it: the tick
    // each measure starts at ([column][staff] as the grid) and the passes made through each
    // column's repeat sign ([c]). The view that shows the score plays its measures from their
    // start ticks, and a play follows the repeats from their passes: an export gives both back.
    std::vector<int32_t> starts_found = {};
    std::vector<short> passes_found = {};
    void give_back_what_the_walk_changed()
    {
        for (size_t at = 0; at < grid.size(); at++)
            if (grid[at]) grid[at]->start_time = starts_found[at];
        for (size_t c = 0; c < repeat_of_column.size(); c++)
            if (repeat_of_column[c]) repeat_of_column[c]->cur = passes_found[c];
    }
    // Tells the measures of the columns up to `c` where they start, as the first walk over the
    // columns does: in score order, up to the first repeat sign, after which the walk may go
    // back. Only columns up to one holding something are told: the walk ends at the last such.
    void tell_starts(short c)
    {
        const short until = std::min(c, first_repeat);
        for (short m = (short)(told_until + 1); m <= until; m++) {
            const int32_t start = column_start(m);
            for (size_t at = cell(m, 1), end = at + (size_t)staves; at < end; at++)
                if (CMeasure* x = grid[at]) x->start_time = start;
        }
        told_until = std::max(told_until, until);
    }
    // Where the whole score is converted, has no repeat sign up to `last` and the renders see
    // the staves of the grid, the renders are given columns 1 to `last` made and started: the
    // tempo map then reads only the measures it renders.
    void mark_columns_made()
    {
        tell_starts(last);
        if (staves != d->sys[1]->tot_por || first_unconverted <= last || first_repeat <= last) return;
        columns_done.cover(last);
        for (short c = 1; c <= last; c++) {
            columns_done.made[(size_t)c] = 1;
            columns_done.longest[(size_t)c] = longest_measure[(size_t)c];
            columns_done.started[(size_t)c] = column_start(c);
        }
    }
    static char measure_flags(CMeasure* x)
    {
        if (!x) return 0;
        // From the measure's counts of its items, which are not read.
        const bool soundless = soundless_items_alone(*x);
        const bool notes = x->count_of_kind(KIND_NOTE) > 0;
        const bool own = x->tot_event > 0;
        const bool symbols = x->count_of_kind(KIND_SYMBOL) > 0;
        const bool signs = x->count_of(KIND_TIMESIG) > 0 || x->count_of(KIND_KEYSIG) > 0;
        return (char)((soundless ? kSoundless : 0) | (own ? kOwnEvents : 0) | (own || notes ? kUsed : 0) |
                      (symbols ? kSymbols : 0) | (signs ? kSigns : 0));
    }
    CMeasure* measure(short column, short staff)
    {
        if (!inside(column, staff)) return mesure_maitre(d, column, staff);
        if (grid.empty()) make_grid();
        return grid[cell(column, staff)];
    }
    char flags(short column, short staff)
    {
        if (!inside(column, staff)) return 0;
        if (grid.empty()) make_grid();
        return cell_flags[cell(column, staff)];
    }
    bool holds_soundless_only(short column, short staff) { return (flags(column, staff) & kSoundless) != 0; }
    // The length of column m, 1 to the last column.
    int32_t column_length(short m)
    {
        if (grid.empty()) make_grid();
        return lengths[(size_t)m];
    }

    // About the events the staves' tracks hold.
    size_t events_expected() const
    {
        size_t n = 0;
        for (short k = 1; k <= staves && k <= d->tot_piste; k++)
            if (d->piste[k]) n += (size_t)d->piste[k]->tot;
        return n;
    }

    // The first repeat of each column of staff 1 ([c], null for none), found with the grid.
    std::vector<CRepeat*> repeat_of_column = {};
    // What the export's renders have made of each column.
    CScoreRender::ColumnsDone columns_done = {};
    const std::vector<CRepeat*>& repeats()
    {
        if (grid.empty()) make_grid();
        return repeat_of_column;
    }

    // Whether staff 1 has a repeat sign, found once an export (-1 not yet known).
    signed char repeat_found = -1;
    bool any_repeat()
    {
        if (repeat_found < 0) {
            const std::vector<CRepeat*>& r = repeats();
            repeat_found = std::any_of(r.begin(), r.end(), [](const CRepeat* x) { return x != nullptr; }) ? 1 : 0;
        }
        return repeat_found != 0;
    }
    // The first column the export's renders have not made (the tempo map makes every column
    // it walks), found once the first track is rendered.
    short made_until = 0;
    short first_column_not_made()
    {
        if (made_until > 0) return made_until;
        const std::vector<char>& made = columns_done.made;
        size_t c = 1;
        while (c < made.size() && made[c]) c++;
        return made_until = (short)c;
    }

    // Tick at which column m of staff 1 starts; the sums are kept (nothing changes the
    // measures' lengths during the export), so each column adds its own length once.
    std::vector<int32_t> starts = {0, 0};  // [c]: the start of column c
    int32_t column_start(short m)
    {
        for (short c = (short)(starts.size() - 1); c < m; c++)
            starts.push_back(starts.back() + (inside(c, 1) ? column_length(c) : 0));
        return starts[(size_t)std::max<short>(m, 1)];
    }

    // A jump of the walk to column m (a repeat, a D.S.): the time and key in force there, which
    // the last of staff k's signatures up to it gives, are written when they differ from those
    // the track holds last, so that a passage played again is read in its own metre and key.
    void signatures_in_force(TrackWriter& w, short m, short k, int32_t T, bool keys)
    {
        bool time_found = false, key_found = !keys;
        for (short c = m; c >= 1 && !(time_found && key_found); c--) {
            if (!(flags(c, k) & kSigns)) continue;
            CMeasure* x = measure(c, k);
            for (short i = x ? x->total() : (short)0; i >= 1 && !(time_found && key_found); i--) {
                unsigned char data[4];
                if (CTimeSig* s = x->get_timesig_item(i); s && !time_found && time_signature_bytes(s, data)) {
                    time_found = true;
                    if (signature_changes(written.time, data, 4)) w.meta(T, 0x58, data, 4);
                } else if (CKeySig* key = x->get_keysig_item(i); key && !key_found && key_signature_bytes(key, data)) {
                    key_found = true;
                    if (signature_changes(written.key, data, 2)) w.meta(T, 0x59, data, 2);
                }
            }
        }
    }

    void signatures(TrackWriter& w, short m, short k, int32_t T, bool keys)
    {
        if (!(flags(m, k) & kSigns)) return;
        CMeasure* x = measure(m, k);
        // Most measures hold no signature: their items are not read for one.
        if (!x || (x->count_of(KIND_TIMESIG) == 0 && (!keys || x->count_of(KIND_KEYSIG) == 0))) return;
        for (short i = 1; i <= x->total(); i++) {
            // A courtesy signature at the end of a line announces the next measure's: that
            // measure writes its own.
            unsigned char data[4];
            if (CTimeSig* s = x->get_timesig_item(i)) {
                if (s->flags & kCourtesyTime) continue;
                // A numerator the file cannot hold refuses the export: written cut, the measures
                // of the file would not be the score's.
                if (!time_signature_bytes(s, data)) {
                    numerator_refused = true;
                    continue;
                }
                if (signature_changes(written.time, data, 4)) w.meta(T, 0x58, data, 4);
            } else if (CKeySig* key = x->get_keysig_item(i)) {
                if (!keys || !key_signature_bytes(key, data)) continue;
                if (signature_changes(written.key, data, 2)) w.meta(T, 0x59, data, 2);
            }
        }
    }

    bool numerator_refused = false;
    WrittenSignatures written = {};  // in the track being written

    // The document's own lyric table (of an imported file), kept while the export fills a
    // fresh one; its syllables are carried into the fresh table when their events are written.
    char* own_lyrics = nullptr;
    short own_lyric_count = 0;

    // Staff k's own lyric events in column m (an imported file keeps its lyrics there), from
    // tick T, as entries of the export's table.
    void own_lyric_events(CScoreRender::EventSink& sink, short m, short k, int32_t T)
    {
        Piste* own = k <= d->tot_piste ? d->piste[k] : nullptr;
        CMeasure* x = measure(m, k);
        if (!own || !x || !own_lyrics || own_lyric_count < 1 || !d->tab_lyric || x->tot_event < 1) return;
        int32_t start = column_start(m);
        int32_t last = std::min<int32_t>(x->first_event + x->tot_event - 1, own->tot);
        for (int32_t i = std::max<int32_t>(x->first_event, 1); i <= last; i++) {
            const MidiEvent& e = own->event[i];
            if (e.buf[3] != 0 || e.buf[0] != 2) continue;
            short n = (short)(e.buf[1] + 256 * e.buf[2]);
            if (n < 1 || n > own_lyric_count || d->tot_lyric >= LYRIC_ENTRIES - 1) continue;
            short slot = ++d->tot_lyric;
            std::memcpy(d->tab_lyric + 12 * slot, own_lyrics + 12 * n, 11);
            d->tab_lyric[12 * slot + 11] = 0;
            const unsigned char event[4] = {2, (unsigned char)(slot & 0xFF), (unsigned char)(slot >> 8), 0};
            sink.take(T + e.time - start, event);
        }
    }

    // One event of a render (four bytes as a track holds them) into the file's track, as far as
    // this track takes it.
    void write_event(TrackWriter& w, int32_t time, const unsigned char* b, bool messages, bool tempos)
    {
        if (b[3] == 0xFF) {
            if (!messages || b[0] < 0x80) return;
            int length = b[1] == 0xFF ? 1 : b[2] == 0xFF ? 2 : 3;
            w.add(time, b, length);
        } else if (b[0] == 1 && tempos) {
            w.tempo(time, tempo_event_us(b));
        } else if (b[0] == 2 && b[3] == 0 && messages) {
            // A lyric; score-following markers (fourth byte the note) are never written.
            short n = (short)(b[1] + 256 * b[2]);
            if (!d->tab_lyric || n < 0 || n > d->tot_lyric) return;
            const char* text = d->tab_lyric + 12 * n;
            w.meta(time, 0x05, (const unsigned char*)text, (int)strnlen(text, 11));
        }
    }

    // The render's events go straight into the file's track.
    struct TrackSink : CScoreRender::EventSink {
        Exporter* x;
        TrackWriter* w;
        bool messages, tempos;
        TrackSink(Exporter* x_, TrackWriter* w_, bool messages_, bool tempos_)
            : x(x_), w(w_), messages(messages_), tempos(tempos_)
        {}
        void take(int32_t tick, const unsigned char* event) override
        {
            x->write_event(*w, tick, event, messages, tempos);
        }
    };

    // Whether staff k's measure in column m renders nothing in a track of one staff: it holds
    // soundless items alone (a rest, a clef) and none of the staff's own events, its instrument plays, and no effect
    // curve of the render goes on through it. A long part written on many staves leaves most
    // of each staff's measures so.
    bool silent(const CScoreRender& render, short m, short k)
    {
        const char f = flags(m, k);
        if (!(f & kSoundless) || (f & kOwnEvents) || render.prog.total() > 0 || columns_done.solo < 0) return false;
        if ((size_t)m >= columns_done.made.size() || !columns_done.made[(size_t)m]) return false;
        if (k > d->tot_ins) return false;
        const Ins& ins = d->ins[k];
        return ins.play && (!columns_done.solo || ins.solo);
    }

    // Whether staff k's measure in column m gives the tempo map nothing: no symbol (whose rules
    // may set the tempo) and none of the staff's own events (which may hold tempo changes), in
    // a column made whose measures start at T, while the render's effects hold still. The
    // render would only move on to the column's end.
    bool gives_tempo_nothing(const CScoreRender& render, short m, short k, int32_t T)
    {
        return !(flags(m, k) & (kSymbols | kOwnEvents)) && columns_done.made_at(m, T) && render.effects_settled();
    }

    // Passes over the run of silent columns of staff k's own track that starts at column m (a
    // silent one) as the walk column by column would: the render only moves on to the end of
    // the run's last column. Returns the column after the run; T moves to its start.
    short pass_silent_run(CScoreRender& render, short m, short k, int32_t& T)
    {
        const short end = std::min(quiet_run_end(busy[(size_t)k], m, last), first_column_not_made());
        const short closing = (short)(end - 1);
        if (closing > m) column_progress(closing, closing - m);
        const int32_t from = column_start(m);
        render.last_unit_effet = T + (column_start(closing) - from) + columns_done.longest[(size_t)closing];
        T += column_start(end) - from;
        return end;
    }

    // Whether staff k has anything that sets the tempo: a symbol with a tempo rule, an "a tempo"
    // that brings the tempo back, or a tempo event in its own track. The tempo map renders the
    // first staff and those that have.
    bool sets_tempo(short k)
    {
        if (Piste* own = k <= d->tot_piste ? d->piste[k] : nullptr)
            for (const MidiEvent *e = own->event + 1, *stop = own->event + std::max<short>(own->tot, 0) + 1; e < stop;
                 ++e)
                if (is_tempo_event(*e)) return true;
        // A quiet measure holds soundless items alone: only the staff's other columns can hold a
        // symbol.
        if (grid.empty()) make_grid();
        bool found = false;
        for (const short m : busy[(size_t)k]) {
            if (found) break;
            if (CMeasure* x = holds_soundless_only(m, k) ? nullptr : measure(m, k)) {
                for_each_symbol_rule(x, [&](CSymbol* sym, Definition* def, short level) {
                    found = found || RuleReader(sym, def, false, level)(14) == 1;
                });
                found = found || holds_tempo_brought_back(x);
            }
        }
        return found;
    }

    // Track t's events and its head; `*end` the time its music ends.
    void track(short t, TrackWriter& w, Bytes& head, int32_t* end)
    {
        auto head_meta = [&](int type, const char* text, int length) {
            head.insert(head.end(), {0x00, 0xFF, (unsigned char)type});
            put_var_len(head, (uint32_t)length);
            head.insert(head.end(), text, text + length);
        };
        // The score's tempo at the start; a tempo event of a staff at the start (the
        // hundredths of an imported file's tempo) takes its place.
        if (t == 1) w.tempo(0, (int32_t)(60000000 / std::max<short>(d->tempo, 1)));
        // The single track of every staff goes by the first staff's name, as a staff's own
        // track does: a staff whose instrument has no name is named after its sound.
        char sound[40];
        const char* name = kind == 1 ? staff_name(d->ins[1], 1, sound)
            : t == 1                 ? "Tempo"
                                     : staff_name(d->ins[t - 1], (short)(t - 1), sound);
        head_meta(0x03, name, (int)strnlen(name, 31));
        if (kind == 3 && t > 1) {
            char channel = (char)((d->ins[t - 1].canal - 1) & 0x0F);
            head_meta(0x20, &channel, 1);
        }
        bool messages = kind == 1 || (kind == 3 && t > 1);
        bool tempos = kind != 3 || t == 1;
        if (any_repeat())
            for (CRepeat* r : repeats())
                if (r) r->cur = 0;
        // The staves are rendered by a render of the export's own, whose events go straight
        // into the file's track (the empty track it is given stays empty).
        // The staff whose track this is (the first for the tempo map and a single track).
        if (progress) progress->ligne(1, 66, 2, kind == 3 && t > 1 ? (short)(t - 1) : (short)1, d->tot_piste);
        const bool tempo_map = kind == 3 && t == 1;
        TrackSink sink(this, &w, messages, tempos);
        CScoreRender render;
        render.sink = &sink;
        render.track_writer = &w;
        render.track_takes_messages = messages;
        render.reset_effets();
        render.columns_done = &columns_done;
        render.tempo_only = tempo_map;
        render.writes_tempo = tempos;
        render.markers = false;
        std::vector<bool> rendered_here((size_t)staves + 1, true);
        for (short k = 2; tempo_map && k <= staves; k++) rendered_here[(size_t)k] = sets_tempo(k);
        // A staff's own track renders that staff alone; the tempo map and a single track
        // render them all. Of those, the staves that write something into this track, taken
        // column by column: a long part leaves the tempo map none but the first of its staves.
        const short first_staff = kind == 3 && t > 1 ? (short)(t - 1) : (short)1;
        const short last_staff = kind == 3 && t > 1 ? (short)(t - 1) : staves;
        auto signs_here = [&](short k) {
            return (kind != 3 && k == 1) || (kind == 3 && ((t == 1 && k == 1) || t == k + 1));
        };
        auto renders_here = [&](short k) {
            return (kind == 2 ? k == 1 : kind != 3 || t == 1 || t == k + 1) && rendered_here[(size_t)k];
        };
        struct Writing {
            short staff;
            bool signs, renders;
        };
        std::vector<Writing> writing;
        for (short k = first_staff; k <= last_staff; k++)
            if (signs_here(k) || renders_here(k)) writing.push_back({k, signs_here(k), renders_here(k)});
        const bool lyrics_carried = messages && own_lyrics && own_lyric_count >= 1;
        Piste* scratch = creer_piste(1);
        // Room for about the events the staves' tracks hold, so that the list seldom moves.
        size_t expected = 0;
        for (short k = 1; k <= staves && k <= d->tot_piste; k++)
            if (d->piste[k] && (kind != 3 || t == k + 1)) expected += (size_t)d->piste[k]->tot;
        w.reserve(expected + 64);
        std::vector<bool> setup_due((size_t)staves + 1, true);
        written = WrittenSignatures{};
        int32_t T = 0;
        int guard = 0;
        bool jumped = false;  // the walk came to column m from another than m - 1
        // A staff's own track passes over its silent columns run by run where no repeat sign
        // makes the walk go back.
        const bool runs = kind == 3 && t > 1 && !any_repeat();
        for (short m = 1; m <= columns && m <= last && guard++ < 100000;) {
            column_progress(m);
            // A column the walk comes back to begins again in the tempo it began with.
            render.column_begins(m, T, column_start(m), jumped, first_staff, 0);
            if (runs && m != 1 && silent(render, m, (short)(t - 1))) {
                m = pass_silent_run(render, m, (short)(t - 1), T);
                continue;
            }
            for (const Writing& staff : writing) {
                const short k = staff.staff;
                // One track a staff: each staff's track holds its keys, the tempo map none.
                if (staff.signs && jumped) signatures_in_force(w, m, k, T, kind != 3 || t != 1);
                if (staff.signs) signatures(w, m, k, T, kind != 3 || t != 1);
                if (!staff.renders) continue;
                // The set-up messages go into no tempo map.
                if (m == 1 && kind != 2 && !tempo_map && setup_due[(size_t)k]) {
                    scratch = render.jouer_mesures(1, 1, 0, 1, k, scratch, 0);
                    setup_due[(size_t)k] = false;
                }
                if (kind == 3 && t > 1 && m != 1 && silent(render, m, k)) {
                    // Nothing to render: the render only moves on to the column's end.
                    render.last_unit_effet = T + columns_done.longest[(size_t)m];
                    continue;
                }
                if (tempo_map && m != 1 && gives_tempo_nothing(render, m, k, T)) {
                    render.last_unit_effet = T + columns_done.longest[(size_t)m];
                    continue;
                }
                scratch = render.jouer_mesures(m, m, T, 0, k, scratch, 0);
                if (lyrics_carried && (flags(m, k) & kOwnEvents)) own_lyric_events(sink, m, k, T);
                // Each syllable is written as soon as it is rendered: the entries of the
                // table are free again for the next staff's column, however long the score.
                d->tot_lyric = 0;
            }
            T += column_length(m);
            short next = (short)(m + 1);
            if (CRepeat* r = repeats()[(size_t)m]) {
                const RepeatPass pass = pass_through_repeat(r->cur, r->next);
                r->cur = pass.passes;
                if (pass.column > 0) next = pass.column;
            }
            jumped = next != m + 1;
            m = next;
        }
        detruire_piste(scratch);
        *end = std::max(T, w.last_time());
    }
};

}  // namespace

short write_var_len(int32_t value, FILE* fd)
{
    Bytes b;
    put_var_len(b, (uint32_t)value);
    std::fwrite(b.data(), 1, b.size(), fd);
    return (short)b.size();
}

void midi_export_path(const char* chosen, char* out, int out_size)
{
    std::string p = chosen;
    size_t slash = p.find_last_of('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = p.find_last_of('.');
    bool has = dot != std::string::npos && dot > name &&
        (strcasecmp(p.c_str() + dot, ".mid") == 0 || strcasecmp(p.c_str() + dot, ".midi") == 0);
    if (!has) p += ".mid";
    // The name on disk is UTF-8, as every file the program writes.
    std::snprintf(out, (size_t)out_size, "%s", platform::cp1252_to_utf8(p).c_str());
}

short exporter_midi_document(Document* d, const char* path, short kind, const char** why)
{
    *why = nullptr;
    if (!d || !d->sys || !d->sys[1] || d->sys[1]->tot_por < 1 || kind < 1 || kind > 3) {
        *why = "Il n'y a pas de partition \xE0 exporter.";
        return 0;
    }
    Document* previous = doc;
    doc = d;
    Exporter x{d, kind, std::min<short>(d->tot_piste, d->sys[1]->tot_por), 0, 1};
    // The renderer fills a fresh lyric table; the document's own is given back afterwards.
    x.own_lyrics = d->tab_lyric;
    x.own_lyric_count = d->tot_lyric;
    d->tab_lyric = (char*)std::calloc(LYRIC_TABLE_SIZE, 1);
    d->tot_lyric = 0;
    x.columns = d->por[d->sys[1]->por[1]]->tot_mes;
    x.make_grid();
    x.columns_done.measures = &x.grid;
    x.columns_done.staves = x.staves;
    x.columns_done.columns = x.columns;
    for (short m = x.columns; m >= 1 && x.last == 1; m--)
        for (short k = 1; k <= x.staves && x.last == 1; k++)
            if (x.flags(m, k) & Exporter::kUsed) x.last = m;
    x.mark_columns_made();
    short tracks = kind == 3 ? (short)(x.staves + 1) : 1;
    Progression progress(1, 0, 66, 12, 0);
    x.progress = &progress;
    x.steps_total = (int32_t)x.last * tracks;
    // The room of the document's last export, or made for this one.
    std::shared_ptr<ExportRoom> room = std::static_pointer_cast<ExportRoom>(d->export_room);
    if (!room) d->export_room = room = std::make_shared<ExportRoom>();
    TrackWriter& writer = room->writer;
    TrackWriter::Bytes& file = room->file;
    file.assign({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (unsigned char)(kind == 3 ? 1 : 0)});
    put_be(file, (uint32_t)tracks, 2);
    put_be(file, 480, 2);
    // Every track ends where the longest ends: the tempo map lasts as long as the music. Each
    // track's chunk is written into the file at once, with room for its end, which is closed
    // once that end is known.
    std::vector<TrackChunk> chunks((size_t)tracks);
    file.reserve(file.size() + (size_t)tracks * 64 + TrackWriter::kMostBytesOfAnEvent * x.events_expected());
    int32_t end = 0;
    for (short t = 1; t <= tracks; t++) {
        int32_t track_end = 0;
        Bytes head;
        writer.clear();
        x.track(t, writer, head, &track_end);
        if (drum_levels_apply(d))
            // The drums at the levels they play at, as the percussion mixer set them.
            writer.change_messages([d](unsigned char* b, unsigned char length) {
                if (length == 3 && b[0] == kDrumNoteOn && b[2] > 0) b[2] = drum_velocity_of(d, b[1], b[2]);
            });
        end = std::max(end, track_end);
        TrackChunk& chunk = chunks[(size_t)t - 1];
        chunk.last = writer.last_time();
        chunk.at = file.size();
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        writer.body(file, head);
        chunk.body_end = file.size();
        file.resize(file.size() + kTrackEndRoom);
    }
    close_chunks(file, chunks, end);
    x.give_back_what_the_walk_changed();
    std::free(d->tab_lyric);
    d->tab_lyric = x.own_lyrics;
    d->tot_lyric = x.own_lyric_count;
    doc = previous;
    d->flag_maj |= 0x37;
    if (x.numerator_refused) {
        *why = "Une signature rythmique de la partition a plus de 255 temps : un fichier MIDI ne peut pas "
               "l'\xE9"
               "crire.";
        return 0;
    }

    // A file reached through a link is written where the link leads, the link kept; a file the
    // user made read-only stays as it is.
    const std::string target = platform::linked_file(path);
    if (!platform::may_take_place_of(target)) {
        *why = "Le fichier est prot\xE9g\xE9 en \xE9"
               "criture : exportez sous un autre nom ou ailleurs.";
        return 0;
    }
    const std::string temporary = target + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        *why = "Le fichier MIDI ne peut pas \xEAtre cr\xE9\xE9.";
        return 0;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !platform::take_place_of(temporary, target)) {
        std::remove(temporary.c_str());
        *why = "Le fichier MIDI n'a pas pu \xEAtre \xE9"
               "crit en entier (disque plein ?).";
        return 0;
    }
    return 1;
}

namespace {

// The kind last chosen in the dialog, offered again the next time: one track a staff at first.
short format_midi = 3;

CString music_text(short group, short line)
{
    CString s;
    gr_string("MISC", "MUSIC.RES", group, line, &s);
    return s;
}

}  // namespace

short dialogue_format_midi_106(short* kind)
{
    // The dialog's radio buttons work through the run's dialog manager; a program without one
    // gets one for the time of the dialog.
    std::unique_ptr<Dial_res> own;
    if (!gdr) {
        own = std::make_unique<Dial_res>();
        own->create();
        gdr = own.get();
    }
    short ok = 0, ko = 0, chosen = *kind;
    void* table[4] = {&ok, &ko, &chosen, nullptr};
    CDialog* before[Dial_res::kSlots + 1];
    std::copy(gdr->dial, gdr->dial + Dial_res::kSlots + 1, before);
    short accepted = 0;
    if (gdr->ouvrir("MISC", "MUSIC.RES", MIDI_FORMAT_DIALOG, table, 0)) {
        CDialog* d = nullptr;
        for (short s = 1; s <= Dial_res::kSlots && !d; s++)
            if (gdr->dial[s] && gdr->dial[s] != before[s]) d = gdr->dial[s];
        Event ev;
        // Closed another way than by its buttons (or the program ending): as Annuler.
        while (d && !ok && !ko && d->run_modal(&ev)) default_event_handler(d, &ev);
        gdr->fermer(MIDI_FORMAT_DIALOG);
        accepted = ok && !ko && chosen >= 1 && chosen <= 3 ? 1 : 0;
        if (accepted) *kind = chosen;
    }
    if (own) gdr = nullptr;
    return accepted;
}

short (*dialogue_format_midi)(short* kind) = dialogue_format_midi_106;

void exporter_midi()
{
    View* v = find_view(0, 0, 0, 0, 0);
    if (!v || !v->get_doc_id() || !v->get_sub_doc_id() || !doc) return;
    if (!dialogue_format_midi(&format_midi)) return;
    set_cur_doc(v->get_doc_id(), v->get_sub_doc_id());
    File_dialog_struct fd;
    fd.prompt.set(music_text(66, 11).get());
    fd.ext[1].set(".mid");
    fd.path.set(proposed_file_name(doc->nom ? doc->nom->get() : nullptr, ".mid").c_str());
    if (!save_file_dialog(&fd, data_dir ? data_dir : "")) return;
    char path[1024];
    midi_export_path(fd.path.get(), path, sizeof path);
    if (FILE* existing = std::fopen(path, "rb")) {
        std::fclose(existing);
        if (!application->question(music_text(65, 7).get(), music_text(65, 8).get(), music_text(65, 9).get(),
                                   music_text(65, 10).get()))
            return;
    }
    set_cur_doc(v->get_doc_id(), v->get_sub_doc_id());
    const char* why = nullptr;
    if (!exporter_midi_document(doc, path, format_midi, &why)) {
        beep();
        application->warning("L'exportation MIDI a \xE9"
                             "chou\xE9.",
                             why);
    }
}
