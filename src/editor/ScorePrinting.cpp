#include "editor/ScorePrinting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/Editeur.h"
#include "editor/EditorLookups.h"
#include "editor/StaffFurniture.h"
#include "editor/View.h"
#include "framework/CApplication.h"
#include "framework/CPrinter.h"
#include "framework/CResFile.h"
#include "framework/CString.h"
#include "framework/FileDialog.h"
#include "framework/ProgramFiles.h"
#include "framework/UserFiles.h"
#include "framework/MessageBoxes.h"
#include "framework/UserInput.h"
#include "platform/FileSystem.h"
#include "platform/Cp1252.h"
#include "platform/PrintJob.h"
#include "layout/PageSetup.h"
#include "layout/StaffClearance.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/DrawingHold.h"
#include "score/MusicGlobals.h"
#include "score/MeasureFlags.h"
#include "score/MusicSettings.h"
#include "score/Signatures.h"

short imprimer_cadre_decoupe = 0;

namespace {

constexpr int32_t kPrintBlack = 0;
constexpr short kPrintedStaffHeight = 24;  // from the top line of a staff to its bottom line

// How far down its page the staves of page `pg` reach, in score units: the bottom line of the
// lowest one (`staves`), and the lowest of what they draw, their verses, dynamics and texts
// under them (`drawn`).
struct PageBottoms {
    int32_t staves = 0, drawn = 0;
};
PageBottoms bas_des_portees(const Page* pg)
{
    PageBottoms bottom;
    for (short k = 1; pg && k <= pg->tot_sys; k++) {
        const short s = pg->sys[k];
        const Systeme* sys = s >= 1 && s <= doc->max_sys ? doc->sys[s] : nullptr;
        for (short j = 1; sys && j <= sys->tot_por; j++) {
            const Portee* staff = doc->por[sys->por[j]];
            const CMeasure* m = staff && staff->tot_mes >= 1 ? doc->mes[staff->mes[1]] : nullptr;
            if (!m) continue;
            std::vector<CMeasure*> measures;
            for (short i = 1; i <= staff->tot_mes; i++) measures.push_back(doc->mes[staff->mes[i]]);
            bottom.staves = std::max<int32_t>(bottom.staves, m->py + kPrintedStaffHeight);
            bottom.drawn = std::max<int32_t>(bottom.drawn, m->py + lowest_drawn(measures, nullptr));
        }
    }
    bottom.drawn = std::max(bottom.drawn, bottom.staves);
    return bottom;
}

CString texte(short n)
{
    CString s;
    gr_string("MISC", "MUSIC.RES", 67, n, &s);
    return s;
}

// Fits the systems of the page for the printer and lines their columns up on the first staff.
void ajuster_systemes(Page* pg, CPrinter* printer, float sx, float sy)
{
    short column = 0;
    for (short k = 1; k <= pg->tot_sys; k++) {
        const short s = pg->sys[k];
        Systeme* sys = s >= 1 && s <= doc->max_sys ? doc->sys[s] : nullptr;
        if (!sys || sys->tot_por < 1) continue;
        if (k == 1 || column == 0) column = colonne_du_systeme(s);
        ajuster_mesures_systeme(s, column, sx, sy, printer, nullptr);
        Portee* first = doc->por[sys->por[1]];
        for (short t = 1; t <= first->tot_mes; t++) {
            CMeasure* ref = doc->mes[first->mes[t]];
            const short x =
                t == 1 ? ref->px : (short)(doc->mes[first->mes[t - 1]]->px + doc->mes[first->mes[t - 1]]->width);
            for (short j = 1; j <= sys->tot_por; j++) {
                Portee* staff = doc->por[sys->por[j]];
                if (t > staff->tot_mes) continue;
                CMeasure* m = doc->mes[staff->mes[t]];
                m->x = x;
                if (t > 1) m->px = x;
            }
        }
        column = (short)(column + first->tot_mes);
    }
}

// Bar lines reach down to the next shown staff when the instruments from this one to it are
// all joined.
void prolonger_barres(Systeme* sys, const short* table)
{
    for (short j = 1; j <= sys->tot_por; j++) {
        Portee* staff = doc->por[sys->por[j]];
        Portee* next = j < sys->tot_por ? doc->por[sys->por[j + 1]] : nullptr;
        const short q = table[j];
        bool joined = next && doc->ins[q].relier;
        if (joined)
            for (short r = (short)(q + 1); r < table[j + 1]; r++)
                if (!doc->ins[r].relier) joined = false;
        for (short t = 1; t <= staff->tot_mes; t++) {
            CMeasure* m = doc->mes[staff->mes[t]];
            m->y = m->py;
            const short gap = next && t <= next->tot_mes ? (short)(doc->mes[next->mes[t]]->py - m->y) : (short)0;
            m->ext_start_bar = (t == 1 || joined) ? gap : (short)0;
            m->ext_end_bar = joined ? gap : (short)0;
        }
    }
}

// Whether a measure holds music: anything but its clef, key and time signatures, a text block
// only when the page shows it.
bool tient_de_la_musique(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++) {
        if (m->get_clef_item(i) || m->get_keysig_item(i) || m->get_timesig_item(i)) continue;
        if (CTextBloc* b = m->get_textbloc_item(i); b && (off_the_page(b) || !bloc_imprimable(*b))) continue;
        if (m->get_item(i)) return true;
    }
    return false;
}

