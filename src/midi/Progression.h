#pragma once
// The progress box of a long MIDI-layer command (block commands, the MIDI export): titled and
// worded with texts of "MUSIC.RES", or only the wait cursor for short work.
//
// A text list is read from "MUSIC.RES" once per box, however many lines the job shows: a long
// job asks for its lines thousands of times. A list that cannot be read is said on the standard
// error once a run, however many boxes ask for it (CApplication::missing_resources), and its
// lines stay empty.

#include <map>
#include <string>
#include <vector>

class Progression {
public:
    // A box titled with line `title_line` of text list `title_group` once there are at least
    // `box_from` steps to count, else the wait cursor.
    Progression(short count, short cancellable, short title_group, short title_line, short box_from = 2);
    ~Progression();
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

    // Line `which` (1 or 2) of the box: "<text> <current> / <last>".
    void ligne(short which, short group, short line, short current, short last);
    // Line 1 of the box: the text alone.
    void ligne_seule(short group, short line);
    // Shows the percentage; 1 when the user asked to stop.
    short avance(short percent);
    // Closes the box (or gives the arrow back); the destructor does it otherwise.
    void fin();

    // Line `line` (from 1) of text list `group`, read on first use; empty when there is none.
    const std::string& texte(short group, short line);

private:
    bool box = false;
    bool done = false;
    std::map<short, std::vector<std::string>> lists_;  // read (or found missing) once each
    std::string shown_[2];  // what lines 1 and 2 of the box show
    // The lines ligne makes for lines 1 and 2, and the length of their text before the count:
    // the text is looked up and copied once for all the counts shown after it.
    std::string composed_[2];
    size_t text_length_[2] = {0, 0};
    struct Shown {
        short group = 0, line = 0, current = 0, last = 0;
    };
    Shown numbers_[2];  // what ligne last showed on lines 1 and 2; group 0 none
    void montrer(short which, const std::string& text);
};
