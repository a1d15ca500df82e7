#pragma once
// The composition assistant's window: a dialog at the top of the main window holding the style
// panel with its preview, the chord grid, the scale staff with its pad, the on-screen piano and
// the chord audition. Built in free mode (dialog 13 of "Brindlecot.res") or canvas mode
// (dialog 30), hidden until the assistant's menu command shows it.
//
// Threads: everything here runs on the GUI thread except `jeu` (the timer thread: the style
// preview's step, behind the preview's own lock) and `bc_melody_filter` (the MIDI input thread:
// it only queues the notes it takes, in `melody`). The GUI takes what those threads hand over in
// `periodic`, called by the application's periodic task, and draws only there and in the
// handlers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chords/ChordAudition.h"
#include "chords/Progressions.h"
#include "chords/HarmonyGrid.h"
#include "chords/MelodyStaff.h"
#include "chords/Mixers.h"
#include "chords/ScaleStaff.h"
#include "chords/StylePreview.h"
#include "chords/ThemeBank.h"
#include "chords/VolumeDictation.h"
#include "framework/Arrays.h"
#include "framework/CDialog.h"
#include "layout/DrawingServices.h"
#include "score/CChord.h"
#include "score/ToolNumbers.h"

class CButton;
class CKeyboardPanel;
class CMeasure;
class CNote;
class CPopup;
class CScroll;
class CStyleFile;
class CUserPanel;

// What the assistant asks of the program above it; the shell fills it.
struct ComposerHooks {
    // A play-along view (for now the score's view) is open.
    bool (*view_open)();
    // Gives the keyboard focus back to that view.
    void (*focus_view)();
    // The tool palettes' current tool.
    short (*current_tool)();
    // The volume panel's accompaniment (slider 5) and soloist (slider 4) volumes, in percent.
    short (*accomp_volume)();
    short (*solo_volume)();
    // Shows a tempo that a style variation brings (the effects panel's slider and the clock).
    void (*show_tempo)(short tempo);
    // The mode of the computer keyboard's note equivalents (a new chord grid chosen).
    void (*set_key_mode)(short mode);
    // Runs the assistant's close command (its close box).
    void (*close_assistant)();
    // Rebuilds the composition's accompaniment of measures first..last from its chords and
    // styles, after a change of the annotations of measures first..`changed`; 0 when refused
    // (the user was told).
    short (*arrange)(short first, short last, short changed);
    // Asks for the play-along view's drawing panel to be drawn again.
    void (*redraw_view)();
    // Writes a chord, and a style with its variations (numbers in the style), into a measure
    // of the composition and re-arranges from there.
    short (*drop_chord)(short measure, const char* name);
    short (*drop_style)(short measure, CStyleFile* style, const std::vector<short>& variations);
    // Carries `data` of kind `kind` with the pointer until the left button comes up, and hands
    // it to the panel under the pointer there; that panel's answer (0: nothing taken).
    short (*drag_out)(void* data, short kind);
    // Hands a key (a key event of that code) to the step cursor of the play-along view's score,
    // whatever tool is in force.
    void (*view_key)(short key);
    // The canvas assistant's twins of the floating panels: the soloist's instrument (popups 53,
    // its category, and 54, the instrument) filled for the current patch, and a choice made
    // there (`category` 1 when the category changed); the tempo (slider 55) given to the clock,
    // the document and the effects panel; the accompaniment's and the soloist's volumes
    // (sliders 57 and 60, in percent) given to the volume panel and the play.
    void (*fill_instruments)();
    void (*change_instrument)(short category);
    void (*set_tempo)(short tempo);
    short (*document_tempo)();
    void (*set_accomp_volume)(short percent);
    void (*set_solo_volume)(short percent);
    // Rhythm dictation: the recording of the score started from its cursor's measure (with the
    // metronome on request, transcribed to the finest value `min_quantification`), stopped and
    // taken into the score, and whether the recording still runs.
    void (*start_rhythm_dictation)(bool metronome, short min_quantification);
    void (*stop_rhythm_dictation)();
    bool (*recording_runs)();
    // The finest value of rhythm dictation as its popup lists them (1 quarters .. 4 32nds),
    // kept among the program's parameters, and a new choice kept there (and saved).
    short (*rhythm_quantisation)();
    void (*set_rhythm_quantisation)(short entry);
    // Runs `change` on the document's tracks while the play-along player keeps off them, then
    // gives the player the tracks changed.
    void (*change_tracks)(const std::function<void()>& change);
    // The play-along view drawn afresh, its touch indicator forgotten.
    void (*refresh_view)();
    // The number of measures the play-along view loops the accompaniment over (the loop
    // popup's choice).
    void (*set_loop)(short measures);
    // A mixer's slider set controller `controller` of staff `staff` to `value` over measures
    // first..last: the band that plays one of them hears it at once.
    void (*mixer_moved)(short staff, short controller, short value, short first, short last);
};
extern ComposerHooks composer_hooks;
ComposerHooks default_composer_hooks();

