/*
 * Lays the current extract out from nothing: its measures are broken into lines, each line is
 * fitted to the width in turn, and the lines are then broken into pages and placed down them. One
 * index table and a temporary list of systems carry the result from line breaking to page
 * breaking, so the steps cannot change places. The layout flag is set only when that list could be
 * built.
 */
#include "layout/PageLayout.h"

#include <cstdlib>

#include "framework/Arrays.h"
#include "framework/CApplication.h"
#include "framework/CResFile.h"
#include "framework/CString.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/StaffClearance.h"
#include "layout/SystemHeaders.h"
#include "layout/UndoGeneral.h"
#include "score/Document.h"
#include "score/DrawingHold.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"

namespace {

// The number of columns on line s of a system list: its first staff's measure count.
short columns_of(Page* list, short s)
{
    // A missing system or one without staves counts 0 columns, which leaves the caller's running
    // measure number where it was.
    Systeme* sys = doc->sys[list->sys[s]];
    Portee* first = sys && sys->tot_por >= 1 ? doc->por[sys->por[1]] : nullptr;
    return first ? first->tot_mes : 0;
}

void progress(short percent)
{
    if (application) application->do_patience(percent);
}

}  // namespace

void mise_en_page(float scalex, float scaley, CUserPanel* panel)
{
    if (!doc || !doc->sys || !doc->sys[1]) return;
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    doc->modif = 1;
    if (sd.undo) {
        // The snapshot has to be recorded before the first step below changes the layout, or
        // undoing would not bring the old one back.
        sd.undo->new_level(0, 0);
        sd.undo->set_operation(43, 3);
        enregistrer_undo_general(sd.undo, doc, 0);
    }
    CString title;
    gr_string("MISC", "MUSIC.RES", 67, 5, &title);
    if (application) application->open_patience(0, 0, title.get(), "", "");
    const DrawingHold hold;
    // Stays null when the caller supplied a panel, so the delete at the end frees only a panel
    // made here.
    CUserPanel* own = panel ? nullptr : new CUserPanel(nullptr);
    if (own) panel = own;

    CArrayInt messys, syspag;
    calculer_tableau_messys(panel, &messys);
    progress(5);
    Page* list = create_page_allsys(&messys, 1, nullptr);
    progress(10);
    if (list) {
        const short n = list->tot_sys;
        if (sd.opti_sys)
            for (short i = 1; i <= n; i++) {
                optimiser_systeme(list->sys[i], 1, nullptr);
                progress((short)(10 + 10 * i / n));
            }
        // Number of the measure that opens the current line: lines of 4, 3 and 5 columns start at
        // 1, 5 and 8.
        short ma = 1;
        HeaderPass pass;
        for (short i = 1; i <= n; i++) {
            // Counted before the line is fitted and its staves cleared, so the next line's number
            // rests on the line as it was broken.
            const short columns = columns_of(list, i);
            adjust_system_horizontally(list->sys[i], scalex, scaley, panel, ma, nullptr, 0);
            clear_staves_of_system(list->sys[i], panel, ma);
            ma = (short)(ma + columns);
            progress((short)(20 + 70 * i / n));
        }
        calculer_tableau_syspag(list, &syspag, 1);
        progress(93);
        create_all_pages(list, &syspag, 1);
        progress(95);
        // The page count is read here because create_all_pages has just rebuilt the pages.
        for (short p = 1; p <= doc->tot_pag; p++) adjust_page_vertically(p, 0, 0, nullptr);
        progress(100);
        liberer_liste_systemes(list);
        doc->mise_en_page_ok = 1;
    }
    delete own;
    if (application) application->close_patience();
}
