#pragma once
// Reading printed PDF files back with the PDF tools of poppler-utils.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pdf_test {

// The output of a command, its error output included.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The value of one line "Name:   value" of pdfinfo's report.
inline std::string info_field(const std::string& info, const std::string& name)
{
    size_t at = info.find(name + ":");
    if (at == std::string::npos) return "";
    size_t from = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

// Where the first word `word` of page `page` of `pdf` stands, from pdftotext's boxes: its left
// and right ends in points ({-1, -1} when the page has no such word).
struct WordBox {
    double left = -1, right = -1;
};
inline WordBox word_box(const std::string& pdf, int page, const std::string& word)
{
    const std::string p = std::to_string(page);
    const std::string boxes = run("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
    const size_t end = boxes.find(">" + word + "</word>");
    const size_t start = end == std::string::npos ? end : boxes.rfind("<word ", end);
    if (start == std::string::npos) return {};
    const std::string tag = boxes.substr(start, end - start);
    auto number = [&](const char* name) {
        const size_t at = tag.find(std::string(name) + "=\"");
        return at == std::string::npos ? -1.0 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
    };
    return {number("xMin"), number("xMax")};
}

}  // namespace pdf_test
