// The parameter-link frameworks of the console, its engines and its I/O
// units, as device control makes and drives them. Until the parameter links
// land these are stand-ins that handle no request (every *WithLinks call
// answers 4), so every read and write goes to the memory itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Facade.h"

namespace ParameterProc {

class LinkFramework : public ILinkFramework {
public:
    ~LinkFramework() override = default;
    uint32_t setPrmWithLinks(const char*, const char*, const uint32_t*, const uint32_t*, uint32_t, const OVariant&,
                             uint32_t, uint32_t) override
    {
        return kNotHandled;
    }
    uint32_t getPrmWithLinks(const char*, const char*, const uint32_t*, const uint32_t*, uint32_t, OVariant*,
                             uint32_t) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMinWithLinks(const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMaxWithLinks(const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getArrayLinkCount(const char*, const char*, const uint32_t*, const uint32_t*, const uint32_t*,
                               uint32_t) override
    {
        return 0;
    }

    // Registers a memory's root under a unit name (empty for the framework's own unit).
    uint32_t addRoot(const char* unitName, const char* rootName, MMS::IField* field, void* context);
    uint32_t createLinks(const char* unitName);
    void start() { started_ = true; }
    bool isStarted() const { return started_; }
    uint32_t detachLinks();
    size_t rootCount() const { return roots_.size(); }

private:
    struct Registered {
        std::string unit, root;
        MMS::IField* field;
    };
    std::vector<Registered> roots_;
    bool started_ = false;
};

class LinkFrameworkConsole : public LinkFramework {};
class LinkFrameworkEngine : public LinkFramework {};
class LinkFrameworkTARN : public LinkFramework {};

} // namespace ParameterProc