// The kind of drag that carries a style cell of the assistant onto the score.
constexpr short kStyleDragKind = 2;

// The dialog numbers of the two modes.
constexpr short kComposerFreeDialog = 13;
constexpr short kComposerCanvasDialog = 30;
// The touch-play tool, under which the audition and the preview stay silent.
constexpr short kTouchPlayTool = tool::TouchPlay;
// The default styles of the two modes, and the grid loaded first.
extern const char* const kFreeDefaultStyle;
extern const char* const kCanvasDefaultStyle;
extern const char* const kFirstHarmony;
// The entries of the grid popup, in order.
extern const char* const kHarmonyNames[10];

// The style names of the folder's ".mid" files that the style popup lists in a mode: the two
// canvas styles without a number never, and only names with "Canevas" in canvas mode.
std::vector<std::string> listed_style_names(const std::vector<std::string>& files, bool canvas);
// The velocity that the pointer's height gives over a staff whose top line is at `top`: 127 at
// the top line and above, falling in a straight line to 64 at 24 pixels below it, 64 lower down.
short pointer_height_velocity(short top, short y);
// Whether the rhythm dictation's button can be pressed: it starts a dictation only with the
// score as the destination (1 nowhere, 2 the draft, 3 the score), and the STOP of a dictation
// that runs stays whatever the destination, so that the take can always be ended.
bool rhythm_dictation_offered(short destination, bool dictating);

class CComposer : public CDialog, public ComposerMarks {
public:
    // Item numbers of the dialog.
    enum Item : short {
        kStylePanel = 1,
        kChordPanel = 2,
        kStylePopup = 3,
        kHarmonyPopup = 4,
        kStyleScroll = 5,
        kChordScroll = 6,
        kPreviewCheck = 7,
        kPaletteButton = 9,
        kProposalButton = 10,
        kWriteButton = 27,
        kScalePanel = 18,
        kDraftClearButton = 14,
        kDraftPanel = 16,
        kRestButton = 28,
        kMixerButton = 32,
        kPercussionButton = 42,
        kLoopPopup = 43,
        kPadPanel = 31,
        kFilterPopup = 37,
        kDestinationPopup = 38,
        kDraftScroll = 39,
        kAuditionCheck = 41,
        kTempoFixedCheck = 46,
        kThemesButton = 47,
        kThemeCanvasPanel = 49,
        kThemeCanvasScroll = 50,
        kThemeCanvasPlay = 51,
        kTransposeButton = 40,
        kRhythmButton = 15,
        kQuantisationPopup = 34,
        kDictationMetronome = 35,
        kVolumeButton = 29,
        kCategoryPopup = 53,
        kInstrumentPopup = 54,
        kTempoSlider = 55,
        kAccompVolumeSlider = 57,
        kSoloVolumeSlider = 60,
        kKeyboardItem = 100,
        kLogoItem = 500,
    };
    // The tools the canvas mode leaves out: shown but disabled (the chord grid is hidden).
    static constexpr Item kCanvasLeavesOut[] = {kTransposeButton, kVolumeButton,     kPaletteButton,  kProposalButton,
                                                kWriteButton,     kPercussionButton, kLoopPopup,      kFilterPopup,
                                                kAuditionCheck,   kPreviewCheck,     kTempoFixedCheck};

    explicit CComposer(short dialog);
    ~CComposer() override;
    CComposer(const CComposer&) = delete;
    CComposer& operator=(const CComposer&) = delete;

