#include "editor/EditorServices.h"

EditeurHooks default_editeur_hooks()
{
    EditeurHooks h{};
    h.get_play_but = []() -> short { return 0; };
    h.get_rec_but = []() -> short { return 0; };
    h.get_cur_play_mes = []() -> short { return 0; };
    h.get_play_doc = [](short* id, short* sub_id) { *id = 0, *sub_id = 0; };
    h.midi_time = []() -> int32_t { return 0; };
    h.set_midi_thru = [](short, unsigned char) {};
    h.midi_special_treatment = nullptr;
    h.transport_key = [](Event*) -> short { return 0; };
    h.close_window = [](CPanel*, short, short) -> short { return 1; };
    h.curseur_paroles = nullptr;
    h.measure_pressed = [](Editeur*, short) {};
    h.symbol_written = nullptr;
    h.view_menu = [](Editeur*, Event*) -> short { return 0; };
    h.view_command = [](Editeur*, short) -> short { return 0; };
    h.framed_column = nullptr;
    return h;
}

EditeurHooks editeur_hooks = default_editeur_hooks();

ColorNoteQueue::Pushed ColorNoteQueue::push(int32_t message)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (messages_.size() >= capacity_) return Pushed::Full;
    messages_.push_back(message);
    // Of three pushes with no take between them, only the first returns First.
    return messages_.size() == 1 ? Pushed::First : Pushed::Behind;
}

std::vector<int32_t> ColorNoteQueue::take_all()
{
    std::vector<int32_t> taken;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // With nothing waiting, a poll ends here without allocating.
        if (messages_.empty()) return taken;
    }
    taken.reserve(capacity_);  // the queue's room for the next messages, made outside the lock
    // Messages pushed between the two locks leave with this swap too, which also hands the queue
    // its reserved buffer.
    std::lock_guard<std::mutex> hold(lock_);
    taken.swap(messages_);
    return taken;
}
