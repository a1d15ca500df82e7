// The assistant's rhythm and volume dictations. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include "chords/ComposerParts.h"
#include "framework/CButton.h"
#include "framework/CScroll.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"

using namespace composer_parts;

// ---- Rhythm dictation ----

namespace {

const char* const kRhythmTitle = "Dict\xe9\x65 rythmique...";
const char* const kStopTitle = "STOP";
const char* const kVolumeTitle = "Dict\xe9\x65 de volume...";
// The quantisation popup's entries (1 quarters .. 4 32nds) to the finest rhythm value kept by
// the transcription (3 a quarter note .. 6 a 32nd).
constexpr short kQuantisationToValue = 2;
// The MIDI node of the recording input.
constexpr short kRecordingNode = 6;

}  // namespace

bool rhythm_dictation_offered(short destination, bool dictating)
{
    return dictating || destination == CComposer::kToScore;
}

void CComposer::queue_for_recording(const unsigned char* message, int32_t when)
{
    if (!application || !application->midi) return;
    // The port layer's queues take a message's four bytes, whatever its length.
    char bytes[4] = {(char)message[0], (char)message[1], (char)message[2], 0};
    application->midi->send(kRecordingNode, when, 3, bytes, 0);
}

void CComposer::rhythm_dictation()
{
    CButton* b = button(kRhythmButton);
    if (!recording_rythm) {
        if (b) b->set_title(kStopTitle);
        brouillon.offset = 0;
        brouillon.indicx = 0;
        if (CScroll* bar = scroll(kDraftScroll)) bar->set_value(0);
        mise_a_jour_brouillon();
        recording_rythm = 1;
        recording_seen = false;
        CCheck* metronome = check(kDictationMetronome);
        const short finest = (short)(composer_hooks.rhythm_quantisation() + kQuantisationToValue);
        composer_hooks.start_rhythm_dictation(metronome && metronome->get_value(), finest);
    } else {
        pad_release();
        composer_hooks.stop_rhythm_dictation();
        if (b) b->set_title(kRhythmTitle);
        recording_rythm = 0;
        // A destination changed while the take ran leaves the dictation on offer no more.
        offer_rhythm_dictation();
    }
    if (upbrou) upbrou->dirty();
}

void CComposer::volume_dictation()
{
    CButton* b = button(kVolumeButton);
    if (!recording_volume) {
        recording_volume = 1;
        if (b) b->set_title(kStopTitle);
    } else {
        recording_volume = 0;
        if (b) b->set_title(kVolumeTitle);
        optimiser_volume();
    }
    composer_hooks.refresh_view();
}

void CComposer::start_dictee_volume()
{
    temp_samples = VolumeSamples{};
}

void CComposer::add_dictee_volume(int32_t unit, short vol)
{
    temp_samples.unit.push_back(unit);
    temp_samples.vol.push_back(vol);
}

void CComposer::stop_dictee_volume()
{
    // A single tap keeps its sample until the next press empties the list.
    if (!composer_hooks.view_open() || temp_samples.unit.size() < 2) return;
    Document* d = doc;
    composer_hooks.change_tracks([&] { apply_volume_dictation(d, temp_samples); });
    temp_samples = VolumeSamples{};
    composer_hooks.refresh_view();
}

void CComposer::optimiser_volume()
{
    Document* d = doc;
    if (!d) return;
    composer_hooks.change_tracks([d] { optimise_volume(d); });
}

void CComposer::pad_tap()
{
    pad_release();
    const short offset = brouillon.offset;
    const short pitch = brouillon.pad_next();
    // The view scrolls by the pad's steps, or on as far as the cursor has gone past what shows.
    if (brouillon.offset != offset || brouillon.indicx > (short)draft_row.size()) mise_a_jour_brouillon();
    if (upbrou) upbrou->dirty();
    if (pitch <= 0) return;
    pad_note = pitch;
    scale_note_on(pitch, 1);
}

void CComposer::pad_release()
{
    if (!pad_note) return;
    scale_note_off(pad_note, 1);
    pad_note = 0;
}
