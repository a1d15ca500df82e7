/*
 * Reads a chord grid from its text form and answers what a grid display needs: how far it scrolls,
 * where a cell is drawn, which cell a point or a chord name falls on, and what a click does.
 * parse_harmony builds the HarmonyGrid through HarmonyReader; the other functions work on that
 * grid or on plain numbers and keep no state of their own between calls. Cells, chords and
 * measures are numbered from 1, and 0 stands for none. Scrolling goes by rows: a scroll value
 * gives the first shown cell, from which boxes and hits are computed.
 */
#include "chords/HarmonyGrid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Lets cell_name return a reference even for a cell outside the grid.
const std::string kNoName;

// Reads the harmony's text the way its numeric formats and lines are defined: a number skips
// the white space before it and after it; a line runs to CR, LF or the end.
class HarmonyReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit HarmonyReader(const std::string& b) : bytes(b) {}

    // A signed decimal number into *out; false (nothing consumed but blanks) when there is none
    // or it does not fit 16 bits.
    bool number(short* out)
    {
        skip_blanks();
        size_t p = at;
        if (p < bytes.size() && (bytes[p] == '-' || bytes[p] == '+')) p++;
        const size_t digits = p;
        while (p < bytes.size() && std::isdigit((unsigned char)bytes[p])) p++;
        if (p == digits) return false;
        const long v = std::strtol(bytes.substr(at, p - at).c_str(), nullptr, 10);
        // On failure the position stays before the sign or digits: "40000" is refused and can
        // still be read by line().
        if (v < -32768 || v > 32767) return false;
        *out = (short)v;
        at = p;
        // These blanks include line ends, so a line read after a number starts at the next visible
        // character.
        skip_blanks();
        return true;
    }

    std::string line()
    {
        const size_t start = at;
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') at++;
        std::string text = bytes.substr(start, at - start);
        // CR LF counts as one line end, and CR or LF alone also ends a line. At the end of the
        // text the result is an empty string.
        if (at < bytes.size() && bytes[at] == '\r') {
            at++;
            if (at < bytes.size() && bytes[at] == '\n') at++;
        } else if (at < bytes.size()) {
            at++;
        }
        return text;
    }

private:
    void skip_blanks()
    {
        while (at < bytes.size() && std::isspace((unsigned char)bytes[at])) at++;
    }

    const std::string& bytes;
    size_t at = 0;
};

bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented letters can give.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// `name` with its blanks taken out.
std::string without_blanks(const std::string& name)
{
    std::string out;
    for (char ch : name)
        if (ch != ' ') out += ch;
    return out;
}

// Up to two trailing blanks of a cell's name are not part of it.
bool cell_name_matches(const std::string& cell, const std::string& name)
{
    std::string cut = cell;
    // Three tries, with 0, 1 and 2 blanks removed: "Am" followed by two blanks matches "Am",
    // followed by three it does not.
    for (int i = 0; i <= 2; i++) {
        if (equal_ignoring_case(cut, name)) return true;
        if (cut.empty() || cut.back() != ' ') return false;
        cut.pop_back();
    }
    return false;
}

// Rounds up for positive operands: 17 cells in rows of 4 give (17 + 3) / 4 = 5 rows.
short ceiling_div(short a, short b)
{
    return (short)((a + b - 1) / b);
}

}  // namespace

const std::string& HarmonyGrid::cell_name(short i) const
{
    return i >= 1 && i <= cells() ? names[i - 1] : kNoName;
}

short HarmonyGrid::cell_key(short i) const
{
    return i >= 1 && i <= cells() ? keys[i - 1] : 0;
}

