/*
 * Works out how much of a copied block lands on the score and, where measures would be lost or
 * would run over the next one, asks the user whether to go on. paste_fit does the arithmetic and
 * its result goes to paste_what_fits; paste_longer_measures compares metres separately. Both open
 * a box only when there is something to ask, and return true when the paste may proceed.
 */
#include "editor/PasteFit.h"

#include <algorithm>

#include "framework/CApplication.h"
#include "framework/MessageBoxes.h"

namespace {

// How many of `count` items starting at `first` a row of `available` holds.
short landing(int count, short first, short available)
{
    // A start below 1 would make the subtraction count places that do not exist. With 5 items at 8
    // of 10, 10 - 8 + 1 leaves 3; a start of 12 gives -1, raised to 0.
    if (count < 1 || first < 1) return 0;
    return (short)std::max(0, std::min<int>(count, available - first + 1));
}

// "1 mesure : elle ne sera pas collée" or "3 mesures : elles ne seront pas collées", in the
// program's 8-bit texts (both words told are feminine).
std::string left_out(int n, const char* singular, const char* plural)
{
    const std::string what = std::to_string(n) + " " + (n > 1 ? plural : singular);
    // The e after \xE9 is spelled \x65 because a hex escape takes in every hex digit that follows
    // it.
    return what + (n > 1 ? " : elles ne seront pas coll\xE9\x65s." : " : elle ne sera pas coll\xE9\x65.");
}

}  // namespace

PasteFit paste_fit(int block_columns, short block_staves, short column, short staff, short columns, short staves)
{
    PasteFit fit;
    fit.columns = landing(block_columns, column, columns);
    fit.staves = landing(block_staves, staff, staves);
    fit.columns_out = std::max(0, block_columns - fit.columns);
    fit.staves_out = (short)std::max(0, block_staves - fit.staves);
    return fit;
}

short rows_to_place(short block_rows, short music_rows, bool band_left_out)
{
    // Unless music_rows lies between 1 and block_rows - 1, the whole block counts: 4 of 6 gives 4,
    // 0 of 6 gives 6.
    return band_left_out && music_rows >= 1 && music_rows < block_rows ? music_rows : block_rows;
}

std::vector<std::string> partial_paste_question(const PasteFit& fit)
{
    std::vector<std::string> lines;
    if (fit.columns_out > 0)
        lines.push_back("Le bloc d\xE9passe la fin de la partition de " +
                        left_out(fit.columns_out, "mesure", "mesures"));
    if (fit.staves_out > 0)
        lines.push_back("Le bloc d\xE9passe la derni\xE8re port\xE9\x65 de " +
                        left_out(fit.staves_out, "port\xE9\x65", "port\xE9\x65s"));
    lines.push_back("Coller quand m\xEAme le reste du bloc ?");
    if (fit.columns_out > 0) lines.push_back("(\xAB Ajouter ou effacer des mesures... \xBB allonge la partition.)");
    return lines;
}

namespace {

constexpr int32_t kWholeNote = 1920;  // ticks

// "3/4", "6/8": the metre as its time signature writes it.
std::string metre_text(const Metre& m)
{
    // 1920 / 240 writes 8; a beat of zero or less is written as 4, which avoids dividing by zero.
    const int32_t lower = m.beat > 0 ? kWholeNote / m.beat : 4;
    return std::to_string(m.beats) + "/" + std::to_string(lower);
}

// Asks a question of `lines`; true for Oui.
bool asked_yes(const std::vector<std::string>& lines)
{
    MessageBoxRequest question;
    question.question = true;
    for (const std::string& line : lines) question.text += (question.text.empty() ? "" : "\r") + line;
    if (application) question.title = application->name.get();
    return tell_user(question) != 0;
}

}  // namespace

int first_longer_measure(const std::vector<Metre>& copied, const std::vector<Metre>& landing)
{
    const size_t n = std::min(copied.size(), landing.size());
    // Lengths are compared, not signatures: 3/4 on 6/8 passes, both being 1440 ticks.
    for (size_t k = 0; k < n; k++)
        if (copied[k].length() > landing[k].length()) return (int)k;
    return -1;
}

std::vector<std::string> longer_measures_question(const Metre& copied, const Metre& landing)
{
    return {"Les mesures copi\xE9\x65s sont \xE0 " + metre_text(copied) + ", celles o\xF9 elles vont \xE0 " +
                metre_text(landing) + " :",
            "leurs derni\xE8res notes d\xE9\x62orderont sur la mesure suivante.", "Coller quand m\xEAme le bloc ?"};
}

bool paste_longer_measures(const std::vector<Metre>& copied, const std::vector<Metre>& landing)
{
    const int k = first_longer_measure(copied, landing);
    if (k < 0) return true;
    // k indexes both lists, since the search stops at the shorter one.
    return asked_yes(longer_measures_question(copied[(size_t)k], landing[(size_t)k]));
}

bool paste_what_fits(const PasteFit& fit)
{
    // This must precede whole(), which is also true of an empty block, where nothing is left out.
    if (fit.columns < 1 || fit.staves < 1) return false;
    if (fit.whole()) return true;
    return asked_yes(partial_paste_question(fit));
}