// Calls `visit(column, measure)` for every measure of the page's systems.
template <typename Visit> void pour_chaque_mesure(short page, Visit visit)
{
    Page* pg = doc->pag[page];
    for (short k = 1; pg && k <= pg->tot_sys; k++) {
        const short s = pg->sys[k];
        Systeme* sys = s >= 1 && s <= doc->max_sys ? doc->sys[s] : nullptr;
        if (!sys || sys->tot_por < 1) continue;
        const short first = colonne_du_systeme(s);
        for (short j = 1; j <= sys->tot_por; j++) {
            Portee* staff = doc->por[sys->por[j]];
            for (short t = 1; staff && t <= staff->tot_mes; t++)
                if (CMeasure* m = doc->mes[staff->mes[t]]) visit((short)(first + t - 1), m);
        }
    }
}

// The measure that ends the printed music, drawn while this lives, closes the piece: its plain
// bar line is drawn as the final one, where the empty measures a composition is begun with are
// left unprinted after it. The score keeps its own bar line.
class ClosingBar {
public:
    ClosingBar(CMeasure* m, bool closes) : measure(closes ? m : nullptr), kept(m->end_bar)
    {
        if (measure) measure->end_bar = end_bar_shown(kept, true);
    }
    ~ClosingBar()
    {
        if (measure) measure->end_bar = kept;
    }
    ClosingBar(const ClosingBar&) = delete;
    ClosingBar& operator=(const ClosingBar&) = delete;

private:
    CMeasure* measure;
    short kept;
};

// The last column after `music` (the last holding music) in which a measure of the master
// system carries a change, else `music`: the columns after the music are looked at from the
// end, so that a score ending with its music costs nothing.
short derniere_colonne_changee(short music)
{
    const Systeme* master = doc->sys && doc->max_sys >= 1 ? doc->sys[1] : nullptr;
    if (!master) return music;
    for (short column = nombre_colonnes(); column > music; column--)
        for (short pa = 1; pa <= master->tot_por; pa++) {
            CMeasure* m = mesure_de_portee(doc, portee_maitre(doc, pa), column);
            if (!m) continue;
            const bool added = m->flags & measure_flag::AddedByUser;
            if (!added && m->without_signs()) continue;
            if (porte_un_changement(m, get_clef_start(column, pa), get_armure_start(column, pa),
                                    get_mesure_start(column, pa)))
                return column;
        }
    return music;
}

