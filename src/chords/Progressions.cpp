/*
 * Reads named chord sequences out of counted text and flattens them into lists of lines.
 * parse_progressions drives one LineReader forward through the bytes, alternating counts and
 * lines, so each read must follow the order of the format. A failed read ends the parsing and
 * keeps the entries completed before it.
 */
#include "chords/Progressions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Reads the bytes line by line; a line ends at CR, LF or CR LF.
class LineReader {
public:
    explicit LineReader(const std::string& b) : bytes(b) {}
    bool at_end() const { return pos >= bytes.size(); }
    bool line(std::string* out)
    {
        if (at_end()) return false;
        const size_t end = bytes.find_first_of("\r\n", pos);
        *out = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? bytes.size() : end + 1;
        // CR LF counts as one line end; without this step the LF would read as an empty line and
        // shift each name after it.
        if (end != std::string::npos && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') pos++;
        return true;
    }
    // A number and the white space after it, line ends included.
    bool number(long* out)
    {
        skip_blanks();
        size_t end = pos;
        if (end < bytes.size() && (bytes[end] == '-' || bytes[end] == '+')) end++;
        const size_t digits = end;
        while (end < bytes.size() && std::isdigit((unsigned char)bytes[end])) end++;
        // A sign without digits is no number; parse_progressions then stops reading.
        if (end == digits) return false;
        // A number too large for a long reads as the largest: the counts' limits refuse it.
        errno = 0;
        const long value = std::strtol(bytes.c_str() + pos, nullptr, 10);
        *out = errno == ERANGE ? (value < 0 ? LONG_MIN : LONG_MAX) : value;
        pos = end;
        // This also passes empty lines and leading blanks before the next name, so a count
        // followed by two line ends still finds it.
        skip_blanks();
        return true;
    }

private:
    void skip_blanks()
    {
        while (pos < bytes.size() && std::isspace((unsigned char)bytes[pos])) pos++;
    }
    // Only a reference is held: the string must outlive the reader.
    const std::string& bytes;
    size_t pos = 0;
};

constexpr long kMostProgressions = 1000;
constexpr long kMostChords = 1000;

}  // namespace

std::vector<ChordProgressionEntry> parse_progressions(const std::string& bytes)
{
    std::vector<ChordProgressionEntry> out;
    LineReader r(bytes);
    long n = 0;
    if (!r.number(&n) || n < 1) return out;
    // A count above the limit is not refused here: of 5000 announced progressions the first 1000
    // are read.
    for (long i = 0; i < n && i < kMostProgressions; i++) {
        ChordProgressionEntry e;
        long k = 0;
        // Zero chords make a valid entry with a name alone. A chord count out of range ends the
        // reading, since where the next entry starts is then unknown.
        if (!r.line(&e.name) || !r.number(&k) || k < 0 || k > kMostChords) break;
        bool whole = true;
        for (long j = 0; j < k; j++) {
            std::string chord;
            if (!r.line(&chord)) {
                whole = false;
                break;
            }
            e.chords.push_back(chord);
        }
        // An entry announcing 3 chords with 2 lines left is dropped whole, never kept short.
        if (!whole) break;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ChordProgressionEntry> read_progressions_file(const std::string& path, bool* found)
{
    // Binary mode hands CR and LF over unchanged; LineReader does the line-end handling.
    std::ifstream f(path, std::ios::binary);
    *found = f.good();
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return parse_progressions(s.str());
}

std::vector<std::vector<std::string>> progression_lines(const std::vector<ChordProgressionEntry>& p)
{
    std::vector<std::vector<std::string>> lines;
    for (const ChordProgressionEntry& e : p) {
        std::vector<std::string> l{e.name};
        l.insert(l.end(), e.chords.begin(), e.chords.end());
        lines.push_back(std::move(l));
    }
    return lines;
}
