/*
 * Loads the tool palettes and symbol definitions from text files, owns them in pointer arrays that
 * start at index 1, and writes them back. The constructor reads the palettes, then the
 * definitions, and prunes the definitions last, since pruning asks the palettes which symbols they
 * show. Choosing a tool or pressing its key changes the current tool and the erase mode, and the
 * display follows through hooks. A shortcut can lend a tool until annuler_raccourci gives back the
 * saved one. The readers set the global maj_version_vecteur while they read and return it to 0
 * afterwards.
 */
#include "score/ToolsManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/CApplication.h"
#include "framework/ProgramFiles.h"
#include "framework/Startup.h"
#include "framework/TextConversion.h"
#include "framework/UserFiles.h"
#include "framework/UserInput.h"
#include "framework/Vector.h"
#include "platform/FileSystem.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolNumbers.h"

// The hooks start out null, so each use here tests its pointer first and the manager also works
// with no window layer attached.
PaletteWindowHooks palette_window_hooks = {};

namespace {

// Twelve letters, and the line feed the writers put after them makes the 13 bytes that read_header
// takes.
constexpr char PALETTE_MAGIC[] = "D921-TW002FR";
constexpr char DEFINITION_MAGIC[] = "D920-TW002FR";
constexpr int KEYWORD_LETTERS = 97;

// The user's copy of a palette file, the shipped one copied the first time (framework/UserFiles.h).
std::string misc_file(const char* name)
{
    return user_copy(name);
}

// The user's copy of a palette file opened, or the shipped one while the user's folder cannot
// take that copy; null when it does not open.
FILE* open_misc(const char* name, const char* mode)
{
    std::string path = user_copy_to_read(name);
    return path.empty() ? nullptr : platform::open_file(path, mode);
}

// The 13-byte header of a tool file: 1 when it is ours (magic letters and version 001 or 002),
// with *old for version 001 and *mac for a Macintosh file.
bool read_header(FILE* f, char first4[5], short* old, short* mac)
{
    char h[13];
    if (std::fread(h, 1, 13, f) != 13) return false;
    // Byte 4 and the three after the version are not compared. Byte 6 never rejects a file, it
    // only tells a Macintosh one. *old and *mac are left alone when the magic does not match, so
    // callers set them to 0 first.
    if (std::memcmp(h, first4, 4) != 0 || h[5] != 'T') return false;
    if (std::memcmp(h + 7, "001", 3) == 0)
        *old = 1;
    else if (std::memcmp(h + 7, "002", 3) == 0)
        *old = 0;
    else
        return false;
    *mac = h[6] == 'M';
    return true;
}

// The next character, skipping one line feed, then one carriage return, then one line feed.
int next_char(FILE* f)
{
    // Records end in a carriage return and the header in a line feed, so line ends of either kind,
    // or both together, vanish between and inside keywords.
    int c = std::fgetc(f);
    if (c == '\n') c = std::fgetc(f);
    if (c == '\r') c = std::fgetc(f);
    if (c == '\n') c = std::fgetc(f);
    return c;
}

// The keyword before '(' or ' '; at most KEYWORD_LETTERS letters are kept, each further one
// beeps.
void read_keyword(FILE* f, char* word)
{
    int n = 0;
    int c = next_char(f);
    // Anything but a small letter, the end of the file included, gives an empty word, which is how
    // read_palettes learns that no palette follows. The '(' that ends a keyword is consumed, so
    // the name comes next in the file.
    if (c >= 'a' && c <= 'z') {
        while (c != EOF && c != '(' && c != ' ') {
            if (n < KEYWORD_LETTERS)
                word[n++] = (char)c;
            else
                beep();
            c = next_char(f);
        }
    }
    word[n] = 0;
}

// Matches the literal `text` after white space; false when the file holds anything else.
bool match(FILE* f, const char* text)
{
    // A blank in the format matches any run of white space, even none. On a mismatch the
    // characters already read are not put back, so a caller has to give the record up rather than
    // try another literal.
    std::fscanf(f, " ");
    for (const char* p = text; *p; p++)
        if (std::fgetc(f) != (unsigned char)*p) return false;
    return true;
}

// Only text elements carry a string to convert, and the kind is checked before the cast because
// the array mixes element types.
void convert_drawing_texts(Vect_dessin* d)
{
    for (short i = 1; i <= d->tot; i++)
        if (d->v[i] && vect_kind(d->v[i]) == VECT_TEXTE) convert_string_mac_win(static_cast<Vect_texte*>(d->v[i])->s);
}

}  // namespace

