/*
 * Turns a source text into its resources. compile_source takes the blocks from read_blocks, lets
 * compile_block choose the checker or encoder for each, and keeps the results that pass, fit the
 * size limit and do not repeat a type and number. Body lines become Windows-1252 once, while the
 * blocks are read, so parse_record and the encoders handle one byte a character. A fault in one
 * block does not stop the others, and some faults are recorded without dropping the block, so a
 * caller has to look at the errors even when resources come back.
 */
#include "ResSource.h"

#include "ResEncoders.h"
#include "platform/Cp1252.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

namespace rescomp {

void Diagnostics::error(int line, const std::string& text)
{
    errors.push_back(source + ":" + std::to_string(line) + ": " + text);
}

namespace {

// Decodes one UTF-8 sequence starting at s[i]; returns its length, 0 when malformed.
size_t decode_utf8(const std::string& s, size_t i, unsigned& cp)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0 for one byte, 110 for two, 1110 for three,
    // 11110 for four. A continuation byte in first place gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (n == 0 || i + n > s.size()) return 0;
    // The shift leaves just the value bits of the first byte, 0x0F for three bytes. For E2 82 AC,
    // cp goes from 2 to 0x82 to 0x20AC, the euro sign.
    cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by length, the lowest code point that needs that many bytes. It rejects overlong
    // forms such as C0 80, which would decode to 0; surrogates and values above 0x10FFFF are
    // refused as well.
    static const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// The reverse of platform::cp1252_code_point, built on the first call and shared afterwards.
const std::map<unsigned, char>& cp1252_bytes()
{
    static const std::map<unsigned, char> table = [] {
        std::map<unsigned, char> t;
        for (unsigned b = 0; b < 256; ++b) {
            unsigned cp = platform::cp1252_code_point(static_cast<unsigned char>(b));
            // Bytes that map to 0xFFFD are left out, so that character finds no entry and is
            // refused in a source.
            if (cp != 0xFFFD) t[cp] = static_cast<char>(b);
        }
        return t;
    }();
    return table;
}

// One block as read. The arguments are still the UTF-8 of the source, while the body is already
// converted.
struct Block {
    std::string kind;
    std::vector<std::string> args;
    int line = 0;
    std::vector<BodyLine> body;
};

std::vector<std::string> split_words(const std::string& s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Blanks at the end of the line leave start equal to i, and no empty word is added.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The whole word must be a decimal number in the range of a short. "12x" fails because strtol
// stops at the x, and a number too long for strtol comes back as an extreme value that fails the
// range test.
bool parse_id(const std::string& word, short& id)
{
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < -32768 || v > 32767) return false;
    id = static_cast<short>(v);
    return true;
}

// Splits the source into blocks; body lines are converted to Windows-1252.
std::vector<Block> read_blocks(const std::string& text, Diagnostics& diag)
{
    std::vector<Block> blocks;
    // While this is true blocks has at least one element, which is what makes blocks.back() valid
    // below.
    bool inside = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // A last line without a line feed still counts; pos then moves past the end and the loop
        // stops.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // Must come before the test for a single '@'. One '@' is dropped and the line goes on as
        // body text, so "@@end" is stored as "@end".
        if (inside && line.rfind("@@", 0) == 0) {
            line.erase(0, 1);
        } else if (inside && !line.empty() && line[0] == '@') {
            inside = false;
            // Only "@end" alone on its line closes the block quietly. With any other '@' line
            // inside is already false, so after the error the same line is handled as one outside
            // a block.
            if (split_words(line) == std::vector<std::string>{"@end"}) continue;
            // Another block starts: report the missing @end and read on from there.
            diag.error(line_no,
                       "block started at line " + std::to_string(blocks.back().line) + " is not closed with @end");
        }
        if (!inside) {
            std::vector<std::string> words = split_words(line);
            if (words.empty() || words[0][0] == '#') continue;
            if (words[0].size() < 2 || words[0][0] != '@' || words[0] == "@end") {
                diag.error(line_no, "expected the start of a block (@strings, @dialog, ...)");
                continue;
            }
            Block b;
            b.kind = words[0].substr(1);
            b.args.assign(words.begin() + 1, words.end());
            b.line = line_no;
            // Added when it opens, so a block that is never closed is still compiled and its own
            // faults are reported too.
            blocks.push_back(b);
            inside = true;
            continue;
        }
        BodyLine body{std::string(), line_no};
        // On failure body.text holds the characters before the bad one. The line is kept all the
        // same, so the following lines keep their place in the body.
        if (!utf8_to_cp1252_strict(line, body.text))
            diag.error(line_no, "text that Windows-1252 cannot hold (or malformed UTF-8)");
        blocks.back().body.push_back(body);
    }
    if (inside)
        diag.error(line_no, "block started at line " + std::to_string(blocks.back().line) + " is not closed with @end");
    return blocks;
}

bool compile_block(const Block& b, Resource& res, Diagnostics& diag)
{
    static const std::map<std::string, short> types = {
        {"strings", type_strings},     {"dialog", type_dialog},   {"menu", type_menu},
        {"bindialog", type_bindialog}, {"picture", type_picture},
    };
    auto type = types.find(b.kind);
    if (type == types.end()) {
        diag.error(b.line, "unknown block @" + b.kind);
        return false;
    }
    res.type = type->second;
    bool picture = res.type == type_picture;
    // A picture takes a number and a name, with "256" as the one accepted third argument; the
    // other kinds take just the number.
    bool args_ok = picture ? b.args.size() == 2 || (b.args.size() == 3 && b.args[2] == "256") : b.args.size() == 1;
    // args_ok is tested first, so b.args[0] exists when it is read.
    if (!args_ok || !parse_id(b.args[0], res.id)) {
        diag.error(b.line, picture ? "expected @picture <number> <name> [256]" : "expected @" + b.kind + " <number>");
        return false;
    }
    bool ok = true;
    // The text kinds leave the switch and share encode_text below, while the binary kinds return
    // with the bytes their encoder made.
    switch (res.type) {
    case type_strings: break;
    case type_dialog: ok = check_text_dialog(b.body, b.line, diag); break;
    case type_menu: ok = check_menu(b.body, diag); break;
    case type_bindialog: return encode_bindialog(res.id, b.body, res.bytes, b.line, diag);
    default: return encode_picture(b.args[1], b.args.size() == 3 ? 256 : 16, b.body, res.bytes, b.line, diag);
    }
    res.bytes = encode_text(b.body);
    return ok;
}

}  // namespace

