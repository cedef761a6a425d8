// What a UI side caches of its model accessors, and the small process-wide
// UI services the console software reads (theatre mode, board type and
// write-filter kind, the platform interface of a side, the "#Ch" value of a
// placeholder map).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "olib_OVariant.h"

namespace UI {

class PAPlatformInterface;

class PAPlatformInterfaceCacheManager {
public:
    explicit PAPlatformInterfaceCacheManager(int32_t side) : side_(side) {}
    virtual ~PAPlatformInterfaceCacheManager() = default;
    // Reads what changed (everything when all is set) from the side's
    // model accessor collection.
    uint32_t refresh(bool all);
    int32_t getCachedNumber() const { return number_; }
    uint8_t getCachedFlag() const { return flag_; }
    uint8_t getCachedCourseFlag(uint32_t index) const { return index < 3 ? courseFlags_[index] : 0; }

private:
    int32_t side_;
    int32_t number_ = 2;
    uint8_t flag_ = 0;
    uint8_t courseFlags_[3] = {};
};

bool isTheatreMode();
int32_t getBoardType();
int32_t getWriteFilterType();
int32_t writeFilterTypeOf(int32_t boardType);
// The registered platform interface of an object's side (1 GUI, 2 HUI).
PAPlatformInterface* getPlatformInterfaceOfSide(int32_t side);
OVariant getChPlaceholderVariant(const std::map<std::string, OVariant>& placeholders);
std::string variantToStdString(const OVariant& value);

} // namespace UI
