#include "StLinkOtherField.h"

#include <cstring>
#include <vector>

#include "Field.h"
#include "LinkConstants.h"
#include "LinkResult.h"
#include "LinkSettings.h"
#include "MMSStLinkInfo.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {

uint32_t channelsOfKind(uint32_t kind)
{
    static const uint32_t fixed[4] = {0, 72, 36, 4};
    return kind == 0 ? inputChannelMax() : (kind < 4 ? fixed[kind] : 0);
}

// The array element of a parameter's own type.
void ownElement(MMS::IField* field, const char* rootId, const uint32_t* ids, uint32_t levels, int32_t* type,
                uint32_t* size)
{
    uint32_t code = 0;
    *type = OVariant::TYPE_UINT;
    *size = 4;
    if (isLinkFailure(field->getPrmTypeById(&code, rootId, ids, levels)))
        return;
    if (code == 256) {
        *size = 1;
        return;
    }
    const uint32_t kind = code >> 8, bytes = code & 0xFF;
    if (kind == 0)
        *type = OVariant::TYPE_INT;
    else if (kind == 2) {
        *type = OVariant::TYPE_STRING;
        OVariant maximum;
        *size = isLinkFailure(field->getPrmMaxById(&maximum, rootId, ids, levels)) ? 1 : maximum.getInteger() + 1;
        return;
    } else if (kind == 3)
        *type = OVariant::TYPE_FLOAT;
    *size = bytes ? bytes : 4;
}

} // namespace

uint32_t StLinkOtherField::releaseLink(uint32_t, uint32_t, uint32_t*)
{
    return kLinkOk;
}

StLinkTableNode::StLinkTableNode(MMS::IField* field, const char* rootId, MMSStLinkInfo* info, uint32_t setKind,
                                 const tables::OtherRootRow* rows, uint32_t rowCount, const tables::CopyList* copies)
    : StLinkOtherField(field, rootId, info), rows_(rows), rowCount_(rowCount), copies_(copies), setKind_(setKind)
{
    for (uint32_t i = 0; i < rowCount; ++i)
        paths_.push_back(rows[i].path);
}

uint32_t StLinkTableNode::init()
{
    if (!field_)
        return kLinkFailure;
    set_ = std::make_unique<PathAddressSet>(setKind_, paths_.data(), rowCount_);
    const uint32_t r = resolveThroughCollection() ? set_->resolveAll(access_) : set_->resolveAllInField(field_, rootId_);
    if (isLinkFailure(r)) {
        set_.reset();
        return kLinkFailure;
    }
    return kLinkOk;
}

uint32_t StLinkTableNode::onSet(const OVariant& newValue, const OVariant&, uint32_t, const NodeAddress& address,
                                MMS::MMS_PLUGIN_STRUCT* context)
{
    if (!set_ || !info_ || !access_)
        return kLinkFailure;
    if (!active_ || !address.ids || !address.indices || address.levels > 5)
        return 0;
    const uint32_t entry = set_->findEntry(address.ids, address.levels);
    if (entry >= rowCount_)
        return 0;
    const tables::OtherRootRow& row = rows_[entry];
    if (row.channelLevel >= address.levels)
        return 0;
    const uint32_t channel = address.indices[row.channelLevel];
    const bool chLinked = info_->isLinked(row.kind, channel);
    const bool bus = row.busKind >= 0 && uint32_t(row.busLevel) < address.levels;
    const uint32_t busIndex = bus ? address.indices[row.busLevel] : 0;
    const bool busLinked = bus && info_->isLinked(uint32_t(row.busKind), busIndex);
    if (!chLinked && !busLinked)
        return 0;
    uint32_t count = 0;
    auto writeAt = [&](const uint32_t* at) {
        if (!isLinkFailure(access_->setPrm(newValue, 0, address.ids, at, address.levels, context)))
            ++count;
    };
    uint32_t at[5] = {};
    std::memcpy(at, address.indices, address.levels * sizeof(uint32_t));
    const uint32_t channelPartner = info_->getPartner(row.kind, channel);
    if (row.busKind < 0 && (setKind_ == 1 || setKind_ == 5)) {
        // Console and Volatile: the changed element first.
        writeAt(address.indices);
        at[row.channelLevel] = channelPartner;
        writeAt(at);
        return count;
    }
    if (chLinked) {
        at[row.channelLevel] = channelPartner;
        writeAt(at);
        at[row.channelLevel] = channel;
    }
    if (busLinked) {
        const uint32_t busPartner = info_->getPartner(uint32_t(row.busKind), busIndex);
        at[row.busLevel] = busPartner;
        writeAt(at);
        if (chLinked) {
            at[row.channelLevel] = channelPartner;
            writeAt(at);
        }
    }
    writeAt(address.indices);
    return count;
}

