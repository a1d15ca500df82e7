// The note kept beside a document's unsaved changes: its text and its reading.
#include "app/UnsavedChanges.h"

#include <sstream>

namespace {

constexpr char kNoteHeader[] = "Brindlecot unsaved changes 1";

bool is_flag(short v)
{
    return v == 0 || v == 1;
}

}  // namespace

std::string recovery_note_text(const RecoveryNote& note)
{
    std::ostringstream s;
    s << kNoteHeader << '\n'
      << note.path << '\n'
      << note.name << '\n'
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
    *note = n;
    return true;
}