    // Style panel and preview.
    CStyleFile* FindStyle(const char* name);
    short activer_variations(CString* text);
    // The variations named by a measure's style text, in the current style.
    std::vector<short> variations_of(CString* text) const;
    void draw_style();
    short dispatch_style(Event* e);
    // The style cell at (x, y) of the style panel: 0 for "Rien", a variation's number, -1 none.
    short style_cell_at(short x, short y) const;
    // The preview's step (timer thread).
    void jeu();
    // Chord grid.
    short load_harmony(const char* name);
    void draw_chords();
    short dispatch_chords(Event* e);
    short activer_accord(const char* name);
    // Scale staff, pad and keyboard.
    short construire_gamme(short index);
    void draw_scale();
    short dispatch_scale(Event* e);
    void scale_note_on(short mid, short brou);
    void scale_note_off(short mid, short brou);
    short melody_filter(char* buf, short tot);
    void modification_pedale();
    // Chord audition.
    void EcouterAccord(const char* name, short prog);
    void CycleJeuAccord();
    // The current measure of the score (along the first staff of the master system; 0 none):
    // its frame in the view, and the chord and style its blocks hold made current.
    void set_cur_mes(short m);
    short current_measure() const { return cur_mes; }
    // Measures were added to or erased from the score: the current measure, and the measure that
    // "Écrire dans la mesure" writes into, follow the measure framed to the column it now stands
    // in, the grid and the style staying; when it was erased, the measure now at its number is
    // taken as the measure the assistant opens on.
    void follow_columns();
    // The style a measure's style text names, when loaded, becomes the style shown.
    void show_style_of(CString* text);
    // Marks every cell of the grid by how well its chord fits the current measure's melody.
    void proposer_accords();
    // The progressions dialog: a progression auditioned, and written into the score with OK.
    void proposer_progression();
    // Writes progression `p` (from 1) from the current measure on (measure 1 when none) and
    // re-arranges the accompaniment; with no progression file the user is told and nothing
    // changes. 1 when written.
    short appliquer_progression(short p);
    const std::vector<ChordProgressionEntry>& progressions() const { return prog; }

    // The draft zone and the notes sent into the score.
    void effacer_brouillon();
    void inserer_note_brouillon(short mid, short rythme);
    void mise_a_jour_brouillon();
    void draw_brou();
    short dispatch_brou(Event* e);
    // The loudness of the pointer's height over a staff whose top line is at `top`: sets
    // `scalevolsol` and sends it as the volume controller on channel 1; with `record`, also
    // into the rhythm dictation's recording while it runs.
    void follow_pointer_height(short top, short y, bool record);
    void inserer_note_partition(short mid);
    // The assistant's keys (Backspace and the arrows for the draft or the score's cursor); 1
    // when the key was used.
    short raccourcis(short value);
    // Rhythm dictation: started and stopped by its button (the score the destination); while it
    // runs each tap on the pad plays the draft's next element into the recording.
    void rhythm_dictation();
    bool dictating() const { return recording_rythm != 0; }
    void pad_tap();
    void pad_release();
    // Volume dictation, switched on and off by its button: while it is on, each press, drag
    // and release on the play-along view gives a sample a touch (the score's time there and
    // the touch's height as a volume), and the release applies them to the melody track
    // (chords/VolumeDictation.h); switching it off removes the repeated volume events.
    void volume_dictation();
    bool dictating_volume() const { return recording_volume != 0; }
    void start_dictee_volume();
    void add_dictee_volume(int32_t unit, short vol);
    void stop_dictee_volume();
    void optimiser_volume();
    const VolumeSamples& volume_samples() const { return temp_samples; }
    // The note waiting for the score's step cursor, handed over (null when none waits).
    CNote* take_note_a_inserer();
    const DraftZone& draft() const { return brouillon; }

    // Transposes every note of the draft by `semitones` (rests stay) and rebuilds its staff.
    void transposer_brouillon(short semitones);
    // The draft moved by degrees of the scale of the chord-grid cell in force.
    void transposer_brouillon_par_degres(short steps);

    // The theme staff: a window of its own in free mode (dialog 24), items of the assistant in
    // canvas mode; the theme taken from the bank (dialog 23), shown coloured by the chord in
    // force, played at its written durations or swept with the mouse.
    void ShowThemes();
    // Closes the theme window (its playback stopped first) and forgets the theme.
    void FermerTheme();
    void ProposerThemeMIDI();
    // The "Proposer un thème..." pop-up menu of a staff (`staff`, the draft's or the theme's)
    // and its command; true when the event was one of them.
    bool theme_menu_event(Event* e, CUserPanel* staff);
    // Replaces the theme by the one of the bank's file `name` (without ".mid"); false when
    // it cannot be read (the theme is then empty).
    bool choose_theme(const std::string& name);
    void mise_a_jour_theme();
    void draw_theme();
    short dispatch_theme(Event* e);
    // The theme window's events (and, in canvas mode, the assistant's theme items renumbered:
    // 2 the play button, 4 the scroll bar).
    short theme_event(Event* e);
    const Theme& theme() const { return tab_theme; }
    const ThemePlayback& theme_playback() const { return jeu_theme; }
    CMeasure* theme_measure() const { return meastheme; }
    short theme_offset() const { return offset_theme; }
    CDialog* ThemeDial = nullptr;  // owned; null when closed and in canvas mode
    CUserPanel* uptheme = nullptr;
    CButton* buttheme = nullptr;
    CScroll* scrolltheme = nullptr;
    // The bank's filter (1 "AC" .. 4 "AF"), kept from one opening of the bank to the next.
    static short last_choice_banque;

