// "Options.txt": the favourite instruments, the play options and the floating panels' places,
// read and written.
#include "app/OptionFiles.h"

#include "framework/UserFiles.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Slot 0 is not used: the option table, the writer and the start-up loop all count the favourites
// from 1 to 16.
short patch_favoris[17] = {};
short pressure_effect = 1, metro_velo = 100, transpo = 0;
short panvol_x = 200, panvol_y = 200, paneffect_x = 300, paneffect_y = 150, paninstru_x = 400, paninstru_y = 100;
short panvol_open = 0, paneffect_open = 0, paninstru_open = 0;

namespace {

// The values of "Options.txt" after its version, in the file's order.
short* const kOptionValues[] = {
    &patch_favoris[1],  &patch_favoris[2],  &patch_favoris[3],  &patch_favoris[4],  &patch_favoris[5],
    &patch_favoris[6],  &patch_favoris[7],  &patch_favoris[8],  &patch_favoris[9],  &patch_favoris[10],
    &patch_favoris[11], &patch_favoris[12], &patch_favoris[13], &patch_favoris[14], &patch_favoris[15],
    &patch_favoris[16], &pressure_effect,   &metro_velo,        &transpo,           &panvol_x,
    &panvol_y,          &paneffect_x,       &paneffect_y,       &paninstru_x,       &paninstru_y,
    &panvol_open,       &paneffect_open,    &paninstru_open,
};

}  // namespace

bool parse_options_text(const std::string& text)
{
    std::istringstream in(text);
    // Reads one word and stores it only when the whole of it is a number that fits in a short:
    // "12a" stops before the end of the word and 40000 is above SHRT_MAX, so both are refused and
    // the target keeps its value.
    auto next = [&in](short* out) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(word.c_str(), &end, 10);
        if (*end || errno == ERANGE || v < SHRT_MIN || v > SHRT_MAX) return false;
        *out = (short)v;
        return true;
    };
    // The version is read to step past it; any 16-bit number is accepted.
    short version = 0;
    if (!next(&version)) return false;
    // Values are stored as they are read, so a damaged tenth value leaves the first nine replaced
    // and the others as they were.
    for (short* value : kOptionValues)
        if (!next(value)) return false;
    return true;
}

std::string options_text()
{
    std::ostringstream out;
    out << "1\n";
    // The order written here and below must stay that of kOptionValues, since the reader goes by
    // position alone; line breaks count as any other blank.
    for (short i = 1; i <= 16; i++) out << patch_favoris[i] << ' ';
    out << '\n' << pressure_effect << ' ' << metro_velo << ' ' << transpo << '\n';
    out << panvol_x << ' ' << panvol_y << ' ' << paneffect_x << ' ' << paneffect_y << ' ' << paninstru_x << ' '
        << paninstru_y << '\n';
    out << panvol_open << ' ' << paneffect_open << ' ' << paninstru_open << '\n';
    return out.str();
}

void read_options()
{
    // A first start takes the options the program comes with (its favourites: sixteen
    // instruments of every family), copied into the user's folder.
    FILE* f = platform::open_file(user_copy_to_read("Options.txt"), "rb");
    if (!f) return;
    std::string text;
    char buffer[512];
    // The size test stops a very large file from being loaded whole: once 65536 bytes are held, no
    // more are added.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536;) text.append(buffer, n);
    std::fclose(f);
    // The result is not needed: after a missing or damaged value, the options not reached keep
    // what they held.
    parse_options_text(text);
}

bool write_options_file()
{
    const std::string text = options_text();
    return platform::write_text_whole(user_file("Options.txt"), text);
}

void write_options()
{
    write_options_file();
}

void read_settings()
{
    // Set before the file is read, so that a favourite the file does not give is 1 and not 0.
    for (short i = 1; i <= 16; i++) patch_favoris[i] = 1;
    read_options();
}
