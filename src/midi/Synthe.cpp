/*
 * Builds the bytes that select an instrument's bank, then sends them or leaves them in the
 * caller's buffer. An instrument with a bank number of its own gets two controller messages made
 * from it; otherwise the definition's byte template is filled in for the channel. The byte count
 * comes back even when there is no MIDI output.
 */
#include "midi/Synthe.h"

#include "framework/CApplication.h"
#include "midi/CMidi.h"

#include <cstring>

short envoyer_message_banque(Synthe* syn, short index, short port, short canal, char* buffer)
{
    // A bank the definition does not hold (a definition without banks asks for bank 1) sends
    // nothing.
    if (!syn || index < 1 || index > syn->tot_banque) return 0;
    const unsigned char* t = syn->banque[index].msg;
    unsigned char out[24];
    short n = 0;
    for (int i = 0; i < 24 && t[i] != 0xFF; i++) {
        // A marker changes the byte written before it and adds none: 0xB0 0xFE on channel 3 gives
        // 0xB2.
        if (t[i] == 0xFE) {
            if (n) out[n - 1] = static_cast<unsigned char>(out[n - 1] + canal - 1);
        } else if (t[i] == 0xFD) {
            if (n) out[n - 1] = static_cast<unsigned char>(out[n - 1] + (canal - 1) * 16);
        } else {
            out[n++] = t[i];
        }
    }
    if (n == 0) return 0;
    if (buffer) {
        std::memcpy(buffer, out, static_cast<size_t>(n));
        return n;
    }
    CMidi* midi = application->midi;
    if (!midi) return n;
    char* bytes = reinterpret_cast<char*>(out);
    if (t[0] == 0xF0) {
        midi->midi_exclusif_out(n, bytes, port, midi->time_unit);
        return n;
    }
    // Other messages go out three bytes at a time; a shorter last group is sent with its real
    // length.
    for (short i = 0; i < n; i += 3) {
        char group[3] = {bytes[i], i + 1 < n ? bytes[i + 1] : static_cast<char>(0),
                         i + 2 < n ? bytes[i + 2] : static_cast<char>(0)};
        midi->midi_out(static_cast<short>(n - i < 3 ? n - i : 3), group, port);
    }
    return n;
}

short envoyer_banque_instrument(Synthe* syn, const Ins& ins, short index, short port, char* buffer)
{
    if (ins.bank_select < 0) return envoyer_message_banque(syn, index, port, ins.canal, buffer);
    const char status = (char)(0xB0 + ((ins.canal - 1) & 0x0F));
    // The number is split into 7-bit halves: 300 gives 2 for controller 0 and 44 for controller
    // 32.
    char bytes[6] = {status, 0, (char)((ins.bank_select >> 7) & 0x7F), status, 32, (char)(ins.bank_select & 0x7F)};
    if (buffer) {
        std::memcpy(buffer, bytes, sizeof bytes);
        return (short)sizeof bytes;
    }
    CMidi* midi = application ? application->midi : nullptr;
    if (!midi) return (short)sizeof bytes;
    midi->midi_out(3, bytes, port);
    midi->midi_out(3, bytes + 3, port);
    return (short)sizeof bytes;
}
