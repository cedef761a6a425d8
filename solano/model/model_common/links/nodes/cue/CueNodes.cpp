#include "CueNodes.h"

#include <cstring>

#include "CueStack.h"
#include "Field.h"
#include "LinkConstants.h"
#include "LinkResult.h"
#include "LinkTables.h"
#include "MMSStLinkInfo.h"
#include "olib_OVariant.h"

namespace ParameterLink {

// ---- cue mode -----------------------------------------------------------------------------

uint32_t CueMode::init()
{
    set_ = std::make_unique<PathAddressSet>(12, tables::kCueModeEntries, 3);
    if (isLinkFailure(set_->build(access_))) {
        set_.reset();
        return kLinkFailure;
    }
    return kLinkOk;
}

uint32_t CueMode::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex, const NodeAddress& address,
                        MMS::MMS_PLUGIN_STRUCT*)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !set_)
        return kLinkFailure;
    for (uint32_t entry : {1u, 2u})
        if (set_->matchesEntry(entry, address.ids, address.levels)) {
            const char* path = tables::kCueModeEntries[entry];
            return notify(newValue, path, uint32_t(std::strlen(path)), address);
        }
    return 0;
}

uint32_t SurroundCueMode::init()
{
    set_ = std::make_unique<PathAddressSet>(20, tables::kSurroundCueModeEntries, 2);
    if (isLinkFailure(set_->build(access_))) {
        set_.reset();
        return kLinkFailure;
    }
    return kLinkOk;
}

uint32_t SurroundCueMode::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex,
                                const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT*)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !set_)
        return kLinkFailure;
    if (!set_->matchesEntry(1, address.ids, address.levels))
        return 0;
    return notify(newValue, "SurroundCue/Mode", 16, address);
}

// ---- sends on fader -----------------------------------------------------------------------

uint32_t CueSOFConsole::init()
{
    if (!access_ || !console_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(13, tables::kCueSOFConsoleEntries, 2);
    if (isLinkFailure(set_->build(access_))) {
        set_.reset();
        return kLinkFailure;
    }
    setupSelectedSend_.setAddressInCollection(collection_, 149, "ConsoleSetup", "Course/SelectedSend/StripID");
    return kLinkOk;
}

uint32_t CueSOFConsole::onSet(const OVariant& newValue, const OVariant&, uint32_t parentIndex,
                              const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context || !set_)
        return kLinkFailure;
    if (!set_->matchesEntry(0, address.ids, address.levels) || address.levels == 0)
        return 0;
    const uint32_t course = address.indices[0];
    uint32_t count = 0;
    const AddressEntry* send = set_->getEntry(1);
    setupSelectedSend_.setIndices(course);
    OVariant strip;
    if (send->resolved && !isLinkFailure(setupSelectedSend_.getValue(&strip))) {
        const uint32_t at[5] = {course, 0, 0, 0, 0};
        if (!isLinkFailure(access_->setPrm(strip, 0, send->nodeIds, at, send->levels, context)))
            ++count;
    }
    if (cueStack_)
        cueStack_->onSendsOnFaderOn(newValue.getInteger() != 0, course);
    return count;
}

uint32_t CueSOF::init()
{
    if (!access_ || !consoleSetup_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(14, tables::kCueSOFEntries, 1);
    if (isLinkFailure(set_->build(access_))) {
        set_.reset();
        return kLinkFailure;
    }
    if (console_)
        sendsOnFader_.setAddress(console_, "Console", "Course/SendsOnFader/On");
    return kLinkOk;
}

uint32_t CueSOF::onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                       const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    if (parentIndex != 0 || !address.ids || !address.indices || !context || !set_)
        return kLinkFailure;
    if (!set_->matchesEntry(0, address.ids, address.levels) || address.levels == 0 || !sendsOnFader_.isBound())
        return 0;
    const uint32_t course = address.indices[0];
    sendsOnFader_.setIndices(course);
    if (sendsOnFader_.getValue().getInteger() != 0 && cueStack_)
        cueStack_->onSelectedSendChanged(current.getInteger(), newValue.getInteger(), course);
    return 0;
}

// ---- surround cue -------------------------------------------------------------------------

