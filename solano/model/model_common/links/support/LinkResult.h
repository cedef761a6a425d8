// Result words of the parameter links. A link plug-in answers the number of
// writes it made (0: the change does not concern it); a table-driven link
// answers 0 when it took a write and 4 when it left it to the facade.
// Failures have bit 31 set.
#pragma once
#include <cstdint>

namespace ParameterLink {

inline constexpr uint32_t kLinkOk = 0;
inline constexpr uint32_t kLinkNotTaken = 4;
inline constexpr uint32_t kLinkFailure = 0x80000000u;      // general failure
inline constexpr uint32_t kLinkBadArgument = 0x80000001u;  // bad request argument
inline constexpr uint32_t kLinkNoMemory = 0x80000002u;     // allocation failure
inline constexpr uint32_t kLinkWrongState = 0x80000003u;   // wrong state
inline constexpr uint32_t kLinkNotFound = 0x80000004u;     // not found, or row not handled
inline constexpr uint32_t kLinkExists = 0x80000006u;       // already registered

inline constexpr bool isLinkFailure(uint32_t r) { return (r & 0x80000000u) != 0; }

// Sums the answers of several nodes or observers: the non-negative ones add
// up in the low bits, a negative one sets bit 31.
class ResultSum {
public:
    void add(uint32_t r)
    {
        if (isLinkFailure(r))
            failed_ = true;
        else
            sum_ += r;
    }
    uint32_t value() const { return failed_ ? (sum_ | 0x80000000u) : sum_; }
    uint32_t count() const { return sum_ & 0x7FFFFFFFu; }
    bool failed() const { return failed_; }

private:
    uint32_t sum_ = 0;
    bool failed_ = false;
};

} // namespace ParameterLink
