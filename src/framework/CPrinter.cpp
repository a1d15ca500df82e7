/*
 * Keeps the settings of a chosen printer and turns drawn pages into a PDF, left as a file or
 * handed to the print server. Settings enter through setup_printer, job_dialog or set_param and
 * live in DevMode; remake_context derives context_ from them, which the size getters and
 * start_document read. A job runs start_document, then start_page and stop_page around each page,
 * then stop_document; while a page is open, dc points at its surface. A successful stop_document
 * drops context_, so verify_printer_driver or one of the dialogs has to make it again before the
 * next job.
 */
#include "framework/CPrinter.h"

#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CString.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/Event.h"
#include "platform/Cp1252.h"
#include "platform/CupsPrinters.h"
#include "platform/PrintJob.h"
#include "platform/WindowManager.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// 64 bytes of name and eight 16-bit words make 80. printer_record_size compares a record's own
// size word with this, so a field added to PrinterSettings makes records already saved
// unacceptable.
constexpr short kFixedSize = static_cast<short>(sizeof(PrinterSettings));

constexpr short kPageSetupDialog = 12, kPrintDialog = 13;  // in "CLASSES.RES"

// The print dialog's page range: its two buttons, as the group counts them, and the fields of
// "De la page".
constexpr short kAllPages = 1, kPageRange = 2;
constexpr short kFirstPageField = 8, kLastPageField = 10;

// The paper sizes the page-setup dialog offers, in tenths of a millimetre, in its order.
constexpr short kPapers[][2] = {{2100, 2970}, {2970, 4200}, {1480, 2100}, {2159, 2794}, {2159, 3556}};
// The count follows the table. The pop-up's position is used as an index into it, so both must
// keep the same order.
constexpr short kPaperCount = short(sizeof kPapers / sizeof kPapers[0]);

// The dialogs are shown where there is a display; a run without one (tests, scripts) confirms
// the choices as offered.
bool on_display()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    // A backend with a virtual clock counts as no display, even though a window manager exists.
    return wm && !wm->backend().virtual_clock();
}

short shown_page_setup(const std::vector<std::string>& printers, PageSetupChoice* choice)
{
    return on_display() ? run_page_setup_dialog(printers, choice) : 1;
}

short shown_print(const std::vector<std::string>& printers, short min_page, short max_page, PrintChoice* choice)
{
    return on_display() ? run_print_dialog(printers, min_page, max_page, choice) : 1;
}

// Fills pop-up `id` with the printers and selects the chosen one.
void offer_printers(CDialog* d, short id, const std::vector<std::string>& printers, const std::string& chosen)
{
    CPopup* p = d->popup(id);
    if (!p) return;
    p->clear();
    for (size_t i = 0; i < printers.size(); i++) {
        p->add(printers[i].c_str());
        // Pop-up positions count from 1, vector indexes from 0.
        if (printers[i] == chosen) p->set_cur(short(i + 1));
    }
    // When the chosen printer is not in the list, the first one is offered instead.
    if (!p->get_cur() && !printers.empty()) p->set_cur(1);
}

// Turns the pop-up's position back into a name: position 2 is printers[1]. No selection, or a
// position outside the list, gives an empty string, which setup_printer and job_dialog then put to
// printer_exists.
std::string chosen_printer(CDialog* d, short id, const std::vector<std::string>& printers)
{
    CPopup* p = d->popup(id);
    const short n = p ? p->get_cur() : 0;
    return n >= 1 && n <= short(printers.size()) ? printers[size_t(n - 1)] : std::string();
}

// Runs the dialog until OK (1) or cancel (0: the cancel button, Escape or the close box).
short confirmed(CDialog* d)
{
    Event ev;
    // Events other than the two buttons are passed over; run_modal returning 0 ends the loop and
    // counts as cancel.
    while (d->run_modal(&ev))
        if (ev.type == EvControl && (ev.item == 1 || ev.item == 2)) return ev.item == 1 ? 1 : 0;
    return 0;
}

