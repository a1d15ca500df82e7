// Costs of the window manager on the GUI thread: a message through the queue, and composing
// the whole screen (what the X11 display does for a full repaint).
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// Every window of the bench uses this procedure, so the times hold the manager's work and its
// default handling, with no painting or logic of a program's own.
intptr_t quiet_proc(WindowId window, Message& message)
{
    return default_window_proc(window, message);
}

// Builds the same 37 windows for both benchmarks: one maximized frame, four panels it owns, and
// eight child controls on each panel.
std::unique_ptr<WindowManager> make_screen(Point size)
{
    auto wm = std::make_unique<WindowManager>(std::make_unique<HeadlessBackend>(size));
    wm->register_class({"Plain", quiet_proc, 0, 0xFFFFFF, Cursor::Arrow});
    WindowOptions options;
    options.class_name = "Plain";
    options.style = StyleCaption | StyleMaximized | StyleVisible;
    const WindowId frame = wm->create_window(options);
    // A frame with a few floating panels, each with controls, as the play-along view has.
    for (int i = 0; i < 4; ++i) {
        // The options are reused from the frame: the class name stays, while the style is
        // replaced, which drops StyleMaximized so that the rectangle below counts.
        options.style = StyleCaption | StyleVisible;
        options.owner = frame;
        // Each panel is 300 by 240 and overlaps the one before it; the last spans 400 to 700 by
        // 210 to 450, inside even the 1024 by 768 screen.
        options.rect = {40 + 120 * i, 60 + 50 * i, 340 + 120 * i, 300 + 50 * i};
        const WindowId panel = wm->create_window(options);
        for (int j = 0; j < 8; ++j) {
            WindowOptions control;
            control.class_name = "Plain";
            control.style = StyleChild | StyleVisible | StyleBorder;
            control.parent = panel;
            control.rect = {10, 10 + 25 * j, 200, 30 + 25 * j};
            wm->create_window(control);
        }
    }
    // Messages left by the creation are handled here, outside the timing; otherwise get_message in
    // BM_PostAndDispatch could take one of them in place of the message just posted.
    Message m;
    while (wm->peek_message(m, true)) wm->dispatch_message(m);
    return wm;
}

void BM_PostAndDispatch(benchmark::State& state)
{
    std::unique_ptr<WindowManager> wm = make_screen({1024, 768});
    const WindowId target = wm->main_window();
    Message message;
    message.window = target;
    message.kind = MessageKind::User;
    Message taken;
    // One message is posted and one taken per iteration, so the queue does not grow with the
    // number of iterations.
    for (auto _ : state) {
        wm->post_message(message);
        wm->get_message(taken);
        benchmark::DoNotOptimize(wm->dispatch_message(taken));
    }
}
BENCHMARK(BM_PostAndDispatch);

void BM_ComposeScreen(benchmark::State& state)
{
    const Point size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    std::unique_ptr<WindowManager> wm = make_screen(size);
    std::vector<uint32_t> pixels(static_cast<size_t>(size.x) * size.y);
    // The buffer only points at the vector's pixels; its third value is the row length in bytes,
    // 1024 * 4 = 4,096 for the smaller screen.
    const PixelBuffer screen{size.x, size.y, size.x * 4, pixels.data()};
    for (auto _ : state) {
        wm->compose(screen, {0, 0, size.x, size.y});
        // Makes the compiler assume that the pixels are read, so that the writes of compose count
        // as used.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeScreen)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