// Splits "name,n1,...,nk)" when the name itself may hold commas and brackets. Each ')' is tried in
// turn as the end of the record, and the numbers are read backwards from it. With a count of 2,
// "Trio (a,b),7,3)" fails at the first ')' because "b" is no number; at the second it gives 3,
// then 7, and leaves "Trio (a,b)" as the name before its delimiters become spaces. The outputs are
// written only on success.
bool split_name_and_numbers(const std::string& line, size_t count, std::string* name, std::vector<short>* numbers,
                            size_t* used)
{
    for (size_t close = line.find(')'); close != std::string::npos; close = line.find(')', close + 1)) {
        std::vector<short> found(count);
        size_t end = close;
        bool whole = true;
        for (size_t k = count; k-- > 0 && whole;) {
            const size_t comma = line.rfind(',', end - 1);
            // With `end` at 0 the search position wraps round and covers the whole line, so a
            // comma found then lies beyond the field and must not count.
            if (comma == std::string::npos || end == 0) {
                whole = false;
                break;
            }
            const std::string field = line.substr(comma + 1, end - comma - 1);
            char* stop = nullptr;
            // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise
            // reject a good number.
            errno = 0;
            const long v = std::strtol(field.c_str(), &stop, 10);
            // The whole field has to be one number that fits a short: "12x" and "40000" both fail,
            // while blanks before the digits pass.
            whole = !field.empty() && stop != field.c_str() && *stop == 0 && errno != ERANGE && v >= SHRT_MIN &&
                v <= SHRT_MAX;
            found[k] = (short)v;
            end = comma;
        }
        if (!whole) continue;
        *name = line.substr(0, end);
        for (char& c : *name)
            if (std::strchr(PALETTE_NAME_DELIMITERS, c)) c = ' ';
        *numbers = found;
        *used = close + 1;
        return true;
    }
    return false;
}

namespace {

// Reads "name,n1,...,nk)" and the blanks after it, the record's name into `name` (at most
// TOOL_NAME_SIZE bytes with its end) and its numbers into `numbers`; false when they are not all
// there, or a zero byte stands in the record.
bool read_name_and_numbers(FILE* f, char* name, std::initializer_list<short*> numbers)
{
    // The whole line is read ahead, since only split_name_and_numbers can tell which ')' ends the
    // record. The start is kept so that the file can go back to just behind that bracket.
    const long start = std::ftell(f);
    std::string line;
    for (int c = std::fgetc(f); c != EOF && c != '\r' && c != '\n' && line.size() < 4096; c = std::fgetc(f)) {
        if (c == 0) return false;
        line += (char)c;
    }
    std::string text;
    std::vector<short> values;
    size_t used = 0;
    if (start < 0 || !split_name_and_numbers(line, numbers.size(), &text, &values, &used)) return false;
    // What follows the bracket on the same line belongs to the next reader. The offset counts
    // bytes from the start, which holds because the palette file is opened in binary mode.
    std::fseek(f, start + (long)used, SEEK_SET);
    int c;
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {}
    // The first character that is not blank is put back, as it begins the next record or the icon
    // data.
    if (c != EOF) std::ungetc(c, f);
    std::snprintf(name, TOOL_NAME_SIZE, "%s", text.c_str());
    size_t k = 0;
    // The values go out in the order of the caller's list, so that list must follow the order in
    // which write_palettes prints the fields.
    for (short* n : numbers) *n = values[k++];
    return true;
}

// Reads one tool record with its icon; null when the record is damaged.
Outil* read_tool(FILE* f, short mac)
{
    char name[TOOL_NAME_SIZE];
    short id = 0, rc1 = 0, rc2 = 0, icon = 0, mode = 0;
    if (!match(f, "outil(") || !read_name_and_numbers(f, name, {&id, &rc1, &rc2, &icon, &mode})) return nullptr;
    Outil* t = new Outil;
    std::memcpy(t->nom, name, sizeof name);
    if (mac) convert_string_mac_win(t->nom);
    t->id = id, t->rc1 = rc1, t->rc2 = rc2, t->type_icone = icon, t->mode = mode;
    bool failed = false;
    // Kinds 2 and 3 have their picture in the file right after the record; for other kinds nothing
    // more is read.
    if (t->type_icone == 2) {
        t->bitmap = read_texte_bitmap(f);
        if (t->bitmap && mac) convertir_lignes_bitmap(t->bitmap);
        failed = !t->bitmap;
    } else if (t->type_icone == 3) {
        t->dessin = read_texte_vect_dessin(f);
        if (t->dessin && mac) convert_drawing_texts(t->dessin);
        failed = !t->dessin;
    }
    if (failed) {  // no icon: the built-in image and no shortcut, as the writer would save it
        t->type_icone = 1;
        t->mode = 1;
    }
    return t;
}

// Frees the palette with its tools, where free_palette_block leaves the tools alive. A palette
// filled only in part is fine, since create_palette sets its slots to null and delete_outil
// accepts null.
void free_palette(Palette_outil* p)
{
    if (!p) return;
    for (short i = 1; i <= p->tot; i++) delete_outil(p->outil[i]);
    free_palette_block(p);
}

short clamp_line(short id)
{
    return id < 1 ? 1 : id > PALETTE_POSITION_LINES ? PALETTE_POSITION_LINES : id;
}

struct Rect4 {
    short x1 = 320, y1 = 100, x2 = 400, y2 = 220;
};

// The 32 rectangles of "PAL.PFR" (defaults where the file is missing or short); false when it
// does not open.
bool read_positions(Rect4* r)
{
    for (short i = 0; i < PALETTE_POSITION_LINES; i++) r[i] = Rect4();
    FILE* f = open_misc("PAL.PFR", "rb");
    if (!f) return false;
    for (short i = 0; i < PALETTE_POSITION_LINES; i++) {
        // Read into a separate rectangle, so a line with too few numbers leaves the default whole
        // instead of mixing two rectangles.
        Rect4 v;
        if (std::fscanf(f, "%hd%hd%hd%hd\n", &v.x1, &v.y1, &v.x2, &v.y2) != 4) break;
        r[i] = v;
    }
    std::fclose(f);
    return true;
}

bool write_positions(const Rect4* r)
{
    const std::string path = misc_file("PAL.PFR");
    if (path.empty() || !platform::write_file_whole(path, [r](FILE* f) {
            for (short i = 0; i < PALETTE_POSITION_LINES; i++)
                std::fprintf(f, "%hd %hd %hd %hd\n", r[i].x1, r[i].y1, r[i].x2, r[i].y2);
            return true;
        }))
        return false;
    set_file_type(":MISC:PAL.PFR", "PREF", "Mrct");
    return true;
}

}  // namespace

