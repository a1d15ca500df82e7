// Accompaniment styles: the input is read as a style's definitions (".dat") beside the shipped
// patterns and chords of "Pop", then arranged over a chord and started on every variation.
#include "ProgramFolder.h"

#include "midi/CStyleFile.h"
#include "score/CChord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    static const std::string styles = [] {
        const std::string folder = fuzz::program_folder() + "/MISC/Styles";
        if (!fuzz::copy_shipped("misc/Styles/Pop.mid", folder + "/F.mid") ||
            !fuzz::copy_shipped("misc/Styles/Pop.cho", folder + "/F.cho"))
            std::abort();  // BRINDLECOT_DATA names no built data folder
        return folder;
    }();
    FILE* f = std::fopen((styles + "/F.dat").c_str(), "wb");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    CStyleFile style;
    if (!style.load_from_folder(styles.c_str(), "F")) return 0;
    if (style.total_variations() > STYLE_MAX_VARIATIONS) std::abort();
    CChord chord;
    for (short pitch : {62, 65, 69}) chord.chord.add(pitch);
    style.arranger(&chord);
    CArrayInt variations;
    for (short v = 0; v <= style.total_variations() + 1; v++) variations.add(v);
    style.start(&variations);
    return 0;
}
