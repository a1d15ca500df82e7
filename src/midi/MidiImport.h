#pragma once
// Import of a Standard MIDI File (format 0 or 1, or inside an ".rmi" file) into a document that
// holds one staff of one measure with its track and instrument. Every channel message goes to
// the track of a staff: one staff per track in format 1 (and one more for each further channel
// a track plays on, so that every channel keeps its instrument), one per channel in format 0; a
// staff whose track is full continues on a staff of its own, and a note always ends on the staff
// where it started. A note never released ends with its track. The file's
// length and time signatures make the measures; time and key signatures become notation items,
// the tempo at the start the document's tempo (120 without one, and until a first tempo that
// comes later; a time-code file plays its ticks as real time at 120), track names the instruments' names, lyrics (and the text of a ".kar"
// file) the document's lyric table, sung on the staff their track played on last (before it
// played, on the track's own); later tempo changes and lyrics become internal track events. Each
// track's opening bank, program and controller settings go into its instrument, and a staff
// whose notes lie mostly below middle C gets a bass clef. Notes are not transcribed.

#include <cstdint>
#include <vector>

struct Document;
struct Ins;

// The tempo of a file that gives none, in quarter notes a minute.
constexpr short SMF_DEFAULT_TEMPO = 120;

// A karaoke file (".kar" in any case), whose text events are its lyrics.
bool is_karaoke(const char* path);

// 1 when the file was read into `d`. On failure the document is half built and must be
// discarded; `midi_import_error()` says what is wrong with the file.
short importer_midi(Document* d, const char* path);
// The same, giving in `continued_on[s]` the staff that continues staff s where its track is
// full (0 for none), for staves 1 to the document's `tot_piste`.
short importer_midi(Document* d, const char* path, std::vector<short>* continued_on);
const char* midi_import_error();

// The instrument of a staff that takes what a full staff cannot hold: the sound and settings
// of the staff it continues (`continued`), and of its own (`own`) its message list and its place
// in a system: its offsets, the bracket it opens and whether its bar lines join the next staff.
// Each continuing staff thus stands under the one before instead of on top of it.
Ins continuing_instrument(const Ins& continued, const Ins& own);

// The document name of a file path as the system gives it (UTF-8): the name after the last
// folder, without a ".mid", ".midi", ".rmi" or ".kar" extension in any case, in Windows-1252.
void midi_document_name(const char* path, char* out, int out_size);

// A tempo change in a staff's track: {1, quarter notes a minute (high byte, low byte), fine}.
// The player reads the whole number; `fine` keeps a file's tempo to the hundredth of a beat for
// the export: 0 for a whole number, else 51 plus the hundredths (-50 to 49) that part the tempo
// from the whole number given. A tempo past 32,767 a minute keeps that bound.
void tempo_event_bytes(int32_t us_per_quarter, unsigned char out[4]);
// The microseconds a quarter note of a tempo event (1 when its tempo is 0).
int32_t tempo_event_us(const unsigned char bytes[4]);

// Whether a file's time signature of `nn` beats whose denominator is 2 to the power `dd` is
// taken: it has beats, and its measure is no longer than a score keeps (a longer one would not
// read back from the saved score as it was written).
bool time_signature_kept(int nn, int dd);

// The synthesizer bank of a track that selected `lsb` and `msb` (-1: not selected) before its
// first note: a bank select the track leaves out is the bank a synthesizer starts in, 0, so a
// track without one plays the synthesizer's first bank and keeps its instrument. 0 when the
// synthesizer has no such bank.
struct Synthe;
short bank_of_track(Synthe* syn, short lsb, short msb);
// The bank select an instrument keeps as the track gave it (MSB * 128 + LSB, a part left out
// being 0) when its bank `bank` is none the synthesizer lists (0) and the track selected another
// bank than 0/0; -1 when the definition's bank stands for it.
short bank_select_kept(short bank, short msb, short lsb);

// Lyrics in the document's table: slots of 12 bytes, lyric n at byte 12 n.
constexpr int LYRIC_TABLE_BYTES = 32000;
constexpr short LYRIC_MAX = 2665;