// ---- Palette blocks -------------------------------------------------------------------------

Palette_outil* create_palette(short tot, const Palette_outil* model)
{
    Palette_outil* p = new Palette_outil;
    // This copies the model's tool pointer too, but the new array replaces it just below, so the
    // two palettes share no tools.
    if (model) *p = *model;
    p->tot = tot < 0 ? 0 : tot;
    // The parentheses set every slot to null. Index 0 stays unused, and there is one slot more
    // than the tools need.
    p->outil = new Outil*[p->tot + 2]();
    return p;
}

// Frees the block alone. Its tools must already belong to another palette or have been freed, or
// nothing points to them any more.
void free_palette_block(Palette_outil* p)
{
    if (!p) return;
    delete[] p->outil;
    delete p;
}

void delete_outil(Outil* t)
{
    if (!t) return;
    if (t->bitmap) delete_bitmap(t->bitmap);
    if (t->dessin) delete_vect_dessin(t->dessin);
    delete t;
}

Outil* dupliquer_outil(const Outil* t)
{
    Outil* copy = new Outil(*t);
    // The structure copy above shares the pictures. Each copy needs its own, because delete_outil
    // frees them with the tool.
    copy->bitmap = t->bitmap ? dupliquer_bitmap(t->bitmap) : nullptr;
    copy->dessin = t->dessin ? dupliquer_vect_dessin(t->dessin) : nullptr;
    return copy;
}

// ---- Life -----------------------------------------------------------------------------------

CToolsManager::CToolsManager()
{
    uid = 502;
    init_palettes_fichier();
    init_outils_fichier();
    clean_definitions();
}

// The palettes go first, so their windows are closed while the definitions still exist.
CToolsManager::~CToolsManager()
{
    quit_palettes_fichier();
    quit_outils_fichier();
}

void CToolsManager::init_palettes_fichier()
{
    max_pal = 10;
    tot_pal = 0;
    pal = new Palette_outil*[max_pal + 1]();
    set_main_dir();
    // When the file does not open, the manager starts with no palettes, and clean_definitions then
    // finds no symbol shown.
    if (FILE* f = open_misc("TOOL.PAL", "rb")) {
        read_palettes(f);
        std::fclose(f);
    }
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) win[s] = nullptr, tid[s] = 0;
}

