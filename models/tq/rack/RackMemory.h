// The Coral rack's own parameter memory: the locks and the change notifier
// of its fields, the making of one field from an embedded descriptor, and the
// numbers of the threads that write it. Every rack object owns its own
// sections and thread table, so two TQ models never share a rack.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "FieldImpl.h"

namespace tq::rack {

inline constexpr MMS::Result kRackFailed = 0x80000000u;
inline constexpr uint32_t kRackSections = 6;
inline constexpr uint32_t kRackThreads = 9;

// Six numbered critical sections (recursive, as the rack re-enters them).
class RackSections {
public:
    MMS::Result enter(uint32_t n);
    MMS::Result leave(uint32_t n);
    bool isEntered(uint32_t n) const { return n < kRackSections && entered_[n]; }

private:
    std::array<std::recursive_mutex, kRackSections> sections_;
    std::array<bool, kRackSections> entered_{};
};

// A field's lock over two sections: value access holds the first, structure
// access the second, whole-field work both.
class MmsMutex final : public MMS::IMutex {
public:
    MmsMutex(RackSections& sections, uint16_t first, uint16_t second)
        : sections_(sections), first_(first), second_(second)
    {
    }
    MMS::Result lockRead() override { return sections_.enter(first_); }
    MMS::Result unlockRead() override { return sections_.leave(first_); }
    MMS::Result lockWrite() override { return sections_.enter(second_); }
    MMS::Result unlockWrite() override { return sections_.leave(second_); }
    MMS::Result lock() override;
    MMS::Result unlock() override;

private:
    RackSections& sections_;
    uint16_t first_;
    uint16_t second_;
};

// Takes the change records of a rack write off their list and drops them.
class MmsNotifier final : public MMS::IEventFlagTrigger {
public:
    explicit MmsNotifier(uint32_t pattern) : pattern_(pattern) {}
    MMS::Result raise(uint8_t, uint32_t, const MMS::TaskChain& chain) override;
    uint32_t pattern() const { return pattern_; }

private:
    uint32_t pattern_;
};

// One rack field with its notifier and mutex, which it owns.
struct RackField {
    std::unique_ptr<MmsNotifier> notifier;
    std::unique_ptr<MmsMutex> mutex;
    std::unique_ptr<MMS::Field> field;
};

// Makes a field of one root (rootId, at most 12 characters) from a
// descriptor text (at most 8192 bytes). A notify pattern of 0 gives no
// notifier; withMutex false gives no mutex. On failure out stays empty and
// nothing is leaked.
MMS::Result createRackField(RackField* out, const char* rootId, const char* descriptor, uint32_t notifyPattern,
                            RackSections* sections, uint16_t firstSection, uint16_t secondSection);

// Thread numbers of the rack's writers: 0 the thread that made the model, 2
// the rack service thread.
class RackThreadTable {
public:
    MMS::Result registerRackThread(uint32_t n);
    MMS::Result findRackThreadIndex(uint32_t* n) const;

private:
    // The rack service thread registers itself while others look up.
    mutable std::mutex mutex_;
    std::array<std::thread::id, kRackThreads> ids_{};
};

} // namespace tq::rack