// Expects the width, the height, the first chord and a description line, then a name line and a
// key number for each cell. Only the size is compulsory: a text that ends early still yields every
// cell, with empty names and key 0. The result is written to out only on success.
HarmonyRead parse_harmony(const std::string& bytes, const std::string& name, HarmonyGrid* out)
{
    HarmonyReader in(bytes);
    short w = 0, h = 0;
    if (!in.number(&w) || !in.number(&h) || w < 0 || h < 0) return HarmonyRead::garbled_size;
    // The product is an int here, so it is checked before being narrowed to short.
    if (w > kHarmonyMaxSide || h > kHarmonyMaxSide || w * h > kHarmonyMaxCells) return HarmonyRead::too_large;
    HarmonyGrid g;
    g.name = name;
    g.nwch = w;
    g.nhch = h;
    short first = 1;
    if (!in.number(&first)) first = 1;
    const short cells = (short)(w * h);
    // A first chord outside the grid falls back to cell 1, or to 0 when the grid has no cell.
    if (first < 1 || first > cells) first = cells ? 1 : 0;
    g.first_chord = first;
    g.description = in.line();
    for (short i = 1; i <= cells; i++) {
        g.names.push_back(in.line());
        short key = 0;
        if (!in.number(&key)) key = 0;
        g.keys.push_back(key);
        g.marks.push_back(kNoMark);
    }
    *out = std::move(g);
    return HarmonyRead::ok;
}

HarmonyRead read_harmony_file(const std::string& path, const std::string& name, HarmonyGrid* out)
{
    // Binary mode keeps CR and LF as they are in the file, as line() handles both.
    std::ifstream f(path, std::ios::binary);
    if (!f) return HarmonyRead::unreadable;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return HarmonyRead::unreadable;
    return parse_harmony(bytes, name, out);
}

std::string harmony_error_text(HarmonyRead r, const std::string& name)
{
    switch (r) {
    case HarmonyRead::ok: return "";
    case HarmonyRead::unreadable: return "La grille d'accords \"" + name + "\" ne peut pas être lue.";
    case HarmonyRead::garbled_size:
        return "La grille d'accords \"" + name + "\" n'indique pas son nombre de colonnes et de lignes.";
    case HarmonyRead::too_large: return "La grille d'accords \"" + name + "\" est trop grande.";
    }
    return "";
}

// The maximum is the number of rows that do not fit: two more than kChordRowsShown gives 2. The
// width must not be 0, which grid_row_width ensures.
ScrollRange chord_scroll_range(short cells, short width)
{
    const short rows = ceiling_div(cells, width);
    const short max = (short)(rows - kChordRowsShown);
    return max < 1 ? ScrollRange{false, 0} : ScrollRange{true, max};
}

ScrollRange style_scroll_range(short variations)
{
    // One cell more than the variations is laid out.
    const short rows = ceiling_div((short)(variations + 1), kStyleColumns);
    const short max = (short)(rows - kStyleRowsShown);
    return max < 1 ? ScrollRange{false, 0} : ScrollRange{true, max};
}

short grid_row_width(short nwch)
{
    return nwch > 0 ? nwch : kDefaultGridWidth;
}

// With width 4, cell 21 gives (21 - 21) / 4 + 1 = 1 and cell 17 gives -1 + 1 = 0; earlier cells
// would go negative and are held at 0.
short chord_scroll_value_for(short cur_chord, short width)
{
    // Five rows stay above the current cell.
    const short v = (short)((cur_chord - (5 * width + 1)) / width + 1);
    return v < 0 ? 0 : v;
}

short first_shown_cell(short v, short width)
{
    return (short)(v * width + 1);
}

// The cell must not precede the first one shown. With first 5 and 4 columns, cell 10 has k = 5,
// hence column 1 and row 1, both counted from 0.
CellBox chord_cell_box(short cell, short first, short nwch, short wche, short hche)
{
    const short k = (short)(cell - first);
    const short w = nwch > 0 ? nwch : 1;
    return CellBox{(short)(kGridLeft + (k % w) * wche), (short)(kGridTop + (k / w) * hche)};
}

short chord_cell_at(const HarmonyGrid& grid, short v, short x, short y, short wche, short hche)
{
    if (!grid.nwch || !grid.nhch) return 0;
    const short first = first_shown_cell(v, grid_row_width(grid.nwch));
    for (short c = first; c <= grid.cells(); c++) {
        const CellBox b = chord_cell_box(c, first, grid.nwch, wche, hche);
        // The comparisons are strict, so a point exactly on a border belongs to no cell.
        if (b.x < x && x < b.x + wche && b.y < y && y < b.y + hche) return c;
    }
    return 0;
}

