#pragma once
// The chord blocks of a score as a test reads them: the first chord block of each column of the
// first staff of the current document.

#include <string>
#include <vector>

#include "app/StyleArrangement.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MusicGlobals.h"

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