    // The accompaniment mixer (dialog 14) and the percussion mixer (dialog 20).
    void data_to_window();
    void change_pot(short k);
    void draw_accomp_up();
    short dispatch_accomp_up(Event* e);
    short accomp_event(Event* e);
    short percu_event(Event* e);
    // Hides a mixer closed by the user.
    void close_mixer(CDialog* mixer);
    CDialog* accomp = nullptr;  // owned
    CDialog* percu = nullptr;  // owned
    RulerSelection ruler;
    short first_vis_accomp = 1;
    short accomp_mouse_down = 0;
    CMeasure* draft_measure() const { return measbrou; }
    // Where played notes go: 1 nowhere, 2 the draft, 3 the score.
    short destination() const;
    enum Destination : short { kPlayOnly = 1, kToDraft = 2, kToScore = 3 };
    // Puts the destination popup on `d` with what a choice there brings: the score's step
    // cursor on only for the score, and the rhythm dictation offered only then (its STOP stays
    // while one runs).
    void set_destination(short d);

    // The GUI thread's turn of the periodic task: the audition's step, the chord and tempo a
    // preview switch handed over, the MIDI-keyboard notes received, the redraws asked for.
    void periodic();
    // Shows the window at the top of the frame (or hides it, with its mixers).
    void show_assistant(bool on);
    // The window's handling of one event.
    short handle(Event* e);
    // The palettes' tool that the program's previous periodic turn saw while the window was
    // open: the program's watch over the touch-play tool, which a new window starts as if that
    // tool had just been left.
    short last_tool = kTouchPlayTool;

    // The state, for the program and its tests.
    const HarmonyGrid& grid() const { return harmony; }
    const std::vector<CStyleFile*>& styles() const { return TabStyles; }
    CStyleFile* current_style() const { return style; }
    StylePreview& preview() { return style_preview; }
    ChordAudition& audition() { return chord_audition; }
    CKeyboardPanel* piano() const { return keyboard; }
    CMeasure* scale_measure() const { return measscale; }
    const std::array<short, 12>& scale_classes_now() const { return classes; }
    short current_chord() const { return cur_chord; }
    short chosen_chord() const { return next_chord; }
    short sounding_note() const { return notepitch; }
    short scale_velocity() const { return scalevolsol; }
    const std::string& missing_style() const { return missing_style_name; }
    bool canvas_mode() const { return canvas; }
    // The score took a style's tempo: the canvas tempo slider shows it, and in canvas mode the
    // tempo stays the score's from then on ("Tempo fixe" ticked), the preview leaving it alone.
    void take_score_tempo(short tempo);

