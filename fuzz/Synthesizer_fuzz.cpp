// Synthesizer definitions ("MISC/SYN/*.SYN"): the input is read as a definition; every entry
// counted is there and every message within its length.
#include "ProgramFolder.h"

#include "score/Synthe.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string program = fuzz::program_folder();
    const std::string path = program + "/MISC/SYN/FUZZ.SYN";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    Synthe* s = open_synthe("FUZZ");
    if (!s) return 0;
    if (std::strlen(s->nom_court) > 8 || s->tot_instr < 0 || s->tot_percu < 0 || s->tot_banque < 0 || s->tot_msg < 0)
        std::abort();
    volatile int sum = 0;
    for (short i = 1; i <= s->tot_instr; i++) sum = sum + s->instr[i].num;
    for (short i = 1; i <= s->tot_msg; i++)
        if (s->msg[i].tot > 24) std::abort();
    detruire_synthe(s);
    return 0;
}
