// The system object handed to a plug-in's entry point: the instance key,
// the two figures and the sampling rate the plug-in may ask for.
#pragma once

#include <atomic>
#include <cstdint>

#include <kestrel/Interfaces.h>

namespace Kestrel {

class KestrelSystemImpl final : public IKestrelSystem_213 {
public:
    KestrelSystemImpl(int32_t instanceKey, int32_t firstFigure, int32_t secondFigure, int32_t samplingRate)
        : instanceKey_(instanceKey), firstFigure_(firstFigure), secondFigure_(secondFigure), samplingRate_(samplingRate)
    {
    }

    void destroy(uint32_t flags) override;
    void* QueryInterface(const Guid* iid) override;
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override;

    // No host callback is ever set and no registration id given, so the
    // forwards answer as the unregistered object does.
    int32_t systemOp4(Word, Word, Word) override { return code(0x80000001); }
    int32_t systemOp5(Word, Word, Word) override { return code(0x80000001); }
    int32_t getInstanceKey() override { return instanceKey_; }
    int32_t getExtraValue() override { return 0; }
    int32_t systemOp8(Word, Word) override { return code(0x80000001); }
    int32_t systemOp9() override { return code(0x80000001); }
    int32_t systemOp10(Word) override { return code(0x80000001); }
    int32_t getFigures(int32_t* first, int32_t* second, int32_t* highRate) override;
    int32_t getReservedValues(int32_t* a, int32_t* b, int32_t* c) override;
    int32_t callSystemFunction(Word, Word, Word) override { return kNotProvided; }
    int32_t getSamplingRate(int32_t* rate) override;

private:
    ~KestrelSystemImpl() = default;

    int32_t instanceKey_;
    int32_t firstFigure_;
    int32_t secondFigure_;
    int32_t samplingRate_;
    std::atomic<int32_t> references_{0};
};

} // namespace Kestrel