void CToolsManager::quit_palettes_fichier()
{
    if (!pal) return;
    for (short i = 1; i <= max_pal; i++) {
        if (!pal[i]) continue;
        // The window is closed before its palette is freed, so the hook can still look the palette
        // up.
        if (palette_window_hooks.fermer_palette) palette_window_hooks.fermer_palette(this, pal[i]->id);
        free_palette(pal[i]);
        pal[i] = nullptr;
    }
    delete[] pal;
    pal = nullptr;
    tot_pal = max_pal = 0;
}

// Takes ownership of `p`. An empty palette is freed at once, so the caller must not use the
// pointer after this call.
void CToolsManager::add_palette(Palette_outil* p)
{
    if (p->tot == 0) {
        free_palette(p);
        return;
    }
    if (tot_pal >= max_pal) {
        // One more slot, plus the unused index 0. The search below relies on this: with tot_pal
        // equal to the number of filled slots, a free one is always found.
        Palette_outil** grown = new Palette_outil*[max_pal + 2]();
        for (short i = 1; i <= max_pal; i++) grown[i] = pal[i];
        delete[] pal;
        pal = grown;
        max_pal++;
    }
    for (short i = 1; i <= max_pal; i++)
        if (!pal[i]) {
            pal[i] = p;
            tot_pal++;
            return;
        }
}

Palette_outil* CToolsManager::find_palette(short id)
{
    // Only the first tot_pal slots are searched, so the filled slots have to stay together from 1
    // on. Of two palettes with one id, the first is found.
    for (short i = 1; i <= tot_pal; i++)
        if (pal[i] && pal[i]->id == id) return pal[i];
    return nullptr;
}

// Reads palettes until no further "palette" keyword comes, and returns 1 then. A bad header or a
// damaged record returns 0, but the palettes completed before the damage stay in the manager.
short CToolsManager::read_palettes(FILE* f)
{
    maj_version_vecteur = 0;
    short old = 0, mac = 0;
    char magic[5] = "D921";
    if (!read_header(f, magic, &old, &mac)) {
        beep();
        return 0;
    }
    // The version is handed to the picture readers through this global. Every way out from here on
    // must put it back to 0, or a later read would take it over.
    maj_version_vecteur = old;
    char word[KEYWORD_LETTERS + 1];
    for (;;) {
        read_keyword(f, word);
        if (std::strcmp(word, "palette") != 0) break;
        char name[TOOL_NAME_SIZE];
        Palette_outil head;
        if (!read_name_and_numbers(
                f, name, {&head.id, &head.x1, &head.y1, &head.x2, &head.y2, &head.tot, &head.h, &head.w, &head.flag}) ||
            head.tot < 0) {
            maj_version_vecteur = 0;
            return 0;
        }
        std::memcpy(head.nom, name, sizeof name);
        if (mac) convert_string_mac_win(head.nom);
        Palette_outil* p = create_palette(head.tot, &head);
        for (short i = 1; i <= p->tot; i++) {
            Outil* t = read_tool(f, mac);
            if (!t) {
                // This palette has not been added yet, so it is freed here together with the tools
                // read so far.
                free_palette(p);
                maj_version_vecteur = 0;
                return 0;
            }
            p->outil[i] = t;
        }
        add_palette(p);
    }
    maj_version_vecteur = 0;
    return 1;
}

bool palette_name_fits(const char* name)
{
    // strcspn stops at the first delimiter, or at the closing zero when there is none, so only a
    // name without delimiters fits. An empty name fits too.
    return !name[std::strcspn(name, PALETTE_NAME_DELIMITERS)];
}

namespace {

// The name as the palette file holds it: its delimiters turned into spaces.
std::string name_for_file(const char* name)
{
    // The length is bounded, so a name that fills its whole field without a closing zero is not
    // read past its end.
    std::string out(name, strnlen(name, TOOL_NAME_SIZE - 1));
    for (char& c : out)
        if (std::strchr(PALETTE_NAME_DELIMITERS, c)) c = ' ';
    return out;
}

}  // namespace