// The last column printed on a page: none past the last holding music.
short derniere_colonne_imprimee(const PrintedExtent& extent)
{
    return extent.last_music_column > 0 ? extent.last_music_column : SHRT_MAX;
}

}  // namespace

bool porte_un_changement(CMeasure* m, short clef, CKeySig* key, CTimeSig* time)
{
    if (m->flags & measure_flag::AddedByUser) return true;
    if (m->without_signs()) return false;
    const CTimeSig common;  // 4/4 before any time signature
    for (short i = 1; i <= m->total(); i++) {
        if (CClef* c = m->get_clef_item(i); c && c->id != clef) return true;
        if (CKeySig* k = m->get_keysig_item(i); k && !(k->flags & 0x0001)) {
            if (changement_de_tonalite(key, k) != KeyChange::None) return true;
        }
        if (CTimeSig* t = m->get_timesig_item(i); t && !(t->flags & 0x0002)) {
            if (!temps_egaux(t, time ? time : const_cast<CTimeSig*>(&common))) return true;
        }
    }
    return false;
}

PrintedExtent etendue_imprimee()
{
    PrintedExtent extent;
    if (!doc) return extent;
    short& last = extent.last_music_column;
    for (short page = 1; doc->pag && page <= doc->tot_pag; page++)
        pour_chaque_mesure(page, [&](short column, CMeasure* m) {
            if (column > last && tient_de_la_musique(m)) last = column;
        });
    if (last >= 1) last = derniere_colonne_changee(last);
    extent.last_page = doc->tot_pag;
    if (last < 1) return extent;
    for (short page = 1; doc->pag && page <= doc->tot_pag; page++) {
        bool holds = false;
        pour_chaque_mesure(page, [&](short column, CMeasure*) { holds = holds || column == last; });
        if (holds) {
            extent.last_page = page;
            break;
        }
    }
    return extent;
}

short derniere_colonne_musicale()
{
    return etendue_imprimee().last_music_column;
}

short derniere_page_imprimee()
{
    return etendue_imprimee().last_page;
}

float echelle_de_page(int32_t bas_des_portees, int32_t bas_utilisable)
{
    if (bas_utilisable <= 0 || bas_des_portees <= bas_utilisable) return 1.0f;
    return (float)bas_utilisable / (float)bas_des_portees;
}

float echelle_de_page(int32_t bas_des_portees, int32_t bas_du_dessin, int32_t bas_utilisable, int32_t bas_du_papier)
{
    const float staves = echelle_de_page(bas_des_portees, bas_utilisable);
    if (bas_du_papier <= 0 || bas_du_dessin * staves <= bas_du_papier) return staves;
    return (float)bas_du_papier / (float)bas_du_dessin;
}

void dessiner_page_partition(short page, CPrinter* printer, float sx, float sy)
{
    dessiner_page_partition(page, printer, sx, sy, etendue_imprimee());
}

