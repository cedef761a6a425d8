#include "LinkFrameworks.h"

namespace ParameterProc {

uint32_t LinkFramework::addRoot(const char* unitName, const char* rootName, MMS::IField* field, void*)
{
    if (field == nullptr || rootName == nullptr)
        return 0x80000000;
    if (unitName && std::char_traits<char>::length(unitName) > 23)
        return 0x80000000;
    roots_.push_back({unitName ? unitName : "", rootName, field});
    return 0;
}

uint32_t LinkFramework::createLinks(const char*)
{
    return 0;
}

uint32_t LinkFramework::detachLinks()
{
    roots_.clear();
    started_ = false;
    return 0;
}

} // namespace ParameterProc
