#pragma once
// The flags a measure carries besides its items.

// The bits of a measure's `flags` (CMeasure), as the tools and the layout read and write them.
namespace measure_flag {
enum : short {
    ExplicitVoice = 0x01,  // a note or rest was entered in a chosen voice
    MidiCurrent = 0x02,  // the MIDI rendering follows the notation (edits clear it)
    PlayAlong = 0x04,  // a measure of a MIDI file loaded for play-along
    LibraryMarkers = 0x08,  // drawn as its style-library markers
    Flag20 = 0x20,
    TiesChecked = 0x40,
    AddedByUser = 0x80,  // added with the add-measures command: printed even while it holds nothing
    Refused = PlayAlong | LibraryMarkers,  // the tools leave such a measure alone
};
}  // namespace measure_flag