    CUserPanel* upstyle = nullptr;
    CUserPanel* upchords = nullptr;
    CPopup* popstyle = nullptr;
    CPopup* popharmo = nullptr;
    CScroll* scrollstyle = nullptr;
    CScroll* scrollchords = nullptr;
    CUserPanel* upscale = nullptr;
    CUserPanel* uppad = nullptr;
    CKeyboardPanel* keyboard = nullptr;
    CUserPanel* upbrou = nullptr;
    CChord chord;
    short wche = 58, hche = 13, wste = 106, hste = 15;

private:
    void load_styles();
    void choose_style(CStyleFile* s);
    void set_style_scroll();
    void set_chord_scroll(bool follow_current);
    void take_chord(short cell);
    void after_control(Event* e);
    // The controls' events (handle): each control's action answers the event itself, or leaves
    // it (nullopt) to the end every control has, where the view takes the keys back and the
    // dialog handles the event.
    using ControlAction = std::optional<short> (CComposer::*)(Event* e);
    static ControlAction control_action(short item);
    short control_event(Event* e);
    // An action that only runs `step` and leaves the event to that end.
    template <void (CComposer::*step)()> std::optional<short> only(Event*)
    {
        (this->*step)();
        return std::nullopt;
    }
    std::optional<short> style_chosen(Event* e);
    std::optional<short> harmony_chosen(Event* e);
    std::optional<short> style_scrolled(Event* e);
    std::optional<short> chords_scrolled(Event* e);
    std::optional<short> preview_switched(Event* e);
    std::optional<short> filter_chosen(Event* e);
    std::optional<short> audition_switched(Event* e);
    std::optional<short> mixer_asked(Event* e);
    std::optional<short> rest_asked(Event* e);
    std::optional<short> destination_chosen(Event* e);
    // What the destination in the popup brings (see `set_destination`).
    void destination_taken();
    // The rhythm dictation's button enabled or greyed by `rhythm_dictation_offered`.
    void offer_rhythm_dictation();
    std::optional<short> draft_scrolled(Event* e);
    std::optional<short> write_asked(Event* e);
    std::optional<short> tempo_fixed_switched(Event* e);
    std::optional<short> themes_asked(Event* e);
    std::optional<short> canvas_theme_item(Event* e);
    std::optional<short> instrument_list_chosen(Event* e);
    std::optional<short> tempo_slid(Event* e);
    std::optional<short> accomp_volume_slid(Event* e);
    std::optional<short> solo_volume_slid(Event* e);
    std::optional<short> palette_asked(Event* e);
    std::optional<short> loop_chosen(Event* e);
    std::optional<short> quantisation_chosen(Event* e);
    std::optional<short> transpose_asked(Event* e);
    short slider_value(short item);
    void apply_tempo(short tempo);
    short volume_percent() const;
    short style_scroll_value() const;
    short chord_scroll_value() const;
    bool minor_grid() const;
    bool touch_tool() const;
    void note_on_scale_staff(short mid, bool on);
    int32_t now() const;

    bool canvas;
    std::vector<CStyleFile*> TabStyles;  // owned
    CStyleFile* style = nullptr;  // one of TabStyles
    std::string missing_style_name;
    StylePreview style_preview;
    HarmonyGrid harmony;
    short cur_chord = 0, next_chord = 0;
    ChordAudition chord_audition;
    MelodyInbox melody;
    MelodyKeys midi_keys;
    CMeasure* measscale = nullptr;
    std::array<short, 12> classes{};
    std::vector<std::pair<short, std::string>> scale_labels;  // x of the note, label
    short mdown = 0, notepitch = 0, scalevolsol = 100;
    short cur_mes = 0, last_cur_mes = 0;
    // The current measure when the grid has no cell for its chord and no cell was clicked since
    // (0 otherwise): "Écrire dans la mesure" then leaves its chord as it is.
    short chord_off_grid = 0;
    // The cell chosen for the framed measure: the one clicked, or the one its own chord made
    // current. The grid also follows the chords of the measures a touch plays on, which the user
    // did not choose for the framed measure: "Écrire dans la mesure" writes this cell instead.
    short framed_chord = 0;
    std::array<short, 12> melody_classes_now() const;
    short cell_key() const;
    DraftZone brouillon;
    CMeasure* measbrou = nullptr;
    std::vector<RowPlace> draft_row;  // the places of the draft's shown elements
    CNote* note_a_inserer = nullptr;  // owned until the step cursor takes it
    std::vector<ChordProgressionEntry> prog;
    bool progressions_found = false;
    // The theme.
    void theme_play_button();
    void theme_step();
    void theme_stop();
    void theme_mark(short element, bool on);
    void theme_clear_marks();
    short theme_slots() const;
    Theme tab_theme;
    ThemePlayback jeu_theme;
    CMeasure* meastheme = nullptr;  // owned
    std::vector<RowPlace> theme_row;  // the places of the theme's shown elements
    CDialog* closed_theme_dial = nullptr;  // closed by its close box, deleted at the next turn
    short offset_theme = 0, index_play_theme = 0;
    // Rhythm dictation.
    void queue_for_recording(const unsigned char* message, int32_t when);
    short recording_rythm = 0;
    bool recording_seen = false;  // the recording has been seen running
    short pad_note = 0;  // the draft's note the pad sounds
    // Volume dictation.
    short recording_volume = 0;
    VolumeSamples temp_samples;
};

// The one assistant window, null before it is built.
extern CComposer* composer;
// The MIDI input filter that the assistant installs while it exists (input thread).
short bc_melody_filter(char* buf, short tot);
