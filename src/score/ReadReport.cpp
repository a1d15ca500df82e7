/*
 * Turns the outcome of reading a score document into French sentences for the user. A refusal
 * becomes a clause that report_refused_document sets into one sentence and shows in a message box.
 * The faults of a file that opened are tallied in a DamageReport, and damage_text makes a line of
 * each kind of fault met, then wraps and joins the lines. Accented letters are written as byte
 * escapes, and a literal is split wherever the letter after an escape would be read as one more
 * hexadecimal digit.
 */
#include "score/ReadReport.h"

#include <cstdio>
#include <cstring>

#include "framework/MessageBoxes.h"
#include "platform/FileSystem.h"
#include "score/Document.h"
#include "score/ValueRanges.h"

namespace {

std::string format(const char* pattern, int a, int b = 0)
{
    // Longer results are cut at 159 bytes, so patterns must stay short. A pattern may use `a`
    // alone: printf ignores surplus arguments.
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// "n word" with the plural form when n is not 1.
std::string count(int n, const char* one, const char* many)
{
    return format("%d ", n) + (n == 1 ? one : many);
}

std::string quoted(const std::string& s)
{
    return "\xAB " + s + " \xBB";
}

// Where the reader was, as the end of a sentence; empty for the header.
std::string where(FilePart part, short index)
{
    switch (part) {
    case FilePart::header: return "";
    case FilePart::structure: return "dans sa structure";
    case FilePart::settings: return "dans ses r\xE9glages";
    case FilePart::staves:
        return format("\xE0 la port\xE9"
                      "e %d",
                      index);
    case FilePart::systems: return format("au syst\xE8me %d", index);
    case FilePart::extract: return format("dans l'extrait %d", index);
    case FilePart::libraries: return format("\xE0 la biblioth\xE8que %d", index);
    case FilePart::measures: return format("\xE0 la mesure %d", index);
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string in_parentheses(const std::string& s)
{
    // The empty place of the header passes through as it is, so that no empty brackets appear;
    // system 3 gives " (au système 3)" with its leading blank.
    return s.empty() ? s : " (" + s + ")";
}

// The staff and place of the measure in slot m, as the staves list it.
std::string measure_name(Document* d, short m)
{
    if (m == 0) return "avant la premi\xE8re mesure";
    // Staves and the entries of their lists both count from 1, and the first staff that lists the
    // slot wins. Slot 7 standing second in staff 3 gives measure 2 of staff 3.
    for (short s = 1; d && d->por && s <= d->max_por; s++) {
        Portee* p = d->por[s];
        for (short c = 1; p && c <= p->tot_mes; c++)
            if (p->mes[c] == m)
                return format("dans la mesure %d de la port\xE9"
                              "e %d",
                              c, s);
    }
    // Without a document, or when no staff lists the slot, the slot number itself is all there is
    // to tell.
    return format("dans la %de mesure du fichier", m);
}

const char* range_name(short bit)
{
    // Indexed by bit number, so the order must be that of the bits in DamageReport::range_kinds. A
    // kind added without a name here would leave a null pointer, from which damage_text would then
    // build a string.
    static const char* const names[range_kinds] = {"hauteurs de note",
                                                   "v\xE9locit\xE9s",
                                                   "valeurs rythmiques",
                                                   "cl\xE9s",
                                                   "alt\xE9rations d'armure",
                                                   "canaux MIDI",
                                                   "ports MIDI",
                                                   "table de percussion",
                                                   "dur\xE9"
                                                   "es de mesure"};
    return names[bit];
}

// A line cut at blanks into lines of at most `width` bytes, so that the box fits the screen.
std::vector<std::string> wrapped(const std::string& line, size_t width = 90)
{
    std::vector<std::string> out;
    size_t start = 0;
    // `start` never passes the end of the line, so this unsigned difference cannot wrap.
    while (line.size() - start > width) {
        // The search may find a blank at start + width itself: the blank is dropped, so the piece
        // before it still has at most `width` bytes.
        size_t cut = line.rfind(' ', start + width);
        // No usable blank: a word longer than the width is cut through. A blank at or before
        // `start` must not count, or the piece would be empty or the cut would go backwards.
        if (cut == std::string::npos || cut <= start) cut = start + width;
        out.push_back(line.substr(start, cut - start));
        // The blank at a cut is dropped, but after a cut through a word the byte there begins the
        // next piece.
        start = line[cut] == ' ' ? cut + 1 : cut;
    }
    // The rest always goes out, so even an empty line gives one entry.
    out.push_back(line.substr(start));
    return out;
}

}  // namespace

std::string refusal_text(const DocumentRefusal& r)
{
    // Each answer is a clause without capital or full stop, because report_refused_document puts
    // it after a colon and adds the stop.
    switch (r.why) {
    case Refusal::none: return "";
    case Refusal::cannot_open: return "le fichier ne peut pas \xEAtre lu";
    case Refusal::not_a_score: return "ce n'est pas un document de partition";
    case Refusal::check_value:
        return "sa valeur de contr\xF4le ne correspond pas \xE0 sa longueur : il a \xE9t\xE9 "
               "modifi\xE9 ou coup\xE9";
    case Refusal::old_version:
        return format("sa version de format (%d) est trop ancienne pour ce programme", r.version);
    case Refusal::newer_version:
        return format("il vient d'une version plus r\xE9"
                      "cente du programme (format %d)",
                      r.version);
    case Refusal::cut_short: return "il s'arr\xEAte avant ses mesures" + in_parentheses(where(r.part, r.index));
    case Refusal::damaged_record:
        return "l'enregistrement " + quoted(r.expected) + in_parentheses(where(r.part, r.index)) + " est illisible";
    case Refusal::unexpected_record:
        return quoted(r.found) + " se trouve l\xE0 o\xF9 " + quoted(r.expected) + " est attendu" +
            in_parentheses(where(r.part, r.index));
    }
    return "";
}

void report_refused_document(const char* path, const DocumentRefusal& refusal)
{
    MessageBoxRequest box;
    box.text = "Impossible d'ouvrir " + quoted(platform::last_path_part(path)) + " : " + refusal_text(refusal) + ".";
    tell_user(box);
}

void DamageReport::lose(short slot, short n)
{
    // Only the last entry is compared, which is enough while losses arrive in file order. Losses
    // at slots 4, 4, 5 give two entries, with 2 and 1 records; 4, 5, 4 would give three.
    if (!lost.empty() && lost.back().slot == slot)
        lost.back().records = (short)(lost.back().records + n);
    else
        lost.push_back({slot, n});
}

bool DamageReport::any() const
{
    // `declared` is left out, being a figure of the file and not a fault. missing_made and
    // missing_dropped are worded only under first_missing, and range_kinds only under
    // out_of_range, so those two stand for them. A new tally needs a term here and a line in
    // damage_text.
    return !lost.empty() || lost_elsewhere || !settings_skipped.empty() || unclosed || mended_lists || beyond ||
        added || first_missing || out_of_range;
}

std::string damage_text(const DamageReport& r, Document* d)
{
    // This line is written without asking any(), so an empty report gives it too.
    std::vector<std::string> lines{"Le fichier est endommag\xE9."};
    if (!r.lost.empty()) {
        // At most six places are named, to keep the warning short; with nine entries, the last
        // three become "et dans 3 autres mesures".
        constexpr size_t named = 6;
        std::string line = "Enregistrements illisibles ignor\xE9s : ";
        for (size_t k = 0; k < r.lost.size() && k < named; k++)
            line += (k ? ", " : "") + format("%d ", r.lost[k].records) + measure_name(d, r.lost[k].slot);
        if (r.lost.size() > named)
            line += ", et dans " + count((int)(r.lost.size() - named), "autre mesure", "autres mesures");
        lines.push_back(line + ".");
    }
    if (r.lost_elsewhere)
        lines.push_back(
            count(r.lost_elsewhere, "enregistrement illisible ignor\xE9", "enregistrements illisibles ignor\xE9s") +
            " hors des mesures.");
    if (!r.settings_skipped.empty()) {
        std::string line = "R\xE9glages illisibles ignor\xE9s : ";
        for (size_t k = 0; k < r.settings_skipped.size(); k++) line += (k ? ", " : "") + r.settings_skipped[k];
        lines.push_back(line + ".");
    }
    if (r.unclosed)
        lines.push_back(count(r.unclosed, "enregistrement sans parenth\xE8se fermante lu",
                              "enregistrements sans parenth\xE8se fermante lus") +
                        " en entier.");
    if (r.mended_lists)
        lines.push_back(
            count(r.mended_lists,
                  "liste de port\xE9"
                  "es, de syst\xE8mes ou de pages dont le nombre \xE9tait faux, lue d'apr\xE8s son contenu.",
                  "listes de port\xE9"
                  "es, de syst\xE8mes ou de pages dont le nombre \xE9tait faux, lues d'apr\xE8s leur contenu."));
    if (r.first_missing) {
        std::string line = format("Il s'arr\xEAte avant la mesure %d sur %d", r.first_missing, r.declared);
        // The sentence takes up to two endings, measures made and measures dropped, joined by " ;
        // ". With neither, it closes right after the count of declared measures.
        std::string done;
        if (r.missing_made)
            done = count(r.missing_made, "mesure vide mise", "mesures vides mises") +
                " \xE0 la place de celles que les port\xE9"
                "es attendent";
        // `done` is empty here when no measure was made, and the separator then goes too.
        if (r.missing_dropped)
            done += (done.empty() ? "" : " ; ") +
                count(r.missing_dropped,
                      "mesure annonc\xE9"
                      "e qu'aucune port\xE9"
                      "e ne liste",
                      "mesures annonc\xE9"
                      "es qu'aucune port\xE9"
                      "e ne liste") +
                (r.missing_dropped == 1 ? ", laiss\xE9"
                                          "e de c\xF4t\xE9"
                                        : ", laiss\xE9"
                                          "es de c\xF4t\xE9");
        lines.push_back(line + (done.empty() ? "." : " : " + done + "."));
    }
    if (r.added)
        lines.push_back(format("L'en-t\xEAte annonce %d mesures, le fichier en contient %d de plus : "
                               "elles sont lues.",
                               r.declared, r.added));
    if (r.beyond)
        lines.push_back(count(r.beyond, "enregistrement", "enregistrements") +
                        format(" au-del\xE0 des %d mesures annonc\xE9"
                               "es ",
                               r.declared) +
                        (r.beyond == 1 ? "ignor\xE9." : "ignor\xE9s."));
    if (r.out_of_range) {
        std::string line = count(r.out_of_range,
                                 "valeur hors limites ramen\xE9"
                                 "e",
                                 "valeurs hors limites ramen\xE9"
                                 "es") +
            " dans les limites (";
        bool first = true;
        for (short bit = 0; bit < range_kinds; bit++) {
            // Two things share a name: r.range_kinds is the set of bits, the bare range_kinds the
            // number of kinds. A set of 9 has bits 0 and 3, and names "hauteurs de note, clés".
            if (!(r.range_kinds & (1u << bit))) continue;
            line += (first ? "" : ", ") + std::string(range_name(bit));
            first = false;
        }
        lines.push_back(line + ").");
    }
    // Each line is wrapped on its own, so a fault always begins on a new line. The carriage return
    // goes before each piece but the first, which leaves none at the end.
    std::string text;
    for (const std::string& line : lines)
        for (const std::string& part : wrapped(line)) text += (text.empty() ? "" : "\r") + part;
    return text;
}
