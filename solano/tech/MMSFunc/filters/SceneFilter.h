// The recall filters of the scene and library lists as the library contents
// use them: rebuilt from a field-data list, and one filter per field.
#pragma once
#include <cstdint>
#include <vector>

namespace MMSFUNC {

class AbstractFilter;
class FieldData;

class ISceneFilterImpl {
public:
    virtual ~ISceneFilterImpl() = default;
    virtual uint32_t refreshWithCache(const std::vector<FieldData>& fieldData) = 0;
    virtual bool isFieldActive(uint32_t fieldIndex) = 0;
    virtual AbstractFilter* getFieldFilter(uint32_t fieldIndex) = 0;
};

} // namespace MMSFUNC
