// Vector drawings: the input's first byte chooses the form, the rest is read as it: the text
// form of the definition files (the current one, or the older one of colour numbers and pixel
// widths), or the flat form of supervisor screens, its length known or not. A drawing read in
// text form is written, and the written text read again writes alike; any drawing read is
// copied and moved without fault.
#include "FuzzInput.h"

#include "framework/Vector.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text_of(Vect_dessin* d)
{
    return fuzz::written_text([&](FILE* f) { write_texte_vect_dessin(f, d); });
}

Vect_dessin* read_text(std::string bytes)
{
    FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
    if (!f) return nullptr;
    Vect_dessin* d = read_texte_vect_dessin(f);
    std::fclose(f);
    return d;
}

// Copied and moved: every element and point of the drawing is reached.
void use(Vect_dessin* d)
{
    Vect_dessin* copy = dupliquer_vect_dessin(d);
    offset_dessin(copy, 1, -1);
    delete_vect_dessin(copy);
}

// The drawing written in text form is read back, and written again alike.
void round_trip(Vect_dessin* d)
{
    const std::string first = text_of(d);
    Vect_dessin* again = read_text(first);
    if (!again) std::abort();  // the program's own text refused
    const std::string second = text_of(again);
    delete_vect_dessin(again);
    if (second != first) std::abort();  // and not read back alike
}

void text_form(const std::string& bytes, bool older)
{
    maj_version_vecteur = older ? 1 : 0;
    Vect_dessin* d = read_text(bytes);
    maj_version_vecteur = 0;
    if (!d) return;
    use(d);
    round_trip(d);
    delete_vect_dessin(d);
}

void flat_form(const std::string& bytes, bool length_known)
{
    if (bytes.empty() || bytes.size() > 32767) return;
    std::vector<char> copy(bytes.begin(), bytes.end());
    short size = length_known ? static_cast<short>(bytes.size()) : 0;
    // Without a known length the data is trusted: only a whole drawing can be given then, so
    // the run reads it first with its length and gives it whole.
    if (!length_known) {
        short whole = static_cast<short>(bytes.size());
        Vect_dessin* probe = unflat_ptr_to_vect_dessin(copy.data(), &whole);
        if (!probe) return;
        delete_vect_dessin(probe);
    }
    Vect_dessin* d = unflat_ptr_to_vect_dessin(copy.data(), &size);
    if (!d) return;
    if (size < 0 || static_cast<size_t>(size) > bytes.size()) std::abort();  // read past the data
    use(d);
    round_trip(d);
    delete_vect_dessin(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: text_form(rest, false); break;
    case 1: text_form(rest, true); break;
    case 2: flat_form(rest, true); break;
    default: flat_form(rest, false); break;
    }
    return 0;
}
