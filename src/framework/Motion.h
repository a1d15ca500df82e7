#pragma once
// Motion: what moves on the screen by itself, without the user's input (a level meter falling
// back, the play indicator, a blinking caret, a metronome's beat), keeps the message loop's
// frame timer while it moves and lets it go when still. Each such thing holds a say here: a
// question, asked at each turn of the periodic task, whether it moves now. The pace of the
// frame timer is decided in one place from these says and the shell's own (app/IdlePace.h).
//
// Threads: the program's thread adds, removes and asks; a question may read atomics that other
// threads set, but must not wait for them.

#include <functional>
#include <vector>

class Motion {
public:
    using Moving = std::function<bool()>;

    // A say held for as long as its owner lives.
    class Say {
    public:
        Say(Motion& motion, Moving moving) : motion_(&motion), key_(motion.add(std::move(moving))) {}
        ~Say() { motion_->remove(key_); }
        Say(const Say&) = delete;
        Say& operator=(const Say&) = delete;

    private:
        Motion* motion_;
        int key_;
    };

    // Adds a say; its key takes it back.
    int add(Moving moving);
    // Takes a say back; an unknown key changes nothing.
    void remove(int key);
    // Whether any say answers that it moves (every question is asked, in order).
    bool moving() const;
    size_t says() const { return says_.size(); }

private:
    struct Entry {
        int key;
        Moving moving;
    };
    std::vector<Entry> says_;
    int next_key_ = 1;
};
