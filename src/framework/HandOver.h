#pragma once
// The hand-over file (kHandOverFile, in the user's folder): a second start of the program leaves
// its command line there for the running one, which takes it from its periodic task.
//
// The file only ever shows whole under its name: the writer fills a file of a name of its own
// beside it and then moves it to the hand-over name in one step, so that the running program,
// which looks for the file whenever its periodic task runs, never reads it half written. A
// hand-over not yet taken is not replaced: the writer waits until the running program has taken
// it. One not taken within kHandOverWaitMs (a program busy or held still) is not lost either: the
// writer takes it back from under its name and leaves its lines and then its own in one file, so
// that a program that takes nothing does not hold the second start for ever. The running program
// moves the file to a name of its own before reading it, so that a hand-over coming meanwhile
// waits for its next look.

#include <cstdint>
#include <string>
#include <vector>

// How long a second start waits for the running program to take an earlier hand-over.
constexpr int32_t kHandOverWaitMs = 10000;

// The line a second start leaves: the words of its command line but "--headless", a blank
// between two, each word that names a file (every word that is no option, and every word after
// "--", one that begins with a hyphen too) made absolute from `here`, the folder the second
// start was made in, since the running program opens it from a folder of its own. Its folders
// are named as the system resolves them and the file by its own name (a link to a score stays
// the link the user named, platform::file_as_named).
std::string hand_over_line(const std::vector<std::string>& words, const std::string& here);

// Leaves `line` for the running program; false when it could not be written (a folder of the
// hand-over's name, a folder that cannot be written).
bool write_hand_over(const std::string& line, int32_t wait_ms = kHandOverWaitMs);

// The lines of the waiting hand-over, in the order the starts left them (empty lines left out),
// taken (the file gone); false when none waits or it is not a file (a folder of that name is
// looked at and left).
bool take_hand_over_lines(std::vector<std::string>* lines);