// Builds a fresh record for one copy on A4 at 600 dpi, with no further data. Callers overwrite the
// paper and copies they want to keep.
PrinterSettings settings_for(const std::string& printer, short orientation)
{
    PrinterSettings s{};
    // At most 63 bytes are copied into a zeroed field, so the name stays NUL-terminated even when
    // it is cut.
    std::strncpy(s.device, printer.c_str(), sizeof s.device - 1);
    s.size = kFixedSize;
    s.orientation = orientation == 2 ? 2 : 1;
    s.copies = 1;
    s.paper_width = 2100;
    s.paper_height = 2970;
    s.dpi = 600;
    return s;
}

// Asks for the printer list anew at each call, so a printer removed while the program runs is
// noticed.
bool printer_exists(const std::string& name)
{
    for (const std::string& p : printer_names())
        if (p == name) return true;
    return false;
}

}  // namespace

PrinterDialogs default_printer_dialogs()
{
    PrinterDialogs d{};
    d.page_setup = shown_page_setup;
    d.print = shown_print;
    return d;
}

short run_page_setup_dialog(const std::vector<std::string>& printers, PageSetupChoice* choice)
{
    CDialog* d = new CDialog("MISC", "CLASSES.RES", kPageSetupDialog, default_dialog_handler, 0);
    CPopup* paper = d->popup(6);
    CRadio* portrait = d->radio(8);
    // Items missing from the resource end the dialog as a cancel, with the choice untouched.
    if (!paper || !portrait || !d->popup(4)) {
        delete d;
        return 0;
    }
    offer_printers(d, 4, printers, choice->printer);
    short current = 0;
    for (short i = 0; i < kPaperCount; i++)
        if (kPapers[i][0] == choice->paper_width && kPapers[i][1] == choice->paper_height) current = short(i + 1);
    if (!current) {
        // A size of its own, offered as it is.
        char text[64];
        // The label drops the tenths, the choice keeps them: 1050 by 1485 reads "105 x 148 mm".
        std::snprintf(text, sizeof text, "%d x %d mm", choice->paper_width / 10, choice->paper_height / 10);
        current = paper->add(text);
    }
    paper->set_cur(current);
    portrait->set_group_value(choice->landscape ? 2 : 1);
    const short ok = confirmed(d);
    if (ok) {
        choice->printer = chosen_printer(d, 4, printers);
        const short n = paper->get_cur();
        // An added size stands after the table's entries, so picking it leaves paper_width and
        // paper_height as they came in.
        if (n >= 1 && n <= kPaperCount)
            choice->paper_width = kPapers[n - 1][0], choice->paper_height = kPapers[n - 1][1];
        choice->landscape = portrait->get_group_value() == 2 ? 1 : 0;
    }
    delete d;
    return ok;
}

short copies_drawn(const std::string& printer, short copies)
{
    return printer == platform::kDefaultPrinter && copies > 1 ? copies : (short)1;
}

// The comparison is with the text first written, but the button passed in is the current one: with
// "1" written, typing "3" selects the range, and going back to "1" leaves it selected.
short range_after_page_edit(short checked, const std::string& written, const std::string& shown)
{
    return shown == written ? checked : kPageRange;
}

namespace {

// A null text becomes an empty string, since std::string cannot be built from a null pointer.
std::string text_of(CTextedit* t)
{
    CString s;
    t->get_text(&s);
    return s.get() ? s.get() : "";
}

}  // namespace

