#pragma once
// The redraw oracle: the screen as the program left it after a step, against the same screen
// once every window has been repainted from scratch. A pixel that differs is a place the step
// changed without asking for it to be drawn again, or drew over without erasing first.
//
//     do_a_step();
//     const RedrawCheck c = check_redraw(*wm, "redraw/step_12");
//     EXPECT_EQ(c.differing, 0u) << c.describe();
//
// A run of steps, grouped by what they use, checked after each:
//
//     RedrawRun run(*wm, "redraw", [&] { pump(); });
//     run.group("the note tools", {{"a quarter", [&] { ... }}, {"an eighth", [&] { ... }}});

#include <gtest/gtest.h>

#include "platform/PixelBuffer.h"
#include "support/TestPaths.h"
#include "platform/Surface.h"
#include "platform/WindowManager.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct RedrawCheck {
    size_t differing = 0;
    platform::Rect where;  // the smallest rectangle holding them
    std::string describe() const
    {
        return std::to_string(differing) + " pixels differ in (" + std::to_string(where.left) + ", " +
            std::to_string(where.top) + ") - (" + std::to_string(where.right) + ", " + std::to_string(where.bottom) +
            ")";
    }
};

// Takes every message waiting now and handles it as the program's loop does.
inline void handle_waiting_messages(platform::WindowManager& wm)
{
    platform::Message m;
    for (int i = 0; i < 5000 && wm.peek_message(m, true); i++) {
        if (m.kind == platform::MessageKind::Quit) {
            wm.post_quit(m.id);
            return;
        }
        wm.translate_message(m);
        wm.dispatch_message(m);
    }
}

// The screen as composed from the windows now.
inline std::vector<uint32_t> composed_screen(platform::WindowManager& wm)
{
    const platform::Point size = wm.screen_size();
    std::vector<uint32_t> pixels((size_t)size.x * size.y, 0xFF000000u);
    wm.compose({size.x, size.y, size.x * 4, pixels.data()}, {0, 0, size.x, size.y});
    return pixels;
}

// Every shown window and its children asked to draw everything again, background first.
inline void invalidate_every_window(platform::WindowManager& wm)
{
    std::vector<platform::WindowId> all = wm.top_level_windows();
    for (size_t i = 0; i < all.size(); i++) {
        wm.invalidate(all[i], nullptr, true);
        for (platform::WindowId c : wm.children(all[i])) all.push_back(c);
    }
}

inline bool write_screen_png(platform::WindowManager& wm, std::vector<uint32_t>& pixels, const std::string& path)
{
    const platform::Point size = wm.screen_size();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto s = platform::Surface::over_pixels(pixels.data(), size.x, size.y, size.x * 4);
    return s && s->write_png(path);
}

// Compares the screen after the step with the screen repainted from scratch. When they differ
// and `name` is given, both are written under the test output folder as <name>_shown.png and
// <name>_repainted.png, with <name>_difference.png marking the pixels that differ in red.
inline RedrawCheck check_redraw(platform::WindowManager& wm, const std::string& name = "")
{
    handle_waiting_messages(wm);
    std::vector<uint32_t> shown = composed_screen(wm);
    invalidate_every_window(wm);
    handle_waiting_messages(wm);
    std::vector<uint32_t> repainted = composed_screen(wm);
    RedrawCheck c;
    const platform::Point size = wm.screen_size();
    std::vector<uint32_t> difference(shown.size(), 0xFFFFFFFFu);
    bool first = true;
    for (size_t i = 0; i < shown.size(); i++) {
        if ((shown[i] & 0xFFFFFF) == (repainted[i] & 0xFFFFFF)) continue;
        difference[i] = 0xFFFF0000u;
        c.differing++;
        const int32_t x = (int32_t)(i % (size_t)size.x), y = (int32_t)(i / (size_t)size.x);
        if (first) c.where = {x, y, x + 1, y + 1};
        c.where = c.where.united({x, y, x + 1, y + 1});
        first = false;
    }
    if (c.differing && !name.empty()) {
        const std::string base = std::string(test_output_dir()) + "/" + name;
        write_screen_png(wm, shown, base + "_shown.png");
        write_screen_png(wm, repainted, base + "_repainted.png");
        write_screen_png(wm, difference, base + "_difference.png");
    }
    return c;
}

// One step of a run: what it does, in words, and the doing.
struct RedrawStep {
    const char* what;
    std::function<void()> act;
};

// Runs groups of steps in order; after each step, `settle` (the test's turn of the program's
// loop) and the check, whose pictures go under <folder>/step_<n>. Steps are numbered across
// the groups; the frame after each group's last step is written as <folder>/group_<k>.png, for a
// person to look at.
class RedrawRun {
public:
    RedrawRun(platform::WindowManager& wm, std::string folder, std::function<void()> settle)
        : wm_(wm), folder_(std::move(folder)), settle_(std::move(settle))
    {}
    void group(const std::string& name, const std::vector<RedrawStep>& steps)
    {
        for (const RedrawStep& s : steps) {
            s.act();
            if (settle_) settle_();
            const RedrawCheck c = check_redraw(wm_, folder_ + "/step_" + std::to_string(++count_));
            EXPECT_EQ(c.differing, 0u) << "step " << count_ << " (" << name << "), " << s.what << ": " << c.describe();
        }
        std::vector<uint32_t> frame = composed_screen(wm_);
        EXPECT_TRUE(write_screen_png(wm_, frame,
                                     std::string(test_output_dir()) + "/" + folder_ + "/group_" +
                                         std::to_string(++groups_) + ".png"))
            << name;
    }
    int steps() const { return count_; }

private:
    platform::WindowManager& wm_;
    std::string folder_;
    std::function<void()> settle_;
    int count_ = 0, groups_ = 0;
};
