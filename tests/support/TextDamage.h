#pragma once
// Random damage to a text file for the readers' bounded fuzz tests: each call applies one to
// four of these to a copy: a byte replaced, a token of the reader's syntax inserted, the text
// cut short, a few bytes removed, a long run of one byte inserted and, when allowed, a line
// repeated many times (a list growing past its room). The same generator state gives the same
// damage, so a failure comes back with its seed.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

struct TextDamage {
    std::vector<std::string> tokens;  // the reader's own syntax and numbers at its limits
    size_t longest_erase = 30;
    size_t longest_run = 3000;
    size_t most_repeats = 0;  // 0: no line is repeated
};

inline std::string damage_text(std::string s, std::mt19937& rng, const TextDamage& how)
{
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    for (int k = 1 + (int)pick(4); k > 0; k--) {
        switch (pick(how.most_repeats ? 6 : 5)) {
        case 0:
            if (!s.empty()) s[pick(s.size())] = (char)pick(256);
            break;
        case 1: s.insert(pick(s.size() + 1), how.tokens[pick(how.tokens.size())]); break;
        case 2: s.resize(pick(s.size() + 1)); break;
        case 3:
            if (!s.empty()) s.erase(pick(s.size()), 1 + pick(how.longest_erase));
            break;
        case 4: s.insert(pick(s.size() + 1), std::string(pick(how.longest_run), (char)pick(256))); break;
        default: {
            const size_t at = s.find('\n', pick(s.size() + 1));
            const size_t end = at == std::string::npos ? std::string::npos : s.find('\n', at + 1);
            if (end != std::string::npos) {
                const std::string line = s.substr(at, end - at);
                for (size_t r = pick(how.most_repeats); r > 0; r--) s.insert(at, line);
            }
        }
        }
    }
    return s;
}