void dessiner_page_partition(short page, CPrinter* printer, float sx, float sy, const PrintedExtent& extent)
{
    if (!doc || !doc->pag || page < 1 || page > doc->tot_pag || !doc->pag[page]) return;
    Page* pg = doc->pag[page];
    ajuster_systemes(pg, printer, sx, sy);
    std::vector<short> table((size_t)nombre_portees(doc) + 64, 1);
    for (short k = 1; k <= pg->tot_sys; k++) {
        Systeme* sys = doc->sys[pg->sys[k]];
        if (!sys) continue;
        if ((size_t)sys->tot_por + 1 > table.size()) table.resize((size_t)sys->tot_por + 1, 1);
        table_des_portees(pg->sys[k], table.data(), 1);
        prolonger_barres(sys, table.data());
        for (short j = 1; j <= sys->tot_por; j++) {
            Portee* staff = doc->por[sys->por[j]];
            for (short t = 1; t <= staff->tot_mes; t++) {
                CMeasure* m = doc->mes[staff->mes[t]];
                for (short i = 1; i <= m->total(); i++)
                    if (CBeams* b = m->get_beams_item(i)) {
                        short gid = b->gid;
                        calcul_groupe(m, &gid, 1.0f, 1.0f, printer);
                    }
            }
        }
    }
    staff_scale = 1.0f;
    const short last_column = derniere_colonne_imprimee(extent);
    for (short i = 1; i <= doc->max_ptx && doc->ptx; i++) {
        CTextBloc* t = doc->ptx[i];
        if (!t || !bloc_imprimable(*t)) continue;
        if ((t->type == 1 && t->page == page) || (t->type == 3 && t->page <= page)) {
            printer->go_to(0, 0);
            t->draw_object(printer, 1, nullptr, 0, sx, sy);
        }
    }
    for (short k = 1; k <= pg->tot_sys; k++) {
        const short s = pg->sys[k];
        Systeme* sys = doc->sys[s];
        if (!sys) continue;
        table_des_portees(s, table.data(), 1);
        const short first_column = colonne_du_systeme(s);
        for (short j = 1; j <= sys->tot_por; j++) {
            const short q = table[j];
            couleur_notes = doc->print_color == 0 ? kPrintBlack : couleur_des_notes(0, q, doc->cur_sub_doc);
            voix_visibles = (short)((doc->voix_visibles >> 8) & 0xFF);
            Portee* staff = doc->por[sys->por[j]];
            const short shown = (short)std::min<int>(staff->tot_mes, last_column - first_column + 1);
            for (short t = 1; t <= shown; t++) {
                const short id_m = staff->mes[t];
                CMeasure* m = doc->mes[id_m];
                if (!m) continue;
                localiser_mesure(id_m, &last_ma, &last_pa);
                dessiner_liaison_gauche = t == 1;
                limiter_liaison_droite = t == shown ? m->width : (short)0;
                staff_scale = doc->ins[q].staff_size / 100.0f;
                {
                    const ClosingBar closing(m, first_column + t - 1 == last_column);
                    m->draw_object(printer, 1, nullptr, 0, sx, sy);
                }
                dessiner_numero_mesure(printer, m, j, q, t, sx, sy, doc->col[3], 0, mesure_au_dessus(s, j, t));
                if (t != 1) continue;
                if (nom_au_clair(s, j))
                    dessiner_nom_instrument(printer, m, q, page == 1 && k == 1, sx, sy,
                                            doc->print_color ? doc->col[4] : kPrintBlack);
                printer->set_color(doc->print_color ? doc->col[2] : kPrintBlack);
                dessiner_accolade(printer, s, j, q, m, table.data(), sx, sy);
                printer->set_color(kPrintBlack);
            }
        }
    }
    dessiner_liaison_gauche = 0;
    limiter_liaison_droite = 0;
    staff_scale = 1.0f;
}

constexpr char kPrintFolderFile[] = "PrintFolder.txt";  // the folder of the last PDF printed

std::string last_print_folder()
{
    std::string folder;
    if (FILE* f = platform::open_file(user_file(kPrintFolderFile), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF && c != '\n' && c != '\r';) folder += (char)c;
        std::fclose(f);
    }
    if (!folder.empty() && platform::is_directory(folder)) return folder;
    return data_dir ? std::string(data_dir) : platform::current_directory();
}

void remember_print_folder(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return;
    platform::write_text_whole(user_file(kPrintFolderFile), path.substr(0, cut == 0 ? 1 : cut));
}

