// Reads and writes the Coral rack's plug-in names, library names, bypass
// switches and parameter values by (slot, side, number), on the rack's live
// Mixing field. One per rack (not one per process).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "RackMemory.h"

namespace tq::rack {

class CKestrelParameterAccessor {
public:
    enum Entry : uint32_t { kPluginName = 0, kLibraryName = 1, kBypass = 2, kParameter = 3, kEntryCount = 4 };

    // Binds the field and resolves the four element paths on it; the answer
    // is the last path's result. kRackFailed for no field.
    MMS::Result bindRackAccessor(MMS::IField* field);
    MMS::Result unbindRackAccessor();
    bool isBound() const { return field_ != nullptr; }

    MMS::Result readElement(OVariant* value, uint32_t slot, uint32_t side, uint32_t number, uint32_t entry) const;
    MMS::Result writeElement(uint32_t slot, uint32_t side, uint32_t number, uint32_t entry, const OVariant& value);

    // Reads answer 0 or the failure; on any failure, and for a value of the
    // wrong kind (then kRackFailed), the output is cleared, never left stale.
    MMS::Result getRackPluginName(std::string* text, uint32_t slot) const;
    MMS::Result getRackLibraryName(std::string* text, uint32_t slot, uint32_t side) const;
    MMS::Result getRackBypass(int32_t* value, uint32_t slot, uint32_t side) const;
    MMS::Result getRackParameter(int32_t* value, uint32_t slot, uint32_t side, uint32_t number) const;
    MMS::Result setRackPluginName(uint32_t slot, const std::string& text);
    MMS::Result setRackLibraryName(uint32_t slot, uint32_t side, const std::string& text);
    MMS::Result setRackBypass(uint32_t slot, uint32_t side, int32_t value);
    MMS::Result setRackParameter(uint32_t slot, uint32_t side, uint32_t number, int32_t value);

    MMS::IField* field() const { return field_; }
    // Which entry an element address of the field belongs to; kEntryCount
    // for any other element (the slots' debug words).
    Entry entryOf(const uint32_t* ids, uint32_t levels) const;

private:
    struct Address {
        std::array<uint32_t, 5> ids{};
        uint32_t levels = 0;
    };
    MMS::Result readText(std::string* text, uint32_t slot, uint32_t side, uint32_t entry) const;
    MMS::Result readNumber(int32_t* value, uint32_t slot, uint32_t side, uint32_t number, uint32_t entry) const;

    MMS::IField* field_ = nullptr;
    std::array<Address, kEntryCount> addresses_{};
};

} // namespace tq::rack
