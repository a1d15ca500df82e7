/*
 * Shows how far a long job has come, in the application's patience box or, when there is too
 * little to count, by the wait cursor alone. A counted line is compared by its numbers and then by
 * its finished text, so the application is called only when something visible changes. Texts come
 * from lists kept as long as the object lives.
 */
#include "midi/Progression.h"

#include <charconv>
#include <cstdio>

#include "framework/CApplication.h"
#include "framework/CResFile.h"

namespace {

// Appends " <current> / <last>" to `text`.
void append_count(std::string& text, short current, short last)
{
    // A short takes at most six characters, as in -32768, so to_chars cannot run out of room and
    // its error code is not tested.
    char digits[16];
    text += ' ';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, current).ptr);
    text += " / ";
    text.append(digits, std::to_chars(digits, digits + sizeof digits, last).ptr);
}

}  // namespace

Progression::Progression(short count, short cancellable, short title_group, short title_line, short box_from)
{
    // False without an application, so methods that test `box` first need no null check of their
    // own.
    box = count >= box_from && application;
    if (box) {
        std::string title = texte(title_group, title_line);
        application->open_patience(0, cancellable, title.c_str(), "", "");
    } else if (application) {
        application->set_cursor_wait();
    }
}

Progression::~Progression()
{
    fin();
}

const std::string& Progression::texte(short group, short line)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    auto found = lists_.find(group);
    if (found == lists_.end()) {
        std::vector<std::string> lines;
        if (!read_string_list("MISC", "MUSIC.RES", group, lines) && application)
            application->missing_resources.say_string_list(stderr, "MUSIC.RES", group);
        // A list that failed to load is stored too, empty, so later requests do not read the file
        // again.
        found = lists_.emplace(group, std::move(lines)).first;
    }
    const std::vector<std::string>& lines = found->second;
    return line >= 1 && (size_t)line <= lines.size() ? lines[(size_t)line - 1] : none;
}

void Progression::montrer(short which, const std::string& text)
{
    std::string& shown = shown_[which == 1 ? 0 : 1];
    if (shown == text) return;
    shown = text;
    if (which == 1)
        application->patience_string_1(text.c_str());
    else
        application->patience_string_2(text.c_str());
}

void Progression::ligne(short which, short group, short line, short current, short last)
{
    if (!box) return;
    // A long job asks for its lines once a step: the line is made again only when it changes.
    const int k = which == 1 ? 0 : 1;
    Shown& was = numbers_[k];
    if (was.group == group && was.line == line && was.current == current && was.last == last) return;
    // Made in a string kept from line to line: a long job shows thousands of them, most with
    // the text of the line before and another count.
    std::string& made = composed_[k];
    if (was.group != group || was.line != line) {
        made = texte(group, line);
        text_length_[k] = made.size();
    } else {
        // Cuts off the old count: "Staff 9 / 12" goes back to its five-character text before " 10
        // / 12" is added.
        made.resize(text_length_[k]);
    }
    was = {group, line, current, last};
    append_count(made, current, last);
    montrer(which, made);
}

void Progression::ligne_seule(short group, short line)
{
    if (!box) return;
    // Forgets the last count, or a later `ligne` with the same numbers would return early and
    // leave this text showing.
    numbers_[0] = Shown();
    montrer(1, texte(group, line));
}

short Progression::avance(short percent)
{
    return box ? application->do_patience(percent) : 0;
}

void Progression::fin()
{
    if (done) return;
    done = true;
    if (box)
        application->close_patience();
    else if (application)
        application->set_cursor_arrow();
}
