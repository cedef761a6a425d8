// The UI layer's accessors of single parameters: one or more model accessors
// with an index vector into which a caller writes only the index that varies
// (selected channel, course, I/O port). Each UI side has one collection of
// 444 of them in a fixed order; the platform interface's cache reads three.
// No component binds them, so every read answers as unbound.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ModelAccessor.h"

namespace UILib {

class ModelAccessorBase {
public:
    virtual ~ModelAccessorBase() = default;
    // Writes the arguments into the index data at the positions the kind
    // names; null index data: 0x80000000.
    virtual uint32_t setArguments(uint32_t* indexData, uint32_t count, uint32_t first, uint32_t second);
    ModelFramework::ModelAccessor& accessor(size_t i = 0) { return accessors_[i]; }
    size_t accessorCount() const { return accessors_.size(); }
    std::vector<uint32_t>& indexVector() { return indices_; }
    uint32_t* indexData() const { return indexData_; }

protected:
    explicit ModelAccessorBase(size_t accessors) : accessors_(accessors) {}
    std::vector<ModelFramework::ModelAccessor> accessors_;
    std::vector<uint32_t> indices_;
    uint32_t* indexData_ = nullptr;
};

// The selected-channel kind with its argument positions (-1: none).
class ModelAccessorForSel : public ModelAccessorBase {
public:
    ModelAccessorForSel(int32_t first = -1, int32_t second = -1) : ModelAccessorBase(6), first_(first), second_(second)
    {
    }
    uint32_t setArguments(uint32_t* indexData, uint32_t count, uint32_t first, uint32_t second) override;

private:
    int32_t first_, second_;
};

class ModelAccessorForCourse : public ModelAccessorBase {
public:
    explicit ModelAccessorForCourse(int32_t argument = -1) : ModelAccessorBase(1), argument_(argument) {}
    uint32_t setArguments(uint32_t* indexData, uint32_t count, uint32_t first, uint32_t second) override;
    uint32_t getValue(uint32_t course, OVariant* result, bool scaled);
    OVariant getValue(uint32_t course);
    bool isChanged(uint32_t course);
    uint32_t argumentPosition() const { return position_; }

private:
    int32_t argument_;
    uint32_t position_ = 0;
};

class ModelAccessorForIO : public ModelAccessorBase {
public:
    ModelAccessorForIO(size_t a, size_t b, int32_t first = -1, int32_t second = -1)
        : ModelAccessorBase(a * b), first_(first), second_(second)
    {
    }
    uint32_t setArguments(uint32_t* indexData, uint32_t count, uint32_t first, uint32_t second) override;

private:
    int32_t first_, second_;
};

// A plain model accessor member.
class PlainAccessor : public ModelAccessorBase {
public:
    PlainAccessor() : ModelAccessorBase(1) {}
};

class ModelAccessorCollectionNimbus {
public:
    static constexpr size_t kMembers = 444;
    ModelAccessorCollectionNimbus();
    ~ModelAccessorCollectionNimbus();

    ModelAccessorBase& member(size_t position) { return *members_[position]; }
    int32_t getNumberValue();
    bool isNumberChanged();
    int32_t getFlagValue();
    bool isFlagChanged();
    int32_t getCourseFlagValue(uint32_t course);
    bool isCourseFlagChanged(uint32_t course);

private:
    std::vector<std::unique_ptr<ModelAccessorBase>> members_;
};

// The collection of a side: sides 1 and 2 each have one, every other value
// shares a third. Made on first use, kept until the process ends.
ModelAccessorCollectionNimbus& getModelAccessorCollection(uint32_t side);

} // namespace UILib
