// The cancel flag is set from another thread while the engine polls it; run
// under ThreadSanitizer.

#include <thread>

#include <QFile>

#include "support/EngineFixture.h"

using namespace testing_support;

TEST_F(EngineTest, CancelFromAnotherThreadStopsTheRunWithoutWriting) {
    const std::string label = Converter::ConversionLabels[0];
    model("TQF", "TQ", [&](FakeState& s) {
        serve(s, label, {0, 0, 0, 0});
        s.scenesWithData = {1, 2, 3};
    });
    model("D5A", "DV5", [&](FakeState& s) { serve(s, label, {0, 0, 0, 0}); });
    Request request(sourceFile("show.TQF"), {path("out.D5A")}, 1, 3);
    std::atomic<bool> started{false};
    reporter.onEvent = [&](const Reporter::Event& e) {
        if (!e.isProgress && e.text == "Converting Setup Memory") {
            started = true;
            // Hold the worker until the other thread has set the flag.
            while (!reporter.cancel)
                std::this_thread::yield();
        }
    };
    std::thread canceller([&] {
        while (!started)
            std::this_thread::yield();
        reporter.cancel = true;
    });
    std::thread worker([&] { EXPECT_EQ(run(request), ""); });
    worker.join();
    canceller.join();
    EXPECT_FALSE(QFile::exists(path("out.D5A")));
    EXPECT_TRUE(made(1).destroyed);
}
