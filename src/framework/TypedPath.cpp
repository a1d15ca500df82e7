/*
 * Resolves a typed name purely as text, without looking at the disk, and picks the dialog's action
 * from facts the caller has gathered.
 */
#include "framework/TypedPath.h"

#include <vector>

namespace {

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::string typed_path(const std::string& folder, const std::string& typed, const std::string& home)
{
    if (blank(typed)) return std::string();
    std::string text = typed;
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string whole;
    if (text[0] == '/')
        whole = text;
    else if (text == "~" || text.compare(0, 2, "~/") == 0)
        whole = home + "/" + text.substr(1);
    else
        whole = folder + "/" + text;
    // The parts, with "." dropped and ".." taking the part before it away (the root stays).
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        // Without a further '/' the end is the text's size, and the next start then passes it,
        // which ends the loop.
        const size_t end = std::min(whole.find('/', at), whole.size());
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            // Folder "/home/anne" with "../a.bcc" collects home and anne, then drops anne:
            // "/home/a.bcc". At the root there is nothing to drop.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string path;
    for (const std::string& p : parts) path += "/" + p;
    return path.empty() ? "/" : path;
}

bool typed_only_blanks(const std::string& typed)
{
    return !typed.empty() && blank(typed);
}

TypedAction typed_action(bool typed, bool save, bool exists, bool is_folder, bool parent_is_folder)
{
    if (!typed) return TypedAction::Nothing;
    // Tested before the save flag, so a folder's name opens the folder in a save dialog too.
    // Whether the path exists counts only when opening.
    if (is_folder) return TypedAction::OpenFolder;
    if (!save) return exists ? TypedAction::Choose : TypedAction::SayMissingFile;
    return parent_is_folder ? TypedAction::Choose : TypedAction::SayMissingFolder;
}