void StLinkTableNode::arrayElement(uint32_t, int32_t* type, uint32_t* size)
{
    *type = OVariant::TYPE_UINT;
    *size = 4;
}

uint32_t StLinkTableNode::copyEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t* count)
{
    const AddressEntry* e = set_->getEntry(entry);
    const tables::OtherRootRow& row = rows_[entry];
    if (!e || !e->resolved || row.channelLevel >= e->levels)
        return kLinkFailure;
    uint32_t from[5] = {}, to[5] = {}, counts[5] = {};
    uint32_t total = 1;
    for (uint32_t l = 0; l < e->levels; ++l) {
        if (isLinkFailure(field_->getArraySizeById(&counts[l], rootId_, e->nodeIds, l + 1)) || counts[l] == 0)
            return kLinkFailure;
        to[l] = counts[l] - 1;
        if (l != row.channelLevel)
            total *= counts[l];
    }
    from[row.channelLevel] = to[row.channelLevel] = a;
    int32_t type = 0;
    uint32_t size = 0;
    arrayElement(entry, &type, &size);
    if (total <= OVariantArray::MAX_OWNED_COUNT) {
        OVariantArray values(type, size, total);
        if (!values.isSetUp() ||
            isLinkFailure(field_->getPrmArrayById(&values, nullptr, nullptr, rootId_, e->nodeIds, from, to, e->levels,
                                                  false, 0)))
            return kLinkFailure;
        from[row.channelLevel] = to[row.channelLevel] = b;
        const uint32_t r = field_->setPrmArrayRangeById(values, rootId_, e->nodeIds, from, to, e->levels, false, true,
                                                        0, 0, 0, nullptr, nullptr);
        if (isLinkFailure(r))
            return r;
        *count += total;
        return kLinkOk;
    }
    // More elements than one array holds: element by element.
    uint32_t at[5] = {};
    at[row.channelLevel] = a;
    for (;;) {
        OVariant value;
        at[row.channelLevel] = a;
        if (!isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0))) {
            at[row.channelLevel] = b;
            if (!isLinkFailure(field_->setPrmById(value, rootId_, e->nodeIds, at, e->levels, true, 0, 0, 0, nullptr)))
                ++*count;
        }
        int32_t l = int32_t(e->levels) - 1;
        for (; l >= 0; --l) {
            if (uint32_t(l) == row.channelLevel)
                continue;
            if (++at[l] < counts[l])
                break;
            at[l] = 0;
        }
        if (l < 0)
            break;
    }
    return kLinkOk;
}

uint32_t StLinkTableNode::copyBusFlags(uint32_t busKind, uint32_t a, uint32_t b, uint32_t* count)
{
    for (uint32_t listKind : {0u, 1u, 3u}) {
        const tables::CopyList& list = copies_[listKind];
        for (uint32_t k = 0; k < list.count; ++k) {
            const uint32_t entry = list.entries[k];
            const tables::OtherRootRow& row = rows_[entry];
            const AddressEntry* e = set_->getEntry(entry);
            if (row.busKind != int8_t(busKind) || !e || !e->resolved)
                continue;
            const uint32_t n = channelsOfKind(row.kind);
            for (uint32_t j = 0; j < n; ++j) {
                uint32_t at[5] = {};
                at[row.channelLevel] = j;
                at[row.busLevel] = a;
                OVariant value;
                if (isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0)))
                    continue;
                at[row.busLevel] = b;
                if (!isLinkFailure(field_->setPrmById(value, rootId_, e->nodeIds, at, e->levels, true, 0, 0, 0, nullptr)))
                    ++*count;
            }
        }
    }
    return kLinkOk;
}