short run_print_dialog(const std::vector<std::string>& printers, short min_page, short max_page, PrintChoice* choice)
{
    CDialog* d = new CDialog("MISC", "CLASSES.RES", kPrintDialog, default_dialog_handler, 0);
    CRadio* all = d->radio(6);
    CTextedit *first = d->te(kFirstPageField), *last = d->te(kLastPageField), *copies = d->te(12);
    if (!all || !first || !last || !copies || !d->popup(4)) {
        delete d;
        return 0;
    }
    offer_printers(d, 4, printers, choice->printer);
    all->set_group_value(choice->range ? kPageRange : kAllPages);
    // The page fields belong to "De la page": the keyboard starts on the range chosen (the
    // checked one of the two buttons), not in a field that "Toutes" leaves aside.
    d->first_focus = all->item_id;
    first->set_integer(choice->first);
    last->set_integer(choice->last);
    copies->set_integer(choice->copies);
    // Read back from the fields rather than formatted here, so that later comparisons use exactly
    // the text the fields show.
    const std::string written_first = text_of(first), written_last = text_of(last);
    short ok = 0;
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type == EvControl && (ev.item == 1 || ev.item == 2)) {
            ok = ev.item == 1 ? 1 : 0;
            break;
        }
        // Pages typed into a field choose "De la page": the pages asked for are printed, not all.
        if (ev.type == EvTextChanged && (ev.item == kFirstPageField || ev.item == kLastPageField)) {
            CTextedit* field = ev.item == kFirstPageField ? first : last;
            const std::string& written = ev.item == kFirstPageField ? written_first : written_last;
            const short checked = range_after_page_edit(all->get_group_value(), written, text_of(field));
            // The group is set only when the button really changes, not at each key typed.
            if (checked != all->get_group_value()) all->set_group_value(checked);
        }
    }
    if (ok) {
        choice->printer = chosen_printer(d, 4, printers);
        choice->range = all->get_group_value() == kPageRange ? 1 : 0;
        // The range stays within the document's pages, in order.
        auto page = [&](CTextedit* t) { return std::max(min_page, std::min(max_page, t->get_integer())); };
        // With pages 1 to 10, a typed 20 becomes 10 and a typed 0 becomes 1.
        choice->first = page(first);
        choice->last = page(last);
        // Swapped after the limits are applied: 8 to 3 becomes 3 to 8.
        if (choice->first > choice->last) std::swap(choice->first, choice->last);
        // An entry of 0 gives 1 copy, and 150 gives 99.
        choice->copies = std::max<short>(1, std::min<short>(99, copies->get_integer()));
    }
    delete d;
    return ok;
}

// setup_printer and job_dialog call through this table each time, so a replaced entry takes effect
// at the next call.
PrinterDialogs printer_dialogs = default_printer_dialogs();

std::vector<std::string> printer_names()
{
    // The PDF entry goes in before the server is asked, so the list is never empty.
    std::vector<std::string> names{platform::kDefaultPrinter};
    for (const platform::CupsPrinter& p : platform::cups_printers()) names.push_back(p.name);
    return names;
}

std::string default_printer_name()
{
    const std::vector<platform::CupsPrinter> server = platform::cups_printers();
    for (const platform::CupsPrinter& p : server)
        if (p.is_default) return p.name;
    // A server with printers but no marked default gives its first one.
    return server.empty() ? std::string(platform::kDefaultPrinter) : server.front().name;
}

CPrinter::CPrinter() : CUserPanel(NO_PARENT)
{
    uid = 27;
}

CPrinter::~CPrinter()
{
    // The job goes before its spool file is unlinked and before dc, which may still point at one
    // of its pages, is cleared.
    job_.reset();
    if (!spool_file_.empty()) unlink(spool_file_.c_str());
    dc = nullptr;
    // DevMode comes from malloc or realloc, so it must be released with free, not delete.
    std::free(DevMode);
}

std::string CPrinter::printer_name() const
{
    if (!DevMode) return "";
    return std::string(DevMode->device, strnlen(DevMode->device, sizeof DevMode->device));
}

// The pointer stays the property of this object, and a later set_param, setup_printer or
// job_dialog may free or move the block; copy the bytes before calling those.
void* CPrinter::get_param(short* size)
{
    *size = DevMode ? size_devmode : 0;
    return DevMode;
}