// Writes the fields in the order read_palettes expects. No number of palettes is stored, as the
// reader goes on while it finds the keyword. Slots 1 to tot of a palette must all hold a tool.
short CToolsManager::write_palettes(FILE* f)
{
    std::fputs(PALETTE_MAGIC, f);
    std::fputc('\n', f);
    for (short i = 1; i <= max_pal; i++) {
        Palette_outil* p = pal[i];
        if (!p) continue;
        std::fprintf(f, "palette(%s,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd)\r", name_for_file(p->nom).c_str(), p->id,
                     p->x1, p->y1, p->x2, p->y2, p->tot, p->h, p->w, p->flag);
        for (short k = 1; k <= p->tot; k++) {
            Outil* t = p->outil[k];
            // A tool without its picture is written as kind 1, since the reader would otherwise
            // take the next record for picture data. The tool in memory changes with it.
            if ((t->type_icone == 2 && !t->bitmap) || (t->type_icone == 3 && !t->dessin)) t->type_icone = 1;
            std::fprintf(f, "outil(%s,%hd,%hd,%hd,%hd,%hd)\r", name_for_file(t->nom).c_str(), t->id, t->rc1, t->rc2,
                         t->type_icone, t->mode);
            if (t->type_icone == 2)
                write_texte_bitmap(t->bitmap, f);
            else if (t->type_icone == 3)
                write_texte_vect_dessin(f, t->dessin);
        }
    }
    return 1;
}

void ecrire_palettes()
{
    // Outside the class `pal` is the pointer to the manager, while inside its methods the same
    // name is the palette array.
    if (!pal) return;
    set_main_dir();
    const std::string path = misc_file("TOOL.PAL");
    if (path.empty() || !platform::write_file_whole(path, [](FILE* f) { return pal->write_palettes(f) != 0; })) return;
    set_file_type(":MISC:TOOL.PAL", "PREF", "Mrct");
}

// ---- Window places --------------------------------------------------------------------------

void lire_place_gardee_palette(short id, short* x1, short* y1, short* x2, short* y2)
{
    id = clamp_line(id);
    Rect4 r[PALETTE_POSITION_LINES];
    read_positions(r);
    // The far side moves by the same amount, so the size is kept: x1 -50 and x2 30 become 0 and
    // 80.
    Rect4 v = r[id - 1];
    // A negative side would count from the screen's far edge: moved onto the screen's near edges.
    if (v.x1 < 0) v.x2 = (short)(v.x2 - v.x1), v.x1 = 0;
    if (v.y1 < 0) v.y2 = (short)(v.y2 - v.y1), v.y1 = 0;
    *x1 = v.x1, *y1 = v.y1, *x2 = v.x2, *y2 = v.y2;
}

void lire_position_palette(short id, short* x1, short* y1, short* x2, short* y2)
{
    Rect4 v;
    lire_place_gardee_palette(id, &v.x1, &v.y1, &v.x2, &v.y2);
    // Kept on the screen (while its size is not known, as it is), horizontally then vertically.
    if (SCREEN_WIDTH > 0 && v.x2 > SCREEN_WIDTH) v.x1 = (short)(v.x1 + SCREEN_WIDTH - v.x2), v.x2 = SCREEN_WIDTH;
    // The near side moves along with the far one: on a screen 600 high, 550 to 670 becomes 480 to
    // 600.
    if (SCREEN_HEIGHT > 0 && v.y2 > SCREEN_HEIGHT) v.y1 = (short)(v.y1 + SCREEN_HEIGHT - v.y2), v.y2 = SCREEN_HEIGHT;
    *x1 = v.x1, *y1 = v.y1, *x2 = v.x2, *y2 = v.y2;
}

void ecrire_position_palette(short id, short x1, short y1, short x2, short y2)
{
    id = clamp_line(id);
    Rect4 r[PALETTE_POSITION_LINES];
    // The file is rewritten whole, so the other lines are read first. When it does not open, `r`
    // already holds the defaults; they are written and read back, and if that fails the new place
    // is dropped.
    if (!read_positions(r)) {
        if (!write_positions(r) || !read_positions(r)) return;
    }
    r[id - 1] = Rect4{x1, y1, x2, y2};
    write_positions(r);
}

// ---- Current tool and shortcuts -------------------------------------------------------------

void CToolsManager::inverser_tool(short id)
{
    // Callers treat this as a toggle: one call for the cell being left, one for the cell being
    // entered, and two in a row to flash a cell. An extra or missing call would leave a cell shown
    // in the wrong state.
    if (palette_window_hooks.inverser_tool) palette_window_hooks.inverser_tool(this, id);
}

// With `redraw` 0 only the number changes, and the cells and scores keep their look.
void CToolsManager::set_tool(short id, short redraw)
{
    if (!redraw) {
        tool = id;
        return;
    }
    const short before = tool;
    if (tool != 0) inverser_tool(tool);
    tool = id;
    inverser_tool(id);
    redraw_scores_for_selection(before);
}

// Gives back the tool and erase mode saved by get_tool_raccourci. No cell is inverted, because
// lending a tool inverts none for good either. Without a shortcut under way nothing happens, so a
// second call is harmless.
void CToolsManager::annuler_raccourci()
{
    if (dans_raccourci != 1) return;
    dans_raccourci = 0;
    tool = tool_avant;
    erase_tool = erase_tool_avant;
}