namespace {

// Asks where "PDF file" writes this print, into `chosen` as the user named it (left empty when
// the printer has its file already); false when the user cancels.
bool choose_pdf_file(CPrinter* printer, std::string* chosen)
{
    if (printer->printer_name() != platform::kDefaultPrinter || !printer->output_file.empty()) return true;
    const std::string folder = last_print_folder();
    File_dialog_struct fd;
    fd.prompt.set("Imprimer dans un fichier PDF");
    fd.ext[1].set(".pdf");
    fd.path.set((folder + "/" + proposed_pdf_name(doc && doc->nom ? doc->nom->get() : nullptr)).c_str());
    if (!save_file_dialog(&fd, folder.c_str())) return false;
    *chosen = with_pdf_extension(fd.path.get());
    std::string system;
    if (!platform::resolve_path(*chosen, &system)) return false;
    printer->output_file = system;
    return true;
}

// Tells the user that the print on `printer` failed.
void tell_print_failed(const CPrinter& printer)
{
    const std::string where = printer.printer_name() == platform::kDefaultPrinter
        ? platform::utf8_to_cp1252(printer.output_file)
        : printer.printer_name();
    beep();
    MessageBoxRequest box;
    box.text = print_failure_text(where, printer.last_error, printer.last_refusal);
    tell_user(box);
}

bool ends_with_folded(const std::string& s, const char* end)
{
    const size_t n = std::strlen(end);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (platform::fold_case(s[s.size() - n + i]) != end[i]) return false;
    return true;
}

}  // namespace

std::string print_failure_text(const std::string& where, int error, const std::string& refusal)
{
    std::string text = "La partition n'a pas pu \xEAtre imprim\xE9"
                       "e.";
    if (!where.empty()) text += "\r" + where;
    switch (error) {
    case 0: break;
    case ENAMETOOLONG: text += "\rLe nom du fichier est trop long : choisissez-en un plus court."; break;
    case ENOSPC:
    case EDQUOT: text += "\rLe disque est plein."; break;
    case ENOENT:
    case EACCES:
    case EPERM:
    case EROFS: text += "\rCe dossier n'accepte pas de nouveau fichier : choisissez-en un autre."; break;
    default:
        text += "\rLe fichier n'a pas pu \xEAtre \xE9"
                "crit en entier.";
        break;
    }
    if (!refusal.empty()) text += "\r" + platform::utf8_to_cp1252(refusal);
    return text;
}

std::string proposed_pdf_name(const char* document_name)
{
    return proposed_file_name(document_name, ".pdf");
}

std::string with_pdf_extension(const std::string& path)
{
    return ends_with_folded(path, ".pdf") ? path : path + ".pdf";
}

namespace {

constexpr short kScoreEditorViewType = 1;  // the type of the score editor's view

// The page setup that comes before the print box of a score read from a MIDI file. The paper and
// orientation chosen there are the score's, as "Mise en page..." makes them: its pages are laid
// out again on them before they print, rather than printing pages laid out for another paper cut
// at its edges. False when the user cancels.
bool papier_choisi_pour_imprimer(View* v, CPrinter* printer)
{
    if (!printer->setup_printer(1)) return false;
    Editeur* editor = v->shows_score() ? static_cast<Editeur*>(v) : nullptr;
    prendre_papier_imprimante(*printer, editor ? editor->scalex : 1.0f, editor ? editor->scaley : 1.0f, v->up);
    if (editor && v->get_type() == kScoreEditorViewType) editor->adjust_scroll();
    if (v->up) v->up->dirty();
    return doc && doc->mise_en_page_ok;
}

}  // namespace

