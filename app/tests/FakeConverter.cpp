#include "FakeConverter.h"

#include <chrono>

void FakeScript::release(int steps) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = steps;
    }
    m_cv.notify_all();
}

bool FakeScript::reached(int step) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reached >= step;
}

void FakeScript::markReached(int step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reached = step;
}

void FakeScript::waitForRelease(int step, std::atomic<bool>* cancel) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Polls the cancel flag as the engine does between its steps.
    while (m_released < step && !cancel->load())
        m_cv.wait_for(lock, std::chrono::milliseconds(5));
}

FakeConverter::FakeConverter(std::shared_ptr<FakeScript> script) : m_script(std::move(script)) {
    m_script->converterAlive = true;
}

FakeConverter::~FakeConverter() {
    m_script->converterAlive = false;
}

void FakeConverter::Convert(IConversionDescription* description, IStatusReporter* reporter,
                            std::atomic<bool>* cancel) {
    FakeScript& s = *m_script;
    s.sourcePath = description->source()->path();
    s.sourceType = description->source()->type();
    for (int i = 0; i < description->targetCount(); ++i) {
        s.targetPaths.push_back(description->target(i)->path());
        s.targetTypes.push_back(description->target(i)->type());
    }
    s.fromScene = description->fromScene();
    s.toScene = description->toScene();
    if (s.inspect)
        s.inspect(description);

    for (size_t i = 0; i < s.steps.size(); ++i) {
        if (!s.steps[i].status.empty())
            reporter->status(s.steps[i].status);
        if (s.steps[i].progress >= 0)
            reporter->progress(s.steps[i].progress);
        s.markReached(static_cast<int>(i) + 1);
        s.waitForRelease(static_cast<int>(i) + 1, cancel);
        if (s.honoursCancel && cancel->load()) {
            s.sawCancel = true;
            s.summary.cancelled = true;
            return;
        }
    }
    if (s.atEnd)
        s.atEnd();
}
