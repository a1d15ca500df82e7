/*
 * Loads an accompaniment style and plays it in the key of the current chord. Loading reads the
 * tracks first, then cuts their timeline into consecutive windows, one per variation, and from
 * both derives delays, tempos and banks. For playing, start gives each chosen variation its own
 * cursor into every track, and repeated play_upto calls with a growing time move those cursors and
 * send what is due. arranger may run between those calls: the map of sounding pitches lets a Note
 * Off still end the pitch that its Note On started.
 */
#include "midi/CStyleFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/CApplication.h"
#include "midi/CMidi.h"
#include "platform/Cp1252.h"
#include "score/CChord.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "framework/Arrays.h"
#include "framework/CString.h"
#include "framework/ProgramFiles.h"
#include "score/Synthe.h"

namespace {

short hundred_percent()
{
    return 100;
}

// A window never reaches past this tick, whatever the ".dat" file says.
constexpr int32_t kLastTick = 1 << 30;

}  // namespace

StyleHooks default_style_hooks()
{
    StyleHooks h{};
    h.delay_percent = hundred_percent;
    return h;
}
StyleHooks style_hooks = default_style_hooks();

// ---- text files ---------------------------------------------------------------------------

short StyleText::open(const char* path)
{
    bytes.clear();
    at = 0;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        // A file over the limit is cut there and still counts as read.
        size_t room = STYLE_MAX_TEXT_BYTES - bytes.size();
        bytes.insert(bytes.end(), block, block + std::min(n, room));
        if (n > room) break;
    }
    std::fclose(f);
    return 1;
}

short StyleText::line(CString* out)
{
    if (at >= bytes.size()) return 0;
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') end++;
    // The cut shortens only the returned text: `at` moves on to the real line end, so the rest of
    // a long line is not taken for the next line.
    std::string text(bytes.data() + at, std::min<size_t>(end - at, STYLE_MAX_LINE));
    text = text.c_str();  // up to a zero byte, if any
    out->set(text.c_str());
    at = end;
    // Testing CR and then LF makes CR LF a single line end, while two LF in a row give an empty
    // line.
    if (at < bytes.size() && bytes[at] == '\r') at++;
    if (at < bytes.size() && bytes[at] == '\n') at++;
    return 1;
}

namespace {

// Up to `count` integers of a line, as "%hd" reads them; how many were read.
int read_numbers(const char* text, short* out, int count)
{
    int got = 0;
    const char* p = text;
    while (got < count) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        // Entries that are not reached keep what the caller put in them, which read_from_file uses
        // for its defaults.
        if (end == p) break;
        out[got++] = (short)std::clamp<long>(v, -32768, 32767);
        p = end;
    }
    return got;
}

}  // namespace

short StyleText::number(short* out)
{
    CString text;
    if (!line(&text)) return 0;
    return (short)(read_numbers(text.get(), out, 1) == 1);
}

// ---- variations ---------------------------------------------------------------------------

CStyleVariation::~CStyleVariation()
{
    chords.clear();
    comment.clear();
    comnum.clear();
}

short CStyleVariation::read_from_file(int32_t* curtime, StyleText* fd)
{
    CString values;
    if (!fd->line(&name) || !fd->line(&description) || !fd->line(&values)) return 0;
    // Seeded from the fields, so a values line with fewer than four numbers leaves the remaining
    // ones at their defaults.
    short v[4] = {numer, denom, tempo, tot_mes};
    read_numbers(values.get(), v, 4);
    numer = v[0];
    denom = v[1];
    tempo = v[2];
    tot_mes = v[3];
    start_time = *curtime;
    // The length of one beat at 480 ticks per quarter note; a denominator not listed counts as a
    // quarter.
    int32_t beat;
    switch (denom) {
    case 1: beat = 1920; break;
    case 2: beat = 960; break;
    case 8: beat = 240; break;
    case 16: beat = 120; break;
    case 32: beat = 60; break;
    default: beat = 480; break;
    }
    // A negative meter or measure count gives an empty window rather than one running back.
    int64_t length = (int64_t)std::max<short>(numer, 0) * std::max<short>(tot_mes, 0) * beat;
    // Eight measures of 3/4 last 3 * 8 * 480 = 11520 ticks, so a window starting at 1920 stops at
    // 13440. The product is computed in 64 bits because large counts would overflow 32 before the
    // cap applies.
    stop_time = (int32_t)std::min<int64_t>(start_time + length, kLastTick);
    *curtime = stop_time;
    // The tempo of the text line is dropped; -1 marks it as unknown until take_tempos fills it in
    // from the tracks.
    tempo = -1;
    return 1;
}