namespace {

void call(void (*hook)())
{
    if (hook) hook();
}

}  // namespace

bool selection_display_changes(short before, short after)
{
    // True when exactly one of the two is the selection tool; a change between two other tools
    // needs no redraw.
    return (before == tool::Selection) != (after == tool::Selection);
}

void CToolsManager::redraw_scores_for_selection(short before)
{
    // Must run after `tool` has its new value, with the old one passed in.
    if (selection_display_changes(before, tool)) call(palette_window_hooks.dirty_all_scores);
}

bool tool_leaves_editing(short t)
{
    return t == tool::Pointer || t == tool::TouchPlay;
}

void CToolsManager::quitter_edition(bool step_cursor_too)
{
    // A cell is inverted only when its state was on, so calling this twice does not light it
    // again.
    if (erase_tool) {
        erase_tool = 0;
        inverser_tool(tool::EraseToggle);
    }
    if (step_cursor_too && doc && doc->curseur) {
        doc->curseur = 0;
        inverser_tool(tool::StepCursor);
    }
}

// Erase mode, redraw, step cursor and editing marks are switches or actions, so they return before
// the part that makes `t` the current tool. The answer is 0 only for the step cursor without a
// document; choosing the current tool again changes nothing and answers 1.
short CToolsManager::choisir_outil(short t)
{
    switch (t) {
    case tool::EraseToggle:
        inverser_tool(tool::EraseToggle);
        erase_tool = !erase_tool;
        return 1;
    case tool::RedrawAll:
        inverser_tool(tool::RedrawAll);
        call(palette_window_hooks.dirty_all_windows);
        inverser_tool(tool::RedrawAll);
        return 1;
    case tool::StepCursor:
        // Selection and step entry exclude each other, so the selection is emptied and the pointer
        // takes over first. This happens even when there is no document to switch the cursor in.
        if (tool == tool::Selection) {
            call(palette_window_hooks.empty_all_score_selections);
            inverser_tool(tool::Selection);
            tool = tool::Pointer;
            inverser_tool(tool::Pointer);
            redraw_scores_for_selection(tool::Selection);
        }
        if (!doc) return 0;
        inverser_tool(tool::StepCursor);
        doc->curseur = doc->curseur ? 0 : 1;
        return 1;
    case tool::EditingMarks:
        inverser_tool(tool::EditingMarks);
        reperes_tool = !reperes_tool;
        call(palette_window_hooks.dirty_all_scores);
        return 1;
    default: break;
    }
    if (t != tool) {
        // Kept because redraw_scores_for_selection compares the old tool with the new one after
        // the change.
        const short before = tool;
        if (tool == tool::Selection) call(palette_window_hooks.empty_all_score_selections);
        if (tool != 0) inverser_tool(tool);
        tool = t;
        if (t != 0) inverser_tool(t);
        redraw_scores_for_selection(before);
        if (t == tool::Selection && doc && doc->curseur) {
            inverser_tool(tool::StepCursor);
            doc->curseur = 0;  // selecting turns step entry off
            call(palette_window_hooks.cleanup_all_doc_curseur);
        }
    }
    return 1;
}

// Palettes with an open window are searched first, in slot order, then all of them, so a key
// shared by two tools goes to the one on display. Only modes 2 to 4 answer to a key.
Outil* CToolsManager::tool_of_key(short key)
{
    Outil* found = nullptr;
    auto search = [&](Palette_outil* p) {
        for (short k = 1; p && k <= p->tot && !found; k++) {
            Outil* t = p->outil[k];
            if (t && (t->rc1 == key || t->rc2 == key) && t->mode >= 2 && t->mode <= 4) found = t;
        }
    };
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS && !found; s++)
        if (tid[s])
            for (short i = 1; i <= tot_pal && !found; i++)
                if (pal[i] && pal[i]->id == tid[s]) search(pal[i]);
    for (short i = 1; i <= tot_pal && !found; i++) search(pal[i]);
    return found;
}