// Keys run along the circle of fifths from -6 to 5, with 0 for DO major and LA minor. Key 1 reads
// index 7: SOL major or its relative MI minor.
const char* grid_key_name(short key, bool minor)
{
    static const char* const kMajor[] = {"SOL b", "RE b", "LA b", "MI b", "SI b", "FA",
                                         "DO",    "SOL",  "RE",   "LA",   "MI",   "SI"};
    static const char* const kMinor[] = {"MI b", "SI b", "FA", "DO",   "SOL",  "RE",
                                         "LA",   "MI",   "SI", "FA #", "DO #", "SOL #"};
    if (key < -6 || key > 5) return "";
    return minor ? kMinor[key + 6] : kMajor[key + 6];
}

const char* grid_degree_numeral(short column)
{
    static const char* const kNumerals[] = {" I", " II", "III", " IV", " V", " VI", "VII"};
    return column >= 1 && column <= 7 ? kNumerals[column - 1] : "";
}

short find_chord_cell(const HarmonyGrid& grid, const std::string& name, short cur_chord)
{
    // The current cell wins when its name is exactly the same, so a repeated chord does not make
    // the selection jump.
    if (cur_chord && grid.cell_name(cur_chord) == name) return cur_chord;
    // Otherwise the cell whose key is nearest 0 wins, then the earliest: of two equal names with
    // keys 3 and -1, the second is returned. Keys beyond 6 either way are not reached.
    for (short d = 0; d <= 6; d++)
        for (short c = 1; c <= grid.cells(); c++)
            if (std::abs(grid.cell_key(c)) == d && cell_name_matches(grid.cell_name(c), name)) return c;
    // A chord named by the program (a chord transposed, "E m7") spaces its root from its kind,
    // where the grid's cells write them together ("Em7").
    const std::string joined = without_blanks(name);
    // The joined name has no blanks left, so the second call cannot recurse again.
    return joined != name && !joined.empty() ? find_chord_cell(grid, joined, cur_chord) : 0;
}

bool writes_grid_chord(short chosen_cell, short measure, short measure_off_grid)
{
    return chosen_cell != 0 && measure != 0 && measure != measure_off_grid;
}

// Answers the last chord begun by the start of the measure, or else the first one starting inside
// it. The places must be in time order, since later ones overwrite in_force. With (measure 1,
// offset 0), (3, 0) and (3, 2), measure 3 gives 2.
short grid_chord_of_measure(const std::vector<ProgressionPlace>& places, short measure)
{
    short in_force = 0, inside = 0;
    for (size_t i = 0; i < places.size(); i++) {
        const ProgressionPlace& p = places[i];
        const short number = (short)(i + 1);
        if (p.measure < measure || (p.measure == measure && p.offset <= 0))
            in_force = number;
        else if (p.measure == measure && !inside)
            inside = number;
    }
    return in_force ? in_force : inside;
}

short measure_after_columns_change(short framed, short number, short columns)
{
    if (number < 1 || columns < 1) return 0;
    // A framed measure that still exists is kept. Otherwise, with 4 columns left, number 3 gives 3
    // and number 9 gives 4.
    if (framed >= 1 && framed <= columns) return framed;
    return std::min(number, columns);
}

ChordTake choose_chord_cell(ChordChoiceState* s, short cell, bool double_click)
{
    // This case leaves the whole state untouched, next_chord included.
    if (!s->variation_playing && s->cur_chord && double_click) return ChordTake::nothing;
    s->next_chord = cell;
    if (!s->variation_playing || (!s->cur_chord && s->preview_on)) {
        s->cur_chord = cell;
        return ChordTake::at_once;
    }
    // During a variation with preview off, the cell becomes current at once. With preview on and a
    // chord already current, only next_chord changes and cur_chord stays until the switch.
    if (!s->preview_on) {
        s->cur_chord = cell;
        return ChordTake::current_only;
    }
    return ChordTake::at_switch;
}
