#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <mixport/IConverter.h>

// A stand-in for the engine that plays a script of status texts and progress
// steps, pausing after each step until the test lets it go on, and records
// what the request carried. The script state is shared, so the test still
// sees it after the worker has released the converter.
struct FakeScript {
    struct Step {
        std::string status;  // empty: no status text
        int progress = -1;   // negative: no progress report
    };
    std::vector<Step> steps;
    // Called after the last step (for example to throw).
    std::function<void()> atEnd;
    ConversionSummary summary;

    // Filled by the run.
    std::wstring sourcePath;
    std::string sourceType;
    std::vector<std::wstring> targetPaths;
    std::vector<std::string> targetTypes;
    int fromScene = 0;
    int toScene = 0;
    std::function<void(IConversionDescription*)> inspect;  // runs on the worker thread
    std::atomic<bool> converterAlive{false};
    std::atomic<bool> sawCancel{false};
    // False plays a cancel that comes after the engine's last check: the run
    // goes on to its end and writes its file.
    bool honoursCancel = true;

    // Step hand-shake between the worker and the test.
    void release(int steps);      // lets the run go past that many steps
    bool reached(int step) const; // the run has performed that many steps
    void waitForRelease(int step, std::atomic<bool>* cancel);
    void markReached(int step);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_released = 0;
    int m_reached = 0;
};

class FakeConverter : public IConverter {
public:
    explicit FakeConverter(std::shared_ptr<FakeScript> script);
    ~FakeConverter() override;

    void Convert(IConversionDescription* description, IStatusReporter* reporter,
                 std::atomic<bool>* cancel) override;
    ConversionSummary Summary() const override { return m_script->summary; }

private:
    std::shared_ptr<FakeScript> m_script;
};