short imprimer_partition_sur(CPrinter* printer)
{
    View* v = find_view(0, 0, 0, 0, 0);
    if (!v || !printer) return 0;
    set_cur_doc(v->get_doc_id(), v->get_sub_doc_id());
    if (!doc) return 0;
    if (!doc->mise_en_page_ok) {
        dialogue_mise_en_page(1, 1.0f, 1.0f, printer, 1);
        if (!doc->mise_en_page_ok) return 0;
    }
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    if (sd.printer_setup) printer->set_param(sd.printer_setup, sd.size_printer_setup);
    if ((working_mode & 8) && !papier_choisi_pour_imprimer(v, printer)) return 0;
    printer->verify_printer_driver();
    const PrintedExtent extent = etendue_imprimee();
    const short pages = extent.last_page;
    printer->set_min_max_page(1, pages);
    if (!printer->job_dialog()) return 0;
    std::string chosen;
    if (!choose_pdf_file(printer, &chosen)) return 0;
    short size = 0;
    if (void* record = printer->get_param(&size); record && size > 0) {
        std::free(sd.printer_setup);
        sd.printer_setup = (char*)std::malloc((size_t)size);
        if (sd.printer_setup) std::memcpy(sd.printer_setup, record, (size_t)size);
        sd.size_printer_setup = sd.printer_setup ? size : (short)0;
    }
    if (application) application->set_cursor_wait();
    short first = printer->get_first_page() < 1 ? (short)1 : printer->get_first_page();
    if (first > pages) {
        if (application) application->set_cursor_arrow();
        return 0;
    }
    short last = printer->get_last_page();
    if (last < first) last = first;
    if (last > pages) last = pages;
    const float reduction = sd.reduction / 100.0f;
    const float sx = reduction * printer->get_printing_width_pixel() / printer->get_printing_width_mm() * 254 / 720;
    const float sy = reduction * printer->get_printing_height_pixel() / printer->get_printing_height_mm() * 254 / 720;
    const CString title = texte(9);
    if (application) application->open_patience(0, 0, title.get(), "", "");
    if (!printer->start_document(title.get())) {
        if (application) {
            application->close_patience();
            application->set_cursor_arrow();
        }
        tell_print_failed(*printer);
        return 0;
    }
    const DrawingHold hold;  // until the run ends
    const CString line = texte(8);
    short printed = 0;
    // The pages' systems are fitted in score order: each takes what is in force at its start from
    // the one before, rather than looking back to the score's start and checking to its end.
    const HeaderPass headers;
    // The printer draws the range once a copy it makes itself (a PDF file holds each copy after
    // the one before); a print server makes its copies from the one it is sent.
    const short copies = printer->total_copies > 1 ? printer->total_copies : (short)1;
    const int32_t range = last - first + 1;
    bool drawing = true;
    for (short copy = 0; copy < copies && drawing; copy++)
        for (short p = first; p <= last; p++) {
            if (application) {
                char progress[160];
                std::snprintf(progress, sizeof progress, "%s %hd (%hd --> %hd)", line.get(), p, first, last);
                application->patience_string_1(progress);
                application->do_patience((short)((copy * range + p - first) * 100 / (copies * range)));
            }
            drawing = printer->start_page() != 0;
            if (!drawing) break;
            cur_drawing_page = p;
            const PageBottoms bottoms = bas_des_portees(doc->pag[p]);
            const float fit = echelle_de_page(bottoms.staves, bottoms.drawn, sd.rmy - sd.me_i, sd.rmy);
            dessiner_page_partition(p, printer, sx * fit, sy * fit, extent);
            if (imprimer_cadre_decoupe) {
                printer->set_brush(1);
                printer->set_color(kPrintBlack);
                printer->draw_dotted_rect((short)((sd.me_g - 140) * sx), (short)((sd.me_s - 54) * sy),
                                          (short)((sd.rmx - sd.me_d + 140) * sx), (short)((sd.rmy - sd.me_i - 3) * sy),
                                          (short)(12 * sx), 0);
                printer->set_brush(0);
            }
            drawing = printer->stop_page() != 0;
            if (!drawing) break;
            printed++;
        }
    doc->flag_maj |= 0x10;
    if (application) application->patience_string_1(texte(10).get());
    const bool written = printer->stop_document() != 0;
    if (application) application->close_patience();
    if (!written) {
        tell_print_failed(*printer);
        return 0;
    }
    // The next print proposes the folder of this one, once its PDF is written.
    if (!chosen.empty()) remember_print_folder(chosen);
    return printed;
}

void imprimer_partition()
{
    CPrinter printer;
    imprimer_partition_sur(&printer);
}