short printer_record_size(const void* record, short n)
{
    if (!record || n < kFixedSize) return 0;
    PrinterSettings fixed;
    // Copied out first because the caller's bytes need not be aligned for PrinterSettings.
    std::memcpy(&fixed, record, sizeof fixed);
    // Added in 32 bits so that two large 16-bit values cannot wrap. A size of 80 with 20 further
    // bytes makes 100: accepted when n is 100, refused when it is 99.
    const int32_t whole = static_cast<int32_t>(fixed.size) + fixed.driver_extra;
    if (fixed.size != kFixedSize || fixed.driver_extra < 0 || whole > n) return 0;
    return static_cast<short>(whole);
}

short CPrinter::set_param(void* record, short n)
{
    const short whole = printer_record_size(record, n);
    if (!whole) return 0;
    // The buffer grows to the record it copies: a larger record than the one before never
    // runs past it.
    const size_t wanted = static_cast<size_t>(whole) > static_cast<size_t>(n) + 10 ? static_cast<size_t>(whole)
                                                                                   : static_cast<size_t>(n) + 10;
    if (!DevMode || capacity_ < static_cast<size_t>(whole)) {
        // realloc leaves the old block alone when it fails, so the former record survives a return
        // of 0.
        void* grown = std::realloc(DevMode, wanted);
        if (!grown) return 0;
        DevMode = static_cast<PrinterSettings*>(grown);
        capacity_ = wanted;
    }
    std::memcpy(DevMode, record, static_cast<size_t>(whole));
    // The copied name may fill its whole field; this guarantees an end to it.
    DevMode->device[sizeof DevMode->device - 1] = 0;
    size_devmode = static_cast<short>(whole);
    return 1;
}

// The old record is freed before the new one is copied, so the argument must never refer to
// *DevMode; callers pass a local copy. When memory runs out, neither record nor context is left.
void CPrinter::take_record(const PrinterSettings& fixed)
{
    std::free(DevMode);
    DevMode = static_cast<PrinterSettings*>(std::malloc(sizeof fixed));
    if (!DevMode) {
        capacity_ = 0;
        size_devmode = 0;
        context_.reset();
        return;
    }
    *DevMode = fixed;
    // These two words must agree with the block just allocated, which holds no further data even
    // when the settings came from a record that had some.
    DevMode->size = kFixedSize;
    DevMode->driver_extra = 0;
    capacity_ = sizeof fixed;
    size_devmode = kFixedSize;
    remake_context();
}

void CPrinter::drop_record()
{
    std::free(DevMode);
    DevMode = nullptr;
    capacity_ = 0;
    size_devmode = 0;
}

// Clears the context first, so a missing record or a vanished printer leaves none; the size
// getters then return -1 and start_document refuses.
void CPrinter::remake_context()
{
    context_.reset();
    if (!DevMode || !printer_exists(printer_name())) return;
    auto setup = std::make_unique<platform::PageSetup>();
    setup->printer = printer_name();
    if (DevMode->paper_width > 0 && DevMode->paper_height > 0) {
        setup->paper_width_mm = DevMode->paper_width / 10.0;
        setup->paper_height_mm = DevMode->paper_height / 10.0;
    }
    setup->landscape = DevMode->orientation == 2;
    // A resolution outside 72 to 2400 is ignored, and the value PageSetup starts with stands.
    if (DevMode->dpi >= 72 && DevMode->dpi <= 2400) setup->dots_per_inch = DevMode->dpi;
    context_ = std::move(setup);
}