// A negative `key` is a release. Mode 2 selects the tool, mode 3 lends it until annuler_raccourci,
// and mode 4 does both. The answer is 0 when no tool has the key, -1 when selecting was all there
// was to do, and otherwise a tool number.
short CToolsManager::get_tool_raccourci(short key)
{
    const bool down = key >= 0;
    if (key < 0) key = (short)-key;
    if (key == 4 || key == 8) {
        if (!dans_raccourci) {  // a repeated key must not save the lent state as the one to return to
            erase_tool_avant = erase_tool;
            tool_avant = tool;
        }
        dans_raccourci = 1;
        erase_tool = 1;
        return tool;
    }
    Outil* found = tool_of_key(key);
    if (!found) return 0;
    const short t = found->id;
    const bool select = found->mode == 2 || found->mode == 4;
    const bool spring = found->mode == 3 || found->mode == 4;
    // A release only names the tool. Going on would switch a toggle a second time.
    if (!down) return t;
    if (select) {
        switch (t) {
        case tool::EraseToggle:
            erase_tool = !erase_tool;
            inverser_tool(tool::EraseToggle);
            break;
        case tool::Pointer:
            quitter_edition();
            if (tool == tool::Selection) call(palette_window_hooks.empty_all_score_selections);
            if (tool != tool::Pointer) {
                const short before = tool;
                inverser_tool(tool);
                tool = tool::Pointer;
                inverser_tool(tool::Pointer);
                redraw_scores_for_selection(before);
            }
            break;
        case tool::RedrawAll: break;
        case tool::StepCursor: choisir_outil(tool::StepCursor); break;
        // Returns before the lending part, so even in mode 4 the marks are switched and never
        // become the lent tool.
        case tool::EditingMarks: choisir_outil(tool::EditingMarks); return -1;
        default: choisir_outil(t); break;
        }
    }
    if (!spring) return -1;
    // In mode 4 the selection above has already happened, so the state saved is the new one. From
    // the quarter tool (9), a mode 3 key for the eraser (81) saves 9 and goes back to it; a mode 4
    // key saves 81, which stays.
    if (!dans_raccourci) {
        erase_tool_avant = erase_tool;
        tool_avant = tool;
    }
    dans_raccourci = 1;
    switch (t) {
    case tool::EraseToggle: erase_tool = 1; return tool;
    case tool::RedrawAll:
        inverser_tool(tool::RedrawAll);
        call(palette_window_hooks.dirty_all_windows);
        inverser_tool(tool::RedrawAll);
        return 0;
    default: tool = t; return t;
    }
}

// ---- Symbol definitions ---------------------------------------------------------------------

void CToolsManager::append_definition(Definition* d)
{
    if (!def) {
        max_def = 100;
        def = new Definition*[max_def + 1]();
    }
    // tot_def has to equal the number of filled slots: it decides the growth, and the search below
    // then finds a free one.
    if (tot_def >= max_def) {
        Definition** grown = new Definition*[max_def + 21]();
        for (short i = 1; i <= max_def; i++) grown[i] = def[i];
        delete[] def;
        def = grown;
        max_def = (short)(max_def + 20);
    }
    for (short i = 1; i <= max_def; i++)
        if (!def[i]) {
            def[i] = d;
            break;
        }
    tot_def++;
}

bool definition_stays(short id, bool linked, bool shown, const std::vector<short>& shipped)
{
    return linked || shown || std::find(shipped.begin(), shipped.end(), id) != shipped.end();
}

// Each definition is read in full and freed again, only its id being kept. A file that does not
// open gives an empty list.
std::vector<short> definition_ids_of(const std::string& path)
{
    std::vector<short> ids;
    FILE* f = path.empty() ? nullptr : platform::open_file(path, "rb");
    if (!f) return ids;
    short old = 0, mac = 0;
    char magic[5] = "D920";
    if (read_header(f, magic, &old, &mac)) {
        maj_version_vecteur = old;
        while (Definition* d = read_texte_definition(f, mac)) {
            ids.push_back(d->id);
            delete_definition(d);
        }
        maj_version_vecteur = 0;
    }
    std::fclose(f);
    return ids;
}

short read_definitions(CToolsManager* m, FILE* f)
{
    short old = 0, mac = 0;
    char magic[5] = "D920";
    if (!read_header(f, magic, &old, &mac)) return 0;
    maj_version_vecteur = old;
    while (Definition* d = read_texte_definition(f, mac)) m->append_definition(d);
    // Put back to 0 so that later reads do not take the old format for theirs.
    maj_version_vecteur = 0;
    return 1;
}

void CToolsManager::init_outils_fichier()
{
    maj_version_vecteur = 0;
    max_def = 100;
    tot_def = 0;
    def = new Definition*[max_def + 1]();
    set_main_dir();
    // Has to be filled before clean_definitions runs, which keeps every definition whose id is in
    // this list.
    shipped_definitions = definition_ids_of(shipped_file("TOOL.DEF"));
    FILE* f = open_misc("TOOL.DEF", "rb");
    if (!f) {
        beep();
        call_sup(68);
        return;
    }
    if (!read_definitions(this, f)) {
        beep();
        call_sup(68);
    }
    std::fclose(f);
    maj_version_vecteur = 0;
}