uint32_t SurroundCue::init()
{
    if (!access_ || !collection_ || !volatile_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(21, tables::kSurroundCueEntries, 3);
    const uint32_t r = set_->build(access_);
    if (isLinkFailure(r)) {
        set_.reset();
        return kLinkFailure;
    }
    set_->setGroups(1);
    mode_.setAddressInCollection(collection_, 4, "Setup", "SurroundCue/Mode");
    return r;
}

bool SurroundCue::lastCueMode()
{
    mode_.setIndices(0);
    OVariant mode;
    return !isLinkFailure(mode_.getValue(&mode)) && isText(mode, "LAST");
}

uint32_t SurroundCue::onSet(const OVariant& newValue, const OVariant&, uint32_t, const NodeAddress& address,
                            MMS::MMS_PLUGIN_STRUCT* context)
{
    // Its own clearing writes come back here through the field: they are
    // the clearing, not new presses.
    if (!set_ || clearing_ || !address.ids || !address.indices)
        return 0;
    uint32_t count = 0;
    auto add = [&count](uint32_t r) {
        if (!isLinkFailure(r))
            count += r;
    };
    if (set_->matchesEntry(0, address.ids, address.levels)) {
        if (lastCueMode())
            add(clearAll());
        add(writeWithPartner(newValue, address, context));
        add(updateActive());
        return count;
    }
    if (set_->matchesEntry(1, address.ids, address.levels)) {
        add(clearAll());
        return count;
    }
    return 0;
}

uint32_t SurroundCue::update(const OVariant&, const char* path, uint32_t, const NodeAddress& address)
{
    if (!path || !address.indices || address.levels == 0 || std::strncmp(path, "SurroundCue/Mode", 17) != 0)
        return 0;
    const uint32_t r = clearAll();
    return isLinkFailure(r) ? 0 : r;
}

uint32_t SurroundCue::writeWithPartner(const OVariant& value, const NodeAddress& address,
                                       MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!access_ || !context ||
        isLinkFailure(access_->setPrm(value, 0, address.ids, address.indices, address.levels, context)))
        return 0;
    if (address.levels == 0 || !info_)
        return 1;
    const uint32_t c = address.indices[0];
    const uint32_t p = info_->getPartner(0, c);
    if (!info_->isLinked(0, c) || p == c)
        return 1;
    uint32_t at[5] = {};
    std::memcpy(at, address.indices, address.levels * sizeof(uint32_t));
    at[0] = p;
    return isLinkFailure(access_->setPrm(value, 0, address.ids, at, address.levels, context)) ? 1 : 2;
}

uint32_t SurroundCue::clearAll()
{
    if (!access_ || !volatile_ || !set_)
        return kLinkFailure;
    const AddressEntry* e = set_->getEntry(0);
    uint32_t n = 0;
    if (!e->resolved || isLinkFailure(volatile_->getArraySizeById(&n, nullptr, e->nodeIds, 1)))
        return kLinkFailure;
    uint32_t count = 0;
    clearing_ = true;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at[5] = {i, 0, 0, 0, 0};
        if (!isLinkFailure(volatile_->setPrmById(OVariant(uint8_t(0)), nullptr, e->nodeIds, at, e->levels, true, 0, 0,
                                                 0, nullptr)))
            ++count;
    }
    clearing_ = false;
    const uint32_t active = updateActive();
    if (!isLinkFailure(active))
        count += active;
    return count;
}

uint32_t SurroundCue::updateActive()
{
    if (!set_ || !volatile_)
        return kLinkFailure;
    const AddressEntry* e = set_->getEntry(0);
    const AddressEntry* active = set_->getEntry(2);
    if (!active->resolved)
        return kLinkFailure;
    uint32_t highest[5] = {}, levels = 0;
    if (!e->resolved || isLinkFailure(volatile_->getNodeInfoById(nullptr, nullptr, nullptr, nullptr, highest, &levels,
                                                                 nullptr, e->levels, e->nodeIds)))
        return kLinkFailure;
    uint32_t count = 1;
    uint32_t from[5] = {}, to[5] = {};
    for (uint32_t l = 0; l < e->levels; ++l) {
        to[l] = highest[l];
        count *= highest[l] + 1;
    }
    OVariantArray values(OVariant::TYPE_UINT, 4, count);
    const uint32_t r =
        volatile_->getPrmArrayById(&values, nullptr, nullptr, nullptr, e->nodeIds, from, to, e->levels, false, 0);
    if (isLinkFailure(r))
        return r;
    bool any = false;
    for (uint32_t i = 0; i < count && !any; ++i)
        any = values.getIntegerAt(i) != 0;
    const char* text = any ? "INPUT" : "NONE";
    const uint32_t at[5] = {};
    return isLinkFailure(volatile_->setPrmById(OVariant(text, uint32_t(std::strlen(text))), "Volatile",
                                                active->nodeIds, at, active->levels, true, 0, 0, 0, nullptr))
               ? 0
               : 1;
}

} // namespace ParameterLink