short CPrinter::setup_printer(short show)
{
    PageSetupChoice choice;
    choice.printer = DevMode ? printer_name() : default_printer_name();
    if (DevMode) {
        choice.landscape = DevMode->orientation == 2;
        if (DevMode->paper_width > 0 && DevMode->paper_height > 0)
            choice.paper_width = DevMode->paper_width, choice.paper_height = DevMode->paper_height;
    }
    // This path replaces any record already held, going back to portrait A4 and one copy.
    if (!show) {
        // The default printer, without asking.
        take_record(settings_for(default_printer_name(), 1));
        return DevMode ? 1 : 0;
    }
    const std::vector<std::string> names = printer_names();
    if (!printer_exists(choice.printer)) choice.printer = default_printer_name();
    if (!printer_dialogs.page_setup(names, &choice)) return 0;
    if (!printer_exists(choice.printer)) return 0;
    PrinterSettings s = settings_for(choice.printer, choice.landscape ? 2 : 1);
    // The page-setup dialog does not ask for copies, so the former number is carried over.
    if (DevMode) s.copies = DevMode->copies > 0 ? DevMode->copies : 1;
    s.paper_width = choice.paper_width;
    s.paper_height = choice.paper_height;
    take_record(s);
    return DevMode ? 1 : 0;
}

short CPrinter::job_dialog()
{
    PrintChoice choice;
    choice.printer = DevMode && printer_exists(printer_name()) ? printer_name() : default_printer_name();
    choice.first = min_page;
    choice.last = max_page;
    choice.copies = DevMode && DevMode->copies > 0 ? DevMode->copies : 1;
    if (!printer_dialogs.print(printer_names(), min_page, max_page, &choice)) return 0;
    if (!printer_exists(choice.printer)) return 0;
    if (choice.range) {
        first_page = choice.first;
        last_page = choice.last;
    } else {
        // All pages are stored as 1 to 10000, not as min_page to max_page, so get_last_page may
        // exceed the document's real last page.
        first_page = 1;
        last_page = 10000;
    }
    // A copy by value: paper, orientation and resolution are kept, and take_record can then free
    // the original.
    PrinterSettings s = DevMode ? *DevMode : settings_for(choice.printer, 1);
    std::memset(s.device, 0, sizeof s.device);
    std::strncpy(s.device, choice.printer.c_str(), sizeof s.device - 1);
    s.copies = choice.copies > 0 ? choice.copies : 1;
    // For 3 copies, a PDF file gets total_copies 3, while a server's printer gets 1 and receives
    // the 3 from the record in stop_document.
    total_copies = copies_drawn(choice.printer, s.copies);
    take_record(s);
    return 1;
}

// Returns 1 when there is no record to check or the printer is usable, and 0 only when the
// replacement fails too, in which case the record is dropped.
short CPrinter::verify_printer_driver()
{
    if (!DevMode) return 1;
    if (printer_exists(printer_name())) {
        // The context may be absent here because set_param does not make one and stop_document
        // drops it after a job.
        if (!context_) remake_context();
        return 1;
    }
    // The saved printer is gone: the default one takes its place, in the saved orientation.
    const short orientation = DevMode->orientation;
    // Only orientation and valid paper sizes carry over; copies go back to 1 and the resolution to
    // 600.
    PrinterSettings s = settings_for(default_printer_name(), orientation);
    s.paper_width = DevMode->paper_width > 0 ? DevMode->paper_width : s.paper_width;
    s.paper_height = DevMode->paper_height > 0 ? DevMode->paper_height : s.paper_height;
    take_record(s);
    if (!context_) {
        drop_record();
        return 0;
    }
    return 1;
}

short CPrinter::page_pixels(bool wide) const
{
    if (!context_) return -1;
    const int32_t v = wide ? context_->width_pixels() : context_->height_pixels();
    // Capped because a larger value would not fit a short and could come out negative, like the -1
    // that means no context.
    return static_cast<short>(v > 32767 ? 32767 : v);
}

short CPrinter::get_printing_width_pixel()
{
    return page_pixels(true);
}
short CPrinter::get_printing_height_pixel()
{
    return page_pixels(false);
}
short CPrinter::get_printing_width_mm()
{
    return context_ ? static_cast<short>(context_->width_mm()) : -1;
}
short CPrinter::get_printing_height_mm()
{
    return context_ ? static_cast<short>(context_->height_mm()) : -1;
}

