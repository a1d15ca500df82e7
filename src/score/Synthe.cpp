/*
 * Loads synthesizer descriptions from text files and answers questions about their instruments and
 * banks. A description starts with a fixed header and three name lines, followed by keyword
 * records that fill scalar fields or add entries to growing lists, whose entries are numbered from
 * 1. Loaded descriptions stay in a small cache that owns them until it is released, so callers of
 * get_synthe share one object for a name. The port name comes from a replaceable function with a
 * built-in default.
 */
#include "score/Synthe.h"

#include "framework/TextConversion.h"

#include "framework/ProgramFiles.h"
#include "framework/UserInput.h"
#include "score/DocumentServices.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

// Slots 1 to 4 are used and slot 0 stays empty. A filled slot owns its description.
Synthe* syn_mem[5] = {nullptr};

const char* default_synthe_port(short)
{
    return "GM-1";
}

// Never null, because set_synthe_port puts the default back when given null; synthe_port can
// therefore call it without a test.
SynthePortAnswer port_answer = default_synthe_port;

// Keywords and parameter names are read into this much room; a longer word stops the reading.
const int word_room = 50;

bool is_line_end(int c)
{
    return c == '\r' || c == '\n';
}

// Reads one line into out, keeping at most keep characters.
void read_name_line(FILE* f, char* out, int keep)
{
    // out needs room for keep + 1 characters. The line end is consumed, and characters beyond keep
    // are read and dropped.
    int n = 0, c;
    while ((c = std::fgetc(f)) != EOF && !is_line_end(c)) {
        if (n < keep) out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
}

// Reads up to the stop character (consumed), keeping at most 30 characters; false at the end
// of the file.
bool read_name(FILE* f, char* out, char stop)
{
    // out needs 31 bytes. Longer names are cut, but reading goes on to the stop character so that
    // the parameters behind it are found.
    int n = 0, c;
    while ((c = std::fgetc(f)) != EOF && c != stop) {
        if (n < 30) out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return c == stop;
}

// Reads a word up to one of the stop characters (consumed) into room for word_room characters;
// false at the end of the file or for a word that does not fit.
bool read_word(FILE* f, char* out, int first, const char* stops)
{
    // The caller has already taken the first character from the file, so it is passed in and
    // handled before any further read.
    int n = 0, c = first;
    for (;;) {
        if (c == EOF) return false;
        // strchr also finds the terminator of stops, so a NUL byte ends the word too.
        if (std::strchr(stops, c)) break;
        if (n >= word_room - 1) return false;
        out[n++] = static_cast<char>(c);
        c = std::fgetc(f);
    }
    out[n] = 0;
    return true;
}

// Makes sure that entry tot + 1 exists; callers raise the count right after the call. T must be a
// plain type, as the entries are moved with memcpy.
template <typename T> T* grow_list(T* old, short tot, short* max, short step)
{
    if (tot < *max) return old;
    *max = static_cast<short>(*max + step);
    // One element more than the capacity, for the unused entry 0. A full list of 100 instruments
    // with a step of 64 gets a capacity of 164 in 165 elements, and elements 0 to 100 are copied.
    T* fresh = new T[*max + 1]();
    std::memcpy(fresh, old, sizeof(T) * (tot + 1));
    delete[] old;
    return fresh;
}

// A list record's named parameter; unknown names end the record.
struct Param {
    const char* name;
    short* value;
    bool hex;
};

// Reads "name=value" parameters separated by commas. The record ends at any other character
// after a value; an unknown name ends it with the character after its "=".
bool read_params(FILE* f, const Param* params, int count)
{
    for (;;) {
        char word[word_room];
        if (!read_word(f, word, std::fgetc(f), "=")) return false;
        const Param* p = nullptr;
        for (int i = 0; i < count; i++) {
            if (std::strcmp(word, params[i].name) == 0) p = &params[i];
        }
        // The value of an unknown name is not skipped: one character is taken, and the rest stays
        // in the file for the caller's loop.
        if (!p) {
            std::fgetc(f);
            return true;
        }
        if (p->hex) {
            // Read as unsigned so that all 16 bits fit: FFFF is stored as -1 with every bit set. A
            // value that does not read leaves the default in place.
            unsigned short v;
            if (std::fscanf(f, "%hX", &v) == 1) *p->value = static_cast<short>(v);
        } else {
            std::fscanf(f, "%hd", p->value);
        }
        // A comma announces another parameter. Any other character, normally the closing
        // parenthesis, is consumed and ends the record.
        if (std::fgetc(f) != ',') return true;
    }
}

bool read_hex_byte(FILE* f, unsigned char* out)
{
    unsigned short v;
    // The comma before the byte belongs to the format, so it must still be unread. Only the low 8
    // bits are kept: ",1F0" gives 0xF0.
    if (std::fscanf(f, ",%hX", &v) != 1) return false;
    *out = static_cast<unsigned char>(v);
    return true;
}

// Reads one record whose keyword is known; false when the reading must stop.
bool read_record(FILE* f, Synthe* s, const char* kw)
{
    // Records holding a single number share this table; a new one needs only a line here with its
    // keyword, its field and its number base.
    struct Scalar {
        const char* name;
        short* field;
        bool hex;
    } scalars[] = {
        {"midi_in", &s->midi_in, true},           {"midi_out", &s->midi_out, true},
        {"midi_thru", &s->midi_thru, true},       {"midi_in_def", &s->midi_in_def, true},
        {"midi_out_def", &s->midi_out_def, true}, {"midi_thru_def", &s->midi_thru_def, true},
        {"polyphonie", &s->polyphonie, false},    {"multitimbral", &s->multitimbral, false},
        {"numerotation", &s->num_offset, false},
    };
    // The opening parenthesis was consumed with the keyword, so the value comes next. One that
    // does not read leaves the field as it was, and the record still counts as handled.
    for (auto& sc : scalars) {
        if (std::strcmp(kw, sc.name) == 0) {
            if (sc.hex) {
                unsigned short v;
                if (std::fscanf(f, "%hX)", &v) == 1) *sc.field = static_cast<short>(v);
            } else {
                std::fscanf(f, "%hd)", sc.field);
            }
            return true;
        }
    }
    if (std::strcmp(kw, "metronome") == 0) {
        std::fscanf(f, "%hd,%hd,%hd,%hd,%hd)", &s->metro_midi, &s->metro_pitch_mes, &s->metro_pitch_bat,
                    &s->metro_velo_mes, &s->metro_velo_bat);
        return true;
    }
    if (std::strcmp(kw, "effet") == 0) {
        // Growing must come before the count is raised, and the reference is taken only
        // afterwards, because growing moves the array. The other list records follow the same
        // order.
        s->effet = grow_list(s->effet, s->tot_effet, &s->max_effet, 10);
        Effet& e = s->effet[++s->tot_effet];
        e = Effet{{0}, 91, 128, 0};
        Param p[] = {{"num", &e.num, false}, {"tot", &e.tot, false}, {"def", &e.def, false}};
        // The entry is already counted here, so a record that breaks off leaves it in the list
        // with whatever was read and defaults for the rest.
        return read_name(f, e.nom, ',') && read_params(f, p, 3);
    }
    if (std::strcmp(kw, "groupe") == 0) {
        s->groupe = grow_list(s->groupe, s->tot_groupe, &s->max_groupe, 32);
        Groupe& g = s->groupe[++s->tot_groupe];
        g = Groupe{{0}, 0};
        Param p[] = {{"num", &g.num, false}};
        return read_name(f, g.nom, ',') && read_params(f, p, 1);
    }
    if (std::strcmp(kw, "instrument") == 0) {
        s->instr = grow_list(s->instr, s->tot_instr, &s->max_instr, 64);
        Instrument& in = s->instr[++s->tot_instr];
        in = Instrument{{0}, 1, 0, 1, 0, s->midi_out_def};
        // The initial value above takes midi_out_def as it stands at this moment, so a
        // midi_out_def record affects only the instruments that come after it.
        Param p[] = {{"num", &in.num, false},
                     {"bank", &in.bank, false},
                     {"groupe", &in.groupe, false},
                     {"id", &in.id, false},
                     {"canaux", &in.canaux, true}};
        return read_name(f, in.nom, ',') && read_params(f, p, 5);
    }
    if (std::strcmp(kw, "percussion") == 0) {
        s->percu = grow_list(s->percu, s->tot_percu, &s->max_percu, 32);
        Percussion& pc = s->percu[++s->tot_percu];
        pc = Percussion{{0}, 0, 0, 0};
        Param p[] = {{"num", &pc.num, false}, {"note", &pc.note, false}, {"id", &pc.id, false}};
        return read_name(f, pc.nom, ',') && read_params(f, p, 3);
    }
    if (std::strcmp(kw, "message") == 0) {
        s->msg = grow_list(s->msg, s->tot_msg, &s->max_msg, 10);
        Message& m = s->msg[++s->tot_msg];
        m = Message{{0}, {0}, 0};
        short count = 0;
        if (!read_name(f, m.nom, ',') || std::fscanf(f, "%hd", &count) != 1) return false;
        // All announced bytes are read, even those that are not stored, so that the next record is
        // found: a count of 30 reads 30 bytes, keeps 24 and sets tot to 24.
        for (short i = 0; i < count; i++) {
            unsigned char b;
            if (!read_hex_byte(f, &b)) return false;
            if (i < 24) m.data[i] = b;
        }
        // A template keeps at most the 24 bytes it holds.
        m.tot = count < 0 ? 0 : count > 24 ? 24 : count;
        int c = std::fgetc(f);
        // The closing parenthesis is optional; another character is handed back because it may
        // start the next record.
        if (c != ')' && c != EOF) std::ungetc(c, f);
        return true;
    }
    if (std::strcmp(kw, "banque") == 0) {
        s->banque = grow_list(s->banque, s->tot_banque, &s->max_banque, 10);
        Banque& b = s->banque[++s->tot_banque];
        b.id = 0;
        // Bytes the record does not give stay 0xFF, which trouver_bank_lsbmsb cannot mistake for
        // the 0xB0 and 0xFE it looks for.
        std::memset(b.msg, 0xFF, sizeof b.msg);
        std::memset(b.nom, 0, sizeof b.nom);
        if (!read_name(f, b.nom, ',') || std::fscanf(f, "%hd", &b.id) != 1) return false;
        // Unlike a message, a bank gives no byte count: its bytes go on for as long as commas
        // follow, up to 24.
        for (int i = 0; i < 24; i++) {
            int c = std::fgetc(f);
            if (c != ',') {
                if (c != ')' && c != EOF) std::ungetc(c, f);
                return true;
            }
            // The comma was only looked at; read_hex_byte expects to read it itself.
            std::ungetc(c, f);
            if (!read_hex_byte(f, &b.msg[i])) return false;
        }
        int c = std::fgetc(f);
        if (c != ')' && c != EOF) std::ungetc(c, f);
        return true;
    }
    // An unknown keyword stops the whole file, and open_synthe keeps what was read before it.
    return false;
}

bool header_ok(const unsigned char* h)
{
    // Byte 6 is left out because it holds the platform mark, which open_synthe handles itself.
    return std::memcmp(h, "D923", 4) == 0 && h[5] == 'T' && std::memcmp(h + 7, "001", 3) == 0;
}

}  // namespace

Synthe* new_synthe(short max_e, short max_i, short max_g, short max_p, short max_m, short max_b)
{
    // Each list gets one element more than its capacity because entry 0 is unused. The max fields
    // must agree with these sizes, since grow_list relies on them to decide when to enlarge.
    Synthe* s = new Synthe();
    s->max_effet = max_e;
    s->max_instr = max_i;
    s->max_groupe = max_g;
    s->max_percu = max_p;
    s->max_msg = max_m;
    s->max_banque = max_b;
    s->effet = new Effet[max_e + 1]();
    s->instr = new Instrument[max_i + 1]();
    s->groupe = new Groupe[max_g + 1]();
    s->percu = new Percussion[max_p + 1]();
    s->msg = new Message[max_m + 1]();
    s->banque = new Banque[max_b + 1]();
    s->midi_in = s->midi_out = s->midi_thru = s->midi_in_def = s->midi_out_def = s->midi_thru_def = 1;
    s->polyphonie = s->multitimbral = s->num_offset = s->metro_midi = 1;
    s->metro_pitch_mes = 96;
    s->metro_pitch_bat = 84;
    s->metro_velo_mes = 80;
    s->metro_velo_bat = 64;
    return s;
}

void detruire_synthe(Synthe* s)
{
    if (!s) return;
    delete[] s->effet;
    delete[] s->instr;
    delete[] s->groupe;
    delete[] s->percu;
    delete[] s->msg;
    delete[] s->banque;
    delete s;
}

Synthe* open_synthe(const char* name)
{
    if (!name || !name[0]) return nullptr;
    char file[64];
    std::snprintf(file, sizeof file, "%s.SYN", name);
    set_main_dir();
    std::string path = format_file_name("MISC", "SYN", file);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    unsigned char h[12] = {0};
    size_t got = std::fread(h, 1, 12, f);
    // Byte 6 is M for a file still in Macintosh form. Replacing it with W after the conversion
    // keeps the next opening from converting the text a second time.
    if (got == 12 && h[6] == 'M') {
        // A file written on a Macintosh is converted once, then marked as a Windows file.
        std::fclose(f);
        convertir_fichier_mac_win(path.c_str());
        if ((f = std::fopen(path.c_str(), "rb+")) != nullptr) {
            std::fseek(f, 6, SEEK_SET);
            std::fputc('W', f);
            std::fclose(f);
        }
        if (!(f = std::fopen(path.c_str(), "rb"))) return nullptr;
        // The header is read again, both to check the converted file and to leave the position
        // just behind its 12 bytes.
        got = std::fread(h, 1, 12, f);
    }
    int c;
    while (is_line_end(c = std::fgetc(f))) {}
    // The first character that is not a line end belongs to the full name and is put back.
    if (c != EOF) std::ungetc(c, f);
    // The check waits until after the conversion, so it applies to files of both platforms. A bad
    // header is reported to the user, whereas a file that does not open gives null silently.
    if (got != 12 || !header_ok(h)) {
        std::fclose(f);
        beep();
        call_sup(77);
        return nullptr;
    }
    // These are starting capacities only; the lists grow as records are read.
    Synthe* s = new_synthe(10, 100, 30, 30, 10, 20);
    read_name_line(f, s->nom_complet, 30);
    read_name_line(f, s->nom_court, 8);
    read_name_line(f, s->fabricant, 22);
    for (;;) {
        while (is_line_end(c = std::fgetc(f))) {}
        // Keywords start with a lowercase letter. The end of the file is a negative value, so it
        // leaves the loop here too.
        if (c < 'a' || c > 'z') break;
        char kw[word_room];
        // Reading the word also consumes the opening parenthesis or blank. When a word or record
        // fails, loading ends without an error and the partly filled description is returned.
        if (!read_word(f, kw, c, "( \t") || !read_record(f, s, kw)) break;
    }
    std::fclose(f);
    return s;
}

// The result belongs to the cache: callers must not free it, and it is no longer valid after
// liberer_synthes.
Synthe* get_synthe(const char* s)
{
    if (!s) return nullptr;
    char name[10];
    std::snprintf(name, sizeof name, "%s", s);  // a longer name is cut to the field's 9 characters
    // With bit 2 of working_mode clear, only these two names are accepted; any other is replaced
    // by GM-1.
    if (!(working_mode & 2) && strcasecmp(name, "GM-1") != 0 && strcasecmp(name, "MODELE-1") != 0)
        std::strcpy(name, "GM-1");
    for (short i = 1; i <= 4; i++) {
        // The comparison uses the short name written inside the file, not the name of the file,
        // and ignores case.
        if (syn_mem[i] && strcasecmp(syn_mem[i]->nom_court, name) == 0) return syn_mem[i];
    }
    for (short i = 1; i <= 4; i++) {
        // A failed opening leaves the slot null, so a later call tries the file again. Once all
        // four slots are filled, nothing is evicted and a new name gives null.
        if (!syn_mem[i]) return syn_mem[i] = open_synthe(name);
    }
    return nullptr;
}

void liberer_synthes()
{
    for (short i = 1; i <= 4; i++) {
        if (syn_mem[i]) detruire_synthe(syn_mem[i]);
        // Clearing the slot lets get_synthe load a description into it again.
        syn_mem[i] = nullptr;
    }
}

short trouver_bank_lsbmsb(Synthe* syn, short lsb, short msb)
{
    for (short k = 1; syn && k <= syn->tot_banque; k++) {
        const unsigned char* m = syn->banque[k].msg;
        // -1 means not found, so a bank that sets only one of the two values does not match a pair
        // of ordinary values.
        short l = -1, h = -1;
        // The scan stops at 20 because a match reads up to i + 3, which is 23, the last byte of
        // the message.
        for (int i = 0; i <= 20; i++) {
            if (m[i] == 0xB0 && m[i + 1] == 0xFE) {
                // These are the MIDI bank select controllers, 0 for the high part and 32 for the
                // low part. The bytes B0 FE 00 01 B0 FE 20 05 give h = 1 and l = 5, so they match
                // lsb 5 with msb 1.
                if (m[i + 2] == 0x00)
                    h = m[i + 3];
                else if (m[i + 2] == 0x20)
                    l = m[i + 3];
            }
        }
        if (l == lsb && h == msb) return syn->banque[k].id;
    }
    return 0;
}

short entree_du_son(Synthe* syn, short patch, short bank, short groupe)
{
    if (!syn) return 0;
    // Gives the first matching index, or 0 for none, which is free because entries start at 1. A
    // negative groupe accepts every group.
    auto first_with = [&](short b) -> short {
        for (short k = 1; k <= syn->tot_instr; k++) {
            const Instrument& in = syn->instr[k];
            if (in.num == patch && in.bank == b && (groupe < 0 || in.groupe == groupe)) return k;
        }
        return 0;
    };
    if (short k = first_with(bank)) return k;
    // When the requested bank lacks the patch, the search is repeated in the bank selected by 0
    // and 0, under the same group condition.
    return first_with(trouver_bank_lsbmsb(syn, 0, 0));
}

short trouver_index_banque(Synthe* syn, short bank)
{
    for (short k = 1; syn && k <= syn->tot_banque; k++) {
        if (syn->banque[k].id == bank) return k;
    }
    // An unknown bank or a null description also gives 1, so the result does not tell whether the
    // bank was found.
    return 1;
}

const char* synthe_port(short port)
{
    return port_answer(port);
}

void set_synthe_port(SynthePortAnswer answer)
{
    port_answer = answer ? answer : default_synthe_port;
}
