// The user's settings: the input's first byte chooses the file, the rest is read as it: the
// parameters ("Parameters.txt"), the key equivalents ("Keyboard.dat") or the note kept beside
// unsaved changes ("Recovery.txt"). What is read stays within the program's rules and is
// written back as a file that reads again alike.
#include "FuzzInput.h"

#include "app/Parametres.h"
#include "app/UnsavedChanges.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void parameters(const std::string& text)
{
    ParameterValues v = default_parameter_values();
    const short taken = parse_parameters_text(text, &v);
    if (taken < 0 || taken > kParameterCount) std::abort();
    validate_parameters(&v);
    const short low = v.v[parameter::PressureMin], high = v.v[parameter::PressureMax];
    if (low < 0 || low > high || high > std::max<short>(low, 100)) std::abort();
    ParameterValues again = default_parameter_values();
    if (parse_parameters_text(parameters_text(v), &again) != kParameterCount) std::abort();
    for (short i = 1; i <= kParameterCount; i++)
        if (again.v[i] != v.v[i]) std::abort();
}

void key_equivalents(const std::string& bytes)
{
    parse_keyboard_bytes(bytes);
    if (eqmod < 1 || eqmod > kKeyLayouts) std::abort();
    const std::string written = keyboard_bytes();
    parse_keyboard_bytes(written);
    if (keyboard_bytes() != written) std::abort();
}

void recovery_note(const std::string& text)
{
    RecoveryNote note;
    if (!read_recovery_note(text, &note)) return;
    RecoveryNote again;
    if (!read_recovery_note(recovery_note_text(note), &again)) std::abort();
    if (recovery_note_text(again) != recovery_note_text(note)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: parameters(rest); break;
    case 1: key_equivalents(rest); break;
    default: recovery_note(rest); break;
    }
    return 0;
}