uint32_t StLinkTableNode::applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count)
{
    if (!count || !field_ || !set_ || !copies_ || kind > 3)
        return kLinkFailure;
    const tables::CopyList& list = copies_[kind];
    for (uint32_t k = 0; k < list.count; ++k)
        copyEntry(list.entries[k], a, b, count);
    if (kind == 1 || kind == 2)
        copyBusFlags(kind, a, b, count);
    return kLinkOk;
}

// ---- Console ------------------------------------------------------------------------------

StLinkConsole::StLinkConsole(MMS::IField* console, MMSStLinkInfo* info)
    : StLinkTableNode(console, "Console", info, 1, tables::kOtherConsoleRows, 4, nullptr)
{
}

uint32_t StLinkConsole::applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count)
{
    if (!count || !field_ || !set_)
        return kLinkFailure;
    if (kind > 3)
        return kLinkOk;
    const AddressEntry* e = set_->getEntry(kind);
    if (!e || !e->resolved)
        return kLinkOk;
    uint32_t at[5] = {0, a, 0, 0, 0};
    OVariant value;
    if (isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0)))
        return kLinkOk;
    at[1] = b;
    if (!isLinkFailure(field_->setPrmById(value, rootId_, e->nodeIds, at, e->levels, true, 0, 0, 0, nullptr)))
        ++*count;
    return kLinkOk;
}

// ---- ConsoleSetup, Setup, Overlay ---------------------------------------------------------

StLinkConsoleSetup::StLinkConsoleSetup(MMS::IField* consoleSetup, MMSStLinkInfo* info, bool active)
    : StLinkTableNode(consoleSetup, "ConsoleSetup", info, 2, tables::kOtherConsoleSetupRows, 81,
                      tables::kOtherConsoleSetupCopies)
{
    active_ = active;
}

StLinkSetup::StLinkSetup(MMS::IField* setup, MMSStLinkInfo* info, bool active)
    : StLinkTableNode(setup, "Setup", info, 3, tables::kOtherSetupRows, 149, tables::kOtherSetupCopies)
{
    active_ = active;
}

void StLinkSetup::arrayElement(uint32_t entry, int32_t* type, uint32_t* size)
{
    const AddressEntry* e = set_->getEntry(entry);
    ownElement(field_, rootId_, e->nodeIds, e->levels, type, size);
}

StLinkOverlay::StLinkOverlay(MMS::IField* overlay, MMSStLinkInfo* info)
    : StLinkTableNode(overlay, "Overlay", info, 4, tables::kOtherOverlayRows, 16, tables::kOtherOverlayCopies)
{
}

uint32_t StLinkOverlay::onSet(const OVariant& newValue, const OVariant& current, uint32_t parentIndex,
                              const NodeAddress& address, MMS::MMS_PLUGIN_STRUCT* context)
{
    // A mix or stereo send to a matrix follows only between linked matrices.
    if (set_ && info_ && address.ids && address.indices && address.levels >= 2) {
        const uint32_t entry = set_->findEntry(address.ids, address.levels);
        if ((entry == 3 || entry == 6) && !info_->isLinked(2, address.indices[1]))
            return 0;
    }
    return StLinkTableNode::onSet(newValue, current, parentIndex, address, context);
}

void StLinkOverlay::arrayElement(uint32_t entry, int32_t* type, uint32_t* size)
{
    *type = entry >= 8 ? OVariant::TYPE_UINT : OVariant::TYPE_INT;
    *size = 4;
}

uint32_t StLinkOverlay::copyEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t* count)
{
    if (entry != 3)
        return StLinkTableNode::copyEntry(entry, a, b, count);
    // "Mix/ToMatrix/Level": only the sends to linked matrices.
    const AddressEntry* e = set_->getEntry(entry);
    if (!e || !e->resolved)
        return kLinkFailure;
    for (uint32_t i = 0; i < MMSStLinkInfo::kMatrices; ++i) {
        if (!info_->isLinked(2, i))
            continue;
        uint32_t at[5] = {a, i, 0, 0, 0};
        OVariant value;
        if (isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0)))
            continue;
        at[0] = b;
        if (!isLinkFailure(field_->setPrmById(value, rootId_, e->nodeIds, at, e->levels, true, 0, 0, 0, nullptr)))
            ++*count;
    }
    return kLinkOk;
}

