// What the file transferers report, and the monitor that hands a transfer's
// progress back to the command another task queued for it.
#pragma once

#include <cstdint>

namespace TCM {
class IRepository;
}

namespace ComControl {

// Progress kinds: 1 sending, 2 receiving, 3 removal asked by the peer, 4
// removal asked here.
class IProgressMonitor {
public:
    virtual uint32_t start(const char* path, uint32_t kind, uint32_t size) = 0;
    virtual uint32_t done(const char* path, uint32_t kind, uint32_t size, const uint8_t* hash, uint32_t hashLength,
                          bool finished) = 0;
    virtual uint32_t failed(const char* path, uint32_t kind, uint32_t code) = 0;
    virtual ~IProgressMonitor() = default;
};

class ProgressMonitor : public IProgressMonitor {
public:
    uint32_t bind(TCM::IRepository* repository, uint32_t handle);
    void unbind();
    bool isBound() const { return target_ != nullptr; }

    uint32_t start(const char* path, uint32_t kind, uint32_t size) override;
    uint32_t done(const char* path, uint32_t kind, uint32_t size, const uint8_t* hash, uint32_t hashLength,
                  bool finished) override;
    uint32_t failed(const char* path, uint32_t kind, uint32_t code) override;

    // The answer code a failure reports to the command.
    static uint32_t answerOf(uint32_t code);

private:
    TCM::IRepository* target_ = nullptr;
    uint32_t handle_ = 0;
};

} // namespace ComControl