// The whole sheet is printable: the paper is the printable area and the margins are nothing.
short CPrinter::get_paper_width_mm()
{
    return get_printing_width_mm();
}
short CPrinter::get_paper_height_mm()
{
    return get_printing_height_mm();
}
short CPrinter::get_left_margin_mm()
{
    return context_ ? 0 : -1;
}
short CPrinter::get_right_margin_mm()
{
    return context_ ? 0 : -1;
}
short CPrinter::get_top_margin_mm()
{
    return context_ ? 0 : -1;
}
short CPrinter::get_bottom_margin_mm()
{
    return context_ ? 0 : -1;
}

// Needs a context and no job under way. Chooses the PDF's path, then opens the job; on failure it
// returns 0 with the reason in last_error and no spool file left behind.
short CPrinter::start_document(const char* title)
{
    if (!context_ || job_) return 0;
    last_error = 0;
    last_refusal.clear();
    job_title_ = platform::cp1252_to_utf8(title ? title : "");
    std::string path;
    if (context_->printer == platform::kDefaultPrinter) {
        if (!output_file.empty()) {
            path = output_file;
        } else {
            std::string name = job_title_.empty() ? "document" : job_title_;
            // Separators in a title would be taken for folders: "Bill 3/4" becomes "Bill 3_4.pdf".
            for (char& c : name)
                if (c == '/' || c == '\\') c = '_';
            path = name + ".pdf";
        }
    } else {
        // A server's printer: the PDF is spooled here, then sent when the job ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlecot-print-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        // mkstemp writes the final name over the X's, hence the writable, NUL-terminated buffer.
        // It also creates the file, so only the name is needed afterwards.
        const int fd = mkstemp(buffer.data());
        if (fd < 0) {
            last_error = errno;
            return 0;
        }
        close(fd);
        spool_file_ = path = buffer.data();
    }
    // A copy, so that context_ keeps the real printer's name for stop_document.
    platform::PageSetup pdf = *context_;
    pdf.printer = platform::kDefaultPrinter;  // every job is written as PDF first
    job_ = platform::PrintJob::start(pdf, path, &last_error);
    if (!job_) {
        if (!spool_file_.empty()) unlink(spool_file_.c_str());
        spool_file_.clear();
        return 0;
    }
    last_output = context_->printer == platform::kDefaultPrinter ? job_->path() : "";
    last_job = 0;
    return 1;
}

short CPrinter::start_page()
{
    if (!job_) return 0;
    platform::Surface* page = job_->begin_page();
    if (!page) return 0;
    // dc is borrowed from the job and is cleared again when the page or the document ends.
    dc = page;
    // Each page starts from the same origin and pen width, whatever the page before left.
    set_origin(0, 0);
    set_pen_width(1);
    return 1;
}

short CPrinter::stop_page()
{
    if (!job_) return 0;
    // Cleared before the page is closed, so that dc never points at a finished page.
    dc = nullptr;
    return job_->end_page() ? 1 : 0;
}

short CPrinter::stop_document()
{
    if (!job_) return 0;
    dc = nullptr;
    bool ok = job_->finish();
    // Read before the job is destroyed on the next line.
    last_error = job_->error();
    job_.reset();
    if (ok && !spool_file_.empty()) {
        // The server is told the paper chosen, so that the pages come on it rather than
        // shrunk onto the printer's own.
        const std::string media =
            DevMode ? platform::cups_media_name(DevMode->paper_width, DevMode->paper_height) : std::string();
        // The spooled PDF holds one copy; the server is asked for the number in the record. A job
        // number of 0 or less means refusal, with the server's words in last_refusal.
        last_job =
            platform::cups_print_file(context_->printer, spool_file_, job_title_,
                                      DevMode && DevMode->copies > 0 ? DevMode->copies : 1, media, &last_refusal);
        ok = last_job > 0;
    }
    // The spool file is removed whether or not the job was sent.
    if (!spool_file_.empty()) unlink(spool_file_.c_str());
    spool_file_.clear();
    if (!ok) return 0;
    // Reached only on success; after a failure the context stays, and start_document can be called
    // again directly.
    context_.reset();
    return 1;
}