// ---- Volatile -----------------------------------------------------------------------------

StLinkVolatile::StLinkVolatile(MMSFUNC::FieldCollection* collection, MMS::IField* volatileField,
                               MMSStLinkInfo* info)
    : StLinkTableNode(volatileField, "Volatile", info, 5, tables::kOtherVolatileRows, 16, nullptr),
      collection_(collection)
{
}

uint32_t StLinkVolatile::init()
{
    const uint32_t r = StLinkTableNode::init();
    if (isLinkFailure(r))
        return r;
    if (isLinkFailure(cueMode_.setAddressInCollection(collection_, 4, "Setup", "Cue/Mode")))
        return kLinkFailure;
    return kLinkOk;
}

namespace {
constexpr uint32_t kCueOption = 128;  // the write option of cue switches
}

uint32_t StLinkVolatile::applyLink(uint32_t kind, uint32_t a, uint32_t b, uint32_t* count)
{
    if (!count || !field_ || !set_)
        return kLinkFailure;
    if (kind > 3)
        return kLinkOk;
    auto copy = [&](uint32_t entry, uint32_t* at, uint32_t channelLevel, uint32_t option) {
        const AddressEntry* e = set_->getEntry(entry);
        if (!e || !e->resolved)
            return;
        OVariant value;
        at[channelLevel] = a;
        if (isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0)))
            return;
        at[channelLevel] = b;
        if (!isLinkFailure(field_->setPrmById(value, rootId_, e->nodeIds, at, e->levels, true, option, 0, 0, nullptr)))
            ++*count;
    };
    const uint32_t base = 4 * kind;
    for (uint32_t entry : {base, base + 3})
        for (uint32_t bus = 0; bus < 2; ++bus) {
            uint32_t at[5] = {0, bus, 0, 0, 0};
            copy(entry, at, 0, kCueOption);
        }
    const uint32_t dynamics = kind == 0 ? 2 : 1;
    for (uint32_t i = 0; i < dynamics; ++i)
        for (uint32_t bus = 0; bus < 2; ++bus) {
            uint32_t at[5] = {0, i, 0, bus, 0};
            copy(base + 1, at, 0, kCueOption);
        }
    uint32_t at[5] = {};
    copy(base + 2, at, 0, 0);
    return kLinkOk;
}

uint32_t StLinkVolatile::releaseLink(uint32_t kind, uint32_t a, uint32_t* count)
{
    if (!count || !field_ || !set_)
        return kLinkFailure;
    cueMode_.setIndices(0);
    OVariant mode;
    if (isLinkFailure(cueMode_.getValue(&mode)))
        return kLinkFailure;
    if (kind > 3)
        return kLinkOk;
    const bool lastCue = isText(mode, "LAS");
    auto retrigger = [&](uint32_t entry, const uint32_t* at) {
        const AddressEntry* e = set_->getEntry(entry);
        if (!e || !e->resolved)
            return;
        OVariant value;
        if (isLinkFailure(field_->getPrmById(&value, nullptr, rootId_, e->nodeIds, at, e->levels, false, 0)) ||
            value.getInteger() != 1)
            return;
        if (!isLinkFailure(field_->setPrmById(getLinkConstant(kConstOff), rootId_, e->nodeIds, at, e->levels, true,
                                              kCueOption, 0, 0, nullptr)))
            ++*count;
        if (!isLinkFailure(field_->setPrmById(getLinkConstant(kConstOn), rootId_, e->nodeIds, at, e->levels, true,
                                              kCueOption, 0, 0, nullptr)))
            ++*count;
    };
    const uint32_t base = 4 * kind;
    const uint32_t dynamics = kind == 0 ? 2 : 1;
    for (uint32_t i = 0; i < dynamics; ++i)
        for (uint32_t bus = 0; bus < 2; ++bus) {
            const uint32_t at[5] = {a, i, 0, bus, 0};
            retrigger(base + 1, at);
        }
    if (lastCue)
        for (uint32_t entry : {base, base + 3})
            for (uint32_t bus = 0; bus < 2; ++bus) {
                const uint32_t at[5] = {a, bus, 0, 0, 0};
                retrigger(entry, at);
            }
    return kLinkOk;
}

} // namespace ParameterLink
