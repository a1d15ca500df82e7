#include "editor/PasteFit.h"

#include <algorithm>

#include "framework/CApplication.h"
#include "framework/MessageBoxes.h"

namespace {

// How many of `count` items starting at `first` a row of `available` holds.
short landing(short count, short first, short available)
{
    if (count < 1 || first < 1) return 0;
    return (short)std::max(0, std::min<int>(count, available - first + 1));
}

// "1 mesure : elle ne sera pas collée" or "3 mesures : elles ne seront pas collées", in the
// program's 8-bit texts (both words told are feminine).
std::string left_out(short n, const char* singular, const char* plural)
{
    const std::string what = std::to_string(n) + " " + (n > 1 ? plural : singular);
    return what + (n > 1 ? " : elles ne seront pas coll\xE9\x65s." : " : elle ne sera pas coll\xE9\x65.");
}

}  // namespace

PasteFit paste_fit(short block_columns, short block_staves, short column, short staff, short columns, short staves)
{
    PasteFit fit;
    fit.columns = landing(block_columns, column, columns);
    fit.staves = landing(block_staves, staff, staves);
    fit.columns_out = (short)std::max(0, block_columns - fit.columns);
    fit.staves_out = (short)std::max(0, block_staves - fit.staves);
    return fit;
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

bool paste_what_fits(const PasteFit& fit)
{
    if (fit.columns < 1 || fit.staves < 1) return false;
    if (fit.whole()) return true;
    MessageBoxRequest question;
    question.question = true;
    for (const std::string& line : partial_paste_question(fit))
        question.text += (question.text.empty() ? "" : "\r") + line;
    if (application) question.title = application->name.get();
    return tell_user(question) != 0;
}