// ---- loading ------------------------------------------------------------------------------

CStyleFile::CStyleFile()
{
    uid = 612;
    // arrangement and sounding have no initializers, so this call gives them their first values.
    clear();
}

CStyleFile::~CStyleFile()
{
    clear();
}

// Resets only what the style adds to its base; the tracks are not touched here.
void CStyleFile::clear()
{
    name.set("");
    description.set("");
    // The array holds plain pointers, so the variations are deleted before it is emptied.
    for (short i = 1; i <= variations.total(); i++) delete get_variation(i);
    variations.clear();
    for (auto& map : arrangement)
        for (int i = 0; i < 128; i++) map[i] = (unsigned char)i;
    std::memset(sounding, STYLE_NO_PITCH, sizeof sounding);
    delais.assign(1, 0);
    maxdelai = 0;
}

short CStyleFile::load_from_file(const char* stylename)
{
    set_main_dir();
    std::string folder = format_file_name("MISC", "Styles");
    return load_from_folder(folder.empty() ? "Misc/Styles" : folder.c_str(), stylename);
}

short CStyleFile::load_from_folder(const char* folder, const char* stylename)
{
    clear();
    // The style's name is the program's text; the file system names it in UTF-8.
    std::string base = std::string(folder) + "/" + platform::cp1252_to_utf8(stylename ? stylename : "");
    // The order matters: take_tempos needs both the tracks and the windows that read_dat lays out.
    // A failed ".cho" read does not fail the load.
    if (!open((base + ".mid").c_str())) return 0;
    if (!read_dat((base + ".dat").c_str())) return 0;
    read_cho((base + ".cho").c_str());
    calculer_delais();
    take_tempos();
    take_banks();
    return 1;
}

short CStyleFile::read_dat(const char* path)
{
    StyleText fd;
    short count = 0;
    if (!fd.open(path) || !fd.line(&name) || !fd.line(&description) || !fd.number(&count)) {
        clear();
        return 0;
    }
    int32_t curtime = STYLE_FIRST_TICK;
    // curtime runs through the loop, so each variation starts on the tick where the one before it
    // stops.
    for (short v = 1; v <= std::min(count, STYLE_MAX_VARIATIONS); v++) {
        auto* var = new CStyleVariation;
        if (!var->read_from_file(&curtime, &fd)) {  // the file ends early: what was read stays
            delete var;
            break;
        }
        variations.add((intptr_t)var);
    }
    return 1;
}

void CStyleFile::read_cho(const char* path)
{
    StyleText fd;
    short count = 0;
    if (!fd.open(path) || !fd.number(&count)) return;
    CString heading, text;
    // Entries for more variations than the ".dat" file gave are ignored. Wherever the file breaks
    // off, the chords read so far are kept.
    for (short v = 1; v <= count && v <= total_variations(); v++) {
        CStyleVariation* var = get_variation(v);
        short lines = 0;
        if (!fd.line(&heading) || !fd.number(&var->famaccords) || !fd.number(&lines)) return;
        lines = std::min(lines, STYLE_MAX_CHORD_LINES);
        for (short l = 1; l <= lines; l++) {
            if (!fd.line(&text)) return;
            if (text.get()[0] == '*') {
                var->comment.add();
                var->comment.get(var->comment.total())->set(text.get() + 1);
                var->comnum.add(l);
                if (!fd.line(&text)) return;
            }
            var->chords.add();
            var->chords.get(var->chords.total())->set(text.get());
        }
    }
}

// Moves the tempo events of the first track into the variations whose windows hold them, so they
// are no longer in the track when it plays. When a window holds several, the last one wins. A
// window without any takes the tempo of the variation before it, or 100 at the start.
void CStyleFile::take_tempos()
{
    CPiste* first = get(1);
    short running = 100;
    for (short v = 1; v <= total_variations(); v++) {
        CStyleVariation* var = get_variation(v);
        if (first) {
            int32_t e = 1;
            while (e <= first->tot) {
                MidiEvent& ev = first->events[e];
                const bool tempo_event = is_tempo_event(ev);
                if (tempo_event && ev.time >= var->start_time && ev.time < var->stop_time) {
                    // The tempo is stored high byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
                    // It has to be read before the removal, which slides the next event into the
                    // place `ev` refers to.
                    var->tempo = (short)(ev.buf[1] * 256 + ev.buf[2]);
                    running = var->tempo;
                    first->remove_event(e);
                } else {
                    e++;
                }
            }
        }
        if (var->tempo < 1) var->tempo = running;
    }
}

