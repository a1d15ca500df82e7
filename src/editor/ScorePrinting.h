#pragma once
// Printing the score: the pages of the current extract of the front score view, page by page,
// at the page setup's reduction, with one progress box for the whole run. The printer settings
// chosen in the print dialog are kept in the extract for the next run.

#include <cstdint>
#include <string>

class CKeySig;
class CMeasure;
class CPrinter;
class CTimeSig;

// When non-zero, each printed page also gets a dotted frame 140 units outside the side margins
// (a guide for cutting the paper); 0 by default.
extern short imprimer_cadre_decoupe;

// What every page of a print job shares, found once for the job by one walk over the pages:
// the last column printed (`derniere_colonne_musicale`) and the last page printed
// (`derniere_page_imprimee`).
struct PrintedExtent {
    short last_music_column = 0;  // 0: no measure holds music nor a change
    short last_page = 0;
};
PrintedExtent etendue_imprimee();

// Draws page `page` of the current extract on the printer at scales sx, sy: the page's systems
// are fitted again for the printer, then the text blocks of the page, the measures, their
// numbers, the instruments' names and the brackets and braces are drawn, up to the last column
// of `extent` (the print job's, so that each page costs only its own measures).
void dessiner_page_partition(short page, CPrinter* printer, float sx, float sy, const PrintedExtent& extent);
// The same for a page drawn on its own: the extent is found for it.
void dessiner_page_partition(short page, CPrinter* printer, float sx, float sy);

// The scale a printed page is drawn at, against that of the reduction: 1 when its staves reach
// no lower than the usable bottom of the paper (`bas_utilisable`, the paper's height less its
// bottom margin, in score units); else the fraction that brings the bottom line of the lowest
// staff (`bas_des_portees`) up to it, so that a system taller than the paper (a score for many
// instruments stands alone on its page) prints whole, smaller, instead of losing its lower
// staves past the paper's edge.
float echelle_de_page(int32_t bas_des_portees, int32_t bas_utilisable);

// The scale of a printed page that also keeps what hangs under its staves on the paper: that
// of the staves (above), smaller again where what the page draws (verses, dynamics, texts under
// the lowest staff) reaches, at that scale, past the paper's bottom (`bas_du_papier`), so that
// it comes up to that edge. A page whose verses stay on the paper keeps the staves' scale.
float echelle_de_page(int32_t bas_des_portees, int32_t bas_du_dessin, int32_t bas_utilisable, int32_t bas_du_papier);

// Whether measure m, with the clef `clef`, the key `key` and the time `time` in force at its
// start (null: none yet, C major and 4/4), changes one of them (a key its mode alone; a
// courtesy signature at a line's end changes nothing), or was added by the user with the add-measures command: a measure the
// print keeps even when it holds no music.
bool porte_un_changement(CMeasure* m, short clef, CKeySig* key, CTimeSig* time);

// The last column of the current extract that the print shows: the last in which a measure of
// a staff holds music (a note, a rest, a sign, a syllable, a chord symbol or a text shown on the
// page, anything but a clef, a key or a time signature) or, after it, the last in which one
// changes the clef, the key or the time or was added by the user; 0 when no measure holds any
// of these. Printing stops after that column, so that the empty measures a composition is
// begun with are not printed after its music, and that column's plain bar line is printed as
// the final bar: the measures stay in the score as they are.
short derniere_colonne_musicale();
// The last page printed: the one that holds the last column holding music, or the last page
// when no measure holds any.
short derniere_page_imprimee();

// The file a print to "PDF file" proposes for a document of that name (Windows-1252): the name
// without its extension, with ".pdf"; "Partition.pdf" for a document without a name.
std::string proposed_pdf_name(const char* document_name);
// The path chosen in the save dialog, with ".pdf" added when it has no such extension.
std::string with_pdf_extension(const std::string& path);

// The text of the box a print that failed shows: the file (or the printer) it was for, then why
// when the system said so (its error number `error`: a name too long, a full disk, a folder that
// takes no new file) or the print server refused the job (`refusal`, in UTF-8).
std::string print_failure_text(const std::string& where, int error, const std::string& refusal);

// The folder the save dialog of "PDF file" starts in: the folder of the last PDF written, as
// "PrintFolder.txt" of the user's settings keeps it, when it is still there; else the data folder.
std::string last_print_folder();
// Keeps the folder of the PDF just written at `path` for the next print, whole or not at all.
void remember_print_folder(const std::string& path);

// The print command. Runs the printer dialogs and prints the chosen pages; nothing happens when
// there is no score view, the pages are not laid out, a dialog is cancelled or the first page
// lies beyond the document. On "PDF file", unless the printer was given its output file, the
// save dialog asks where to write it, starting in the folder of the last PDF written. A print
// whose file or job fails is told in a box. A PDF file holds the pages once for each copy asked.
void imprimer_partition();
// The same on a given printer; returns the number of pages printed, every copy drawn counted.
short imprimer_partition_sur(CPrinter* printer);
