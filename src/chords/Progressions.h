#pragma once
// The chord progressions of the composition assistant: the named chord sequences of
// "Misc/Progressions.dat" (ProgressionWriting writes one into the score).
//
// The file is text: the number of progressions, then for each its name line, the number of its
// chords and one chord-name line each. A number skips the white space after it, line ends
// included. Lines end at CR, LF or CR LF: a file saved on any system reads the same.

#include <string>
#include <vector>

struct ChordProgressionEntry {
    std::string name;
    std::vector<std::string> chords;
};

// The progressions of a file's bytes; a count that the bytes do not hold is cut to the entries
// read whole.
std::vector<ChordProgressionEntry> parse_progressions(const std::string& bytes);
// The same from a file; `*found` tells whether the file could be read.
std::vector<ChordProgressionEntry> read_progressions_file(const std::string& path, bool* found);
// The lines of an entry as the audition takes them: its name, then its chords.
std::vector<std::vector<std::string>> progression_lines(const std::vector<ChordProgressionEntry>& p);