void CStyleFile::take_banks()
{
    Synthe* syn = get_synthe(synthe_port(1));
    if (!syn) return;  // the tracks keep the bank values of the file
    for (short t = 1; t <= total(); t++) {
        CPiste* p = get(t);
        short bank = 0;
        for (short i = 1; i <= syn->tot_instr; i++)
            if (syn->instr[i].num - 1 == p->pg) {
                bank = syn->instr[i].bank;
                break;
            }
        for (short b = 1; b <= syn->tot_banque; b++) {
            const Banque& k = syn->banque[b];
            if (k.id != bank) continue;
            // Positions 2 and 6 of the bank message each hold a controller number with its value
            // right after it. Controller 0 is the high part of the bank number and 32 the low
            // part; these replace what the track had.
            for (int at : {2, 6}) {
                if (k.msg[at] == 0) p->bqm = k.msg[at + 1];
                if (k.msg[at] == 32) p->bql = k.msg[at + 1];
            }
            break;
        }
    }
}

// ---- arranging ----------------------------------------------------------------------------

void CStyleFile::arranger(CChord* chord)
{
    if (!chord || chord->get_chord_total() < 1) return;
    short mode[16] = {};
    for (short t = 1; t <= total(); t++) {
        CPiste* p = get(t);
        // When several tracks share a channel, the last one that gives a mode decides for all of
        // them.
        if (p->extra1 != -1) mode[p->chan & 0x0F] = p->extra1;
    }
    bool tone[128] = {};
    short shift = 0;
    for (short k = 1; k <= chord->get_chord_total(); k++) {
        short pc = (short)((chord->get_chord_note(k) & 0x7F) % 12);
        // The first chord note sets the transposition, taken the shorter way round: F sharp (6)
        // shifts up 6, G (7) shifts down 5. The shift thus stays within -5 to 6.
        if (k == 1) shift = pc <= 6 ? pc : (short)(pc - 12);
        for (short p = pc; p < 128; p += 12) tone[p] = true;
    }
    // Finds the closest chord tone, the upper one when two are equally near: for C major, 62 gives
    // 64 and not 60. Near the ends of the range ten steps may find none, and then the pitch is
    // kept.
    auto nearest = [&](int i) {
        if (tone[i]) return i;
        for (int d = 1; d <= 10; d++) {
            if (i + d <= 127 && tone[i + d]) return i + d;
            if (i - d >= 0 && tone[i - d]) return i - d;
        }
        return i;
    };
    for (int c = 0; c < 16; c++)
        for (int i = 0; i < 128; i++) {
            int t = i + shift;
            int out = i;
            // For a G major chord (shift -5), pitch 60 becomes 59 in mode 1, the nearest chord
            // tone without transposing, and 55 in modes 2 and 3. Mode 2 also snaps the shifted
            // pitch to a chord tone and drops it when out of range, while mode 3 falls back to the
            // unshifted pitch. Other modes leave the pitch alone.
            switch (mode[c]) {
            case 1: out = nearest(i); break;
            case 2: out = t >= 0 && t <= 127 ? nearest(t) : STYLE_NO_PITCH; break;
            case 3: out = t >= 0 && t <= 127 ? t : i; break;
            default: break;
            }
            arrangement[c][i] = (unsigned char)out;
        }
}

