// The note kept beside a document's unsaved changes: its text and its reading, and what the
// terminal is told of them. Both are UTF-8, as the system reads its files and its terminal.
#include "app/UnsavedChanges.h"

#include "platform/Cp1252.h"

#include <sstream>

namespace {

constexpr char kNoteHeader[] = "Brindlecot unsaved changes 1";

bool is_flag(short v)
{
    return v == 0 || v == 1;
}

// The name as the note writes it (UTF-8): as it reads back, a byte the code page leaves
// undefined written as the '?' it comes back as, so that a note read and written again is the
// same note.
std::string name_in_note(const std::string& name)
{
    return platform::cp1252_to_utf8(platform::utf8_to_cp1252(platform::cp1252_to_utf8(name)));
}

}  // namespace

std::string recovery_note_text(const RecoveryNote& note)
{
    std::ostringstream s;
    s << kNoteHeader << '\n'
      << note.path << '\n'
      << name_in_note(note.name) << '\n'
      << note.variation << ' ' << note.composition << ' ' << note.from_midi << ' ' << note.named << ' ' << note.untitled
      << ' ' << (note.play_along ? 1 : 0) << '\n';
    return s.str();
}

bool read_recovery_note(const std::string& text, RecoveryNote* note)
{
    std::istringstream s(text);
    std::string header, flags;
    RecoveryNote n;
    if (!std::getline(s, header) || header != kNoteHeader) return false;
    if (!std::getline(s, n.path) || !std::getline(s, n.name) || !std::getline(s, flags)) return false;
    std::istringstream f(flags);
    short play_along = 0;
    if (!(f >> n.variation >> n.composition >> n.from_midi >> n.named >> n.untitled >> play_along)) return false;
    for (short v : {n.variation, n.composition, n.from_midi, n.named, n.untitled, play_along})
        if (!is_flag(v)) return false;
    std::string rest;
    if (f >> rest) return false;
    n.play_along = play_along == 1;
    // The name is UTF-8 like the path; a note left by an earlier version has it in the program's
    // code page, which is kept as it was.
    n.name = platform::text_in_code_page(n.name);
    *note = n;
    return true;
}

std::string changes_kept_line(const std::string& name, const std::string& kept_in)
{
    return "brindlecot: the unsaved changes of \"" + platform::cp1252_to_utf8(name) + "\" are kept in " + kept_in +
        "\n";
}

std::string changes_unkept_line(const std::string& name)
{
    return "brindlecot: the unsaved changes of \"" + platform::cp1252_to_utf8(name) + "\" could not be kept\n";
}
