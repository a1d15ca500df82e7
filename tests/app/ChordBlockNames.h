#pragma once
// The chord blocks of a score as a test reads and erases them: the first chord block of each
// column of the first staff of the current document.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StyleArrangement.h"
#include "layout/UtilitairesPartition.h"
#include "score/Document.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MusicGlobals.h"
#include "tools/ScoreDispatchText.h"

// The first chord block of each column 1..n, "" for none.
inline std::vector<std::string> chord_block_names(short n)
{
    std::vector<std::string> names;
    for (short m = 1; m <= n; m++) {
        std::string name;
        CMeasure* M = mesure_maitre(doc, m, 1);
        for (short i = 1; M && i <= M->total() && name.empty(); i++)
            if (CTextBloc* b = M->get_textbloc_item(i); b && b->color == annotation::Chord)
                name = b->text.get() ? b->text.get() : "";
        names.push_back(name);
    }
    return names;
}

// The chord block of column `column` taken away as the eraser of the text tool takes it, which
// tells the shell.
inline void erase_chord_block_as_the_text_tool(short column)
{
    CMeasure* M = mesure_maitre(doc, column, 1);
    for (short i = 1; M && i <= M->total(); i++)
        if (CTextBloc* b = M->get_textbloc_item(i); b && b->color == annotation::Chord) {
            M->remove(i);
            delete b;
            break;
        }
    ASSERT_NE(text_tool_hooks.chord_block_erased, nullptr) << "wired";
    text_tool_hooks.chord_block_erased(column);
}