// Leaves null and zero behind, so get_definition finds none of its own and append_definition can
// start a new array.
void CToolsManager::quit_outils_fichier()
{
    if (def)
        for (short i = 1; i <= max_def; i++) delete_definition(def[i]);
    delete[] def;
    def = nullptr;
    tot_def = max_def = 0;
}

void CToolsManager::clean_definitions()
{
    if (!def) return;
    // Kept entries move down in the same array. `next` never passes `i`, so no entry still to be
    // looked at is overwritten.
    short next = 1;
    for (short i = 1; i <= max_def; i++) {
        Definition* d = def[i];
        if (!d) continue;
        // Kept: a definition shown by a palette, one that links to another, the one it links to
        // (the variant drawn for the other stem direction must outlive the pruning), and the
        // program's own symbols, which scores hold after a palette showing them is deleted.
        bool linked = d->sym_id != 0;
        // The order of the entries does not matter: one that links to another is always kept, so
        // it is still there when its target is looked at.
        for (short j = 1; j <= max_def && !linked; j++) linked = def[j] && def[j]->sym_id == d->id;
        bool shown = false;
        for (short p = 1; p <= tot_pal && !shown; p++)
            for (short k = 1; pal[p] && k <= pal[p]->tot && !shown; k++)
                shown = pal[p]->outil[k] && pal[p]->outil[k]->id == d->id;
        def[i] = nullptr;
        if (definition_stays(d->id, linked, shown, shipped_definitions)) {
            def[next++] = d;
        } else {
            delete_definition(d);
            tot_def--;
        }
    }
    for (short i = next; i <= max_def; i++) def[i] = nullptr;
}

// One above the highest id from 4000 up: with 4000 and 4007 in use the answer is 4008, and lower
// ids do not count. Palettes and definitions are both searched, because an id may be in use in
// only one of them.
short CToolsManager::next_tool_id()
{
    short id = 4000;
    for (short p = 1; p <= tot_pal; p++)
        for (short k = 1; pal[p] && k <= pal[p]->tot; k++)
            if (pal[p]->outil[k] && pal[p]->outil[k]->id >= id) id = (short)(pal[p]->outil[k]->id + 1);
    for (short i = 1; i <= tot_def; i++)
        if (def && def[i] && def[i]->id >= id) id = (short)(def[i]->id + 1);
    return id;
}

Definition* CToolsManager::get_definition(short id)
{
    // Lent definitions come first, so one of them hides the manager's own definition with the same
    // id.
    for (short i = 1; i <= lent.total(); i++) {
        Definition* d = (Definition*)lent.get(i);
        if (d->id == id) return d;
    }
    for (short i = 1; def && i <= max_def; i++)
        if (def[i] && def[i]->id == id) return def[i];
    return nullptr;
}

// `defs` starts at index 1 and `count` is its last slot; empty slots are skipped. The file holds
// no count, since the readers go on until read_texte_definition gives null.
void write_definitions(FILE* f, Definition** defs, short count)
{
    std::fputs(DEFINITION_MAGIC, f);
    std::fputc('\n', f);
    for (short i = 1; i <= count; i++)
        if (defs[i]) write_texte_definition(f, defs[i]);
}

short ecrire_outils(Definition** defs, short count)
{
    // Pruning moves entries but does not reallocate, so `defs` stays valid even when it is the
    // manager's own array, and the slots emptied at its end are skipped in writing. It happens
    // even when the mode below forbids the write.
    if (pal) pal->clean_definitions();
    set_main_dir();
    if (!(working_mode & 2)) return 0;
    const std::string path = misc_file("TOOL.DEF");
    if (application) application->set_cursor_wait();
    // Whole or not at all, where a link leads: a full disk leaves the symbols written before.
    const bool written = !path.empty() && platform::write_file_whole(path, [defs, count](FILE* f) {
        write_definitions(f, defs, count);
        // The error mark of a stream stays set, so one test after all the writes catches a failure
        // in any of them.
        return !std::ferror(f);
    });
    if (application) application->set_cursor_arrow();
    if (!written) {
        if (application) application->warning("Impossible d'enregistrer les symboles", "MISC\\TOOL.DEF");
        return 0;
    }
    set_file_type(":MISC:TOOL.DEF", "PREF", "Mrct");
    return 1;
}