// The two strings must be different objects, since out is cleared before the input is read. On
// failure out holds the part converted so far.
bool utf8_to_cp1252_strict(const std::string& utf8, std::string& out)
{
    out.clear();
    const auto& table = cp1252_bytes();
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = 0;
        size_t n = decode_utf8(utf8, i, cp);
        auto byte = table.find(cp);
        // A length of 0 has to end the loop here, because i would not advance.
        if (n == 0 || byte == table.end()) return false;
        out += byte->second;
        i += n;
    }
    return true;
}

// Reads the line from left to right with the single index i. On failure out may be partly filled,
// so it is for use only when the result is true.
bool parse_record(const BodyLine& line, Record& out, Diagnostics& diag)
{
    const std::string& s = line.text;
    size_t i = 0;
    // Returns false so that a fault can be reported and the parse ended in one statement.
    auto fail = [&](const std::string& what) {
        diag.error(line.line, what + " in \"" + s + "\"");
        return false;
    };
    auto skip_blanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skip_blanks();
    size_t start = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    out.keyword = s.substr(start, i - start);
    out.params.clear();
    out.line = line.line;
    // The parenthesis must follow the keyword directly: "list (1)" is refused.
    if (out.keyword.empty() || i >= s.size() || s[i] != '(') return fail("expected keyword(");
    ++i;
    skip_blanks();
    // The empty list is handled apart because the loop below demands a parameter each time round.
    // That is also why a comma before the closing parenthesis is an error.
    if (i < s.size() && s[i] == ')') {
        ++i;
    } else {
        for (;;) {
            skip_blanks();
            Param p{false, 0, std::string()};
            if (i < s.size() && s[i] == '"') {
                p.is_text = true;
                // The first ++i steps over the opening quote. The loop ends on the closing quote,
                // which is passed after it.
                for (++i;; ++i) {
                    if (i >= s.size()) return fail("unterminated text");
                    if (s[i] == '"') break;
                    if (s[i] == '\\') {
                        if (++i >= s.size()) return fail("unterminated text");
                        // After a backslash, n gives a carriage return and any other character
                        // stands for itself, which covers the quote and the backslash.
                        p.text += s[i] == 'n' ? '\r' : s[i];
                    } else {
                        p.text += s[i];
                    }
                }
                ++i;
            } else {
                const char* begin = s.c_str() + i;
                char* end = nullptr;
                long long v = std::strtoll(begin, &end, 0);
                // strtoll leaves end at begin when it finds no number. For a number beyond long
                // long it returns an extreme value, which the next test refuses.
                if (end == begin) return fail("expected a number or a quoted text");
                if (v < INT32_MIN || v > INT32_MAX) return fail("number out of range");
                p.number = static_cast<int32_t>(v);
                i += static_cast<size_t>(end - begin);
            }
            out.params.push_back(p);
            skip_blanks();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == ')') {
                ++i;
                break;
            }
            return fail("expected ',' or ')'");
        }
    }
    skip_blanks();
    if (i != s.size()) return fail("unexpected text after ')'");
    return true;
}

std::vector<Resource> compile_source(const std::string& text, Diagnostics& diag)
{
    std::vector<Resource> resources;
    std::map<std::pair<short, short>, int> seen;  // (type, id) -> line of its block
    for (const Block& b : read_blocks(text, diag)) {
        Resource res{0, 0, std::string()};
        // A block that fails, here or on its size, is not entered in seen, so a later block may
        // use its type and number without a duplicate error.
        if (!compile_block(b, res, diag)) continue;
        if (res.bytes.size() > max_resource_size) {
            diag.error(b.line,
                       "resource of " + std::to_string(res.bytes.size()) + " bytes; the program reads at most " +
                           std::to_string(max_resource_size));
            continue;
        }
        auto key = std::make_pair(res.type, res.id);
        auto first = seen.find(key);
        // The first good block keeps the type and number; later ones are reported and dropped. The
        // same number under another type is no clash.
        if (first != seen.end()) {
            diag.error(b.line,
                       "@" + b.kind + " " + std::to_string(res.id) + " is already defined at line " +
                           std::to_string(first->second));
            continue;
        }
        seen[key] = b.line;
        resources.push_back(std::move(res));
    }
    return resources;
}

}  // namespace rescomp