// Turns each track's extra2 into a delay relative to the largest one, so the track with the
// largest value is not delayed. Values 10 and 30 give delays of 20 and 0; at tempo 120 and 50
// percent, the 20 becomes 24 and then 12. A track without the setting gets 0.
void CStyleFile::calculer_delais()
{
    maxdelai = 0;
    for (short t = 1; t <= total(); t++) maxdelai = std::max(maxdelai, get(t)->extra2);
    const bool scaled = doc != nullptr && application && application->midi;
    const int32_t tempo = scaled ? application->midi->tempo.load() : 100;
    const int32_t percent = style_hooks.delay_percent();
    delais.assign((size_t)total() + 1, 0);
    for (short t = 1; t <= total(); t++) {
        short extra = get(t)->extra2;
        int32_t d = extra >= 0 ? maxdelai - extra : 0;
        if (scaled) d = d * tempo / 100;
        d = d * percent / 100;
        delais[t] = (short)std::clamp<int32_t>(d, -32768, 32767);
    }
    // The maximum is scaled only after the loop, which needs it in the same raw units as extra2.
    int32_t m = (int32_t)maxdelai * percent / 100;
    if (scaled) m = m * tempo / 100;
    maxdelai = (short)std::clamp<int32_t>(m, -32768, 32767);
}

// ---- playing ------------------------------------------------------------------------------

short CStyleFile::start(CArrayInt* varnum)
{
    if (!varnum || varnum->total() < 1) return 0;
    for (short i = 1; i <= varnum->total(); i++) {
        CStyleVariation* var = get_variation(varnum->get(i));
        if (!var) continue;
        // set_cur_pos moves the one cursor each track has, so its result is copied into the
        // variation before the next pass overwrites it. This lets several variations play from the
        // same tracks at once.
        set_cur_pos(var->start_time);
        var->next.assign((size_t)total() + 1, 0);
        for (short t = 1; t <= total(); t++) var->next[t] = get(t)->next;
    }
    CStyleVariation* first = get_variation(varnum->get(1));
    return first && first->tempo >= 0 ? first->tempo : 0;
}

void CStyleFile::play_upto(CArrayInt* varnum, int32_t when)
{
    CMidi* midi = application ? application->midi : nullptr;
    if (!varnum || !midi) return;
    for (short i = 1; i <= varnum->total(); i++) {
        CStyleVariation* var = get_variation(varnum->get(i));
        // The size matches only after start has run with the present number of tracks.
        if (!var || var->next.size() != (size_t)total() + 1) continue;  // not started
        const int64_t limit = (int64_t)var->start_time + when;
        for (short t = 1; t <= total(); t++) {
            CPiste* p = get(t);
            int32_t& e = var->next[t];
            while (e != 0 && e <= p->tot) {
                MidiEvent* ev = &p->events[e];
                const bool on = is_note_on(ev, -1);
                const bool off = is_note_off(ev, -1);
                const int32_t at = ev->time + (on ? get_delai(t) : 0);
                // A Note Off on the stop tick passes this test, so a note held to the end of the
                // window can be closed, while a Note On there belongs to the next window.
                if ((at == var->stop_time && !off) || ev->time > var->stop_time) break;
                // The cursor has not moved yet, so a later call resumes at this event. A delayed
                // Note On also holds back the events behind it, which keeps the track in order.
                if (at > limit) break;
                e++;
                short len = 0;
                while (len < 4 && ev->buf[len] != 0xFF) len++;
                if (len < 1 || len > 3) continue;  // internal events never go to a port
                char bytes[4] = {(char)ev->buf[0], (char)ev->buf[1], (char)ev->buf[2], 0};
                if (len == 3 && (on || off)) {
                    const int c = ev->buf[0] & 0x0F, pitch = ev->buf[1] & 0x7F;
                    unsigned char played = arrangement[c][pitch];
                    // If 60 was started as 64 and a new chord now maps 60 to 59, the Note Off must
                    // still go to 64, or that note would hang.
                    if (off && sounding[c][pitch] != STYLE_NO_PITCH) played = sounding[c][pitch];
                    sounding[c][pitch] = on ? played : STYLE_NO_PITCH;
                    if (played == STYLE_NO_PITCH) continue;
                    bytes[1] = (char)played;
                }
                midi->send(1, 0, len, bytes, 1);
            }
        }
    }
}

void CStyleFile::stop()
{
    // Done before the MIDI test, so no old pitch survives into the next start even when there is
    // no output.
    std::memset(sounding, STYLE_NO_PITCH, sizeof sounding);
    CMidi* midi = application ? application->midi : nullptr;
    if (!midi) return;
    // The queue is emptied before the reset; otherwise a Note On still waiting could sound after
    // it.
    midi->flush_midi_node(1, 0);
    midi->reset_midi_out(1, 1);
}

int32_t CStyleFile::get_length(short varnum)
{
    CStyleVariation* var = get_variation(varnum);
    return var ? var->stop_time - var->start_time : 0;
}
