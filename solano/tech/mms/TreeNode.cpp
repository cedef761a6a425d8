#include "TreeNode.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "BitField.h"
#include "olib_OVariant.h"
#include "SharedMemWrapper.h"
#include "TaskItemList.h"

namespace MMS {

bool isValidTypeCode(uint32_t type)
{
    switch (type) {
    case kTypeInt8: case kTypeInt16: case kTypeInt32: case kTypeBit: case kTypeUInt8:
    case kTypeUInt16: case kTypeUInt32: case kTypeString: case kTypeFloat:
        return true;
    default:
        return false;
    }
}

uint8_t tagClassOf(uint32_t type)
{
    switch (valueClassOf(type)) {
    case kClassSigned: return 1;
    case kClassUnsigned: return 2;
    case kClassFloat: return 3;
    default: return 0;
    }
}

ElementPosition childElementPosition(const ElementPosition& p, const CollectionNode& c, uint32_t k)
{
    ElementPosition r;
    r.data = p.data + c.dataOffset + k * c.dataStride;
    r.changeBit = p.changeBit + c.changeBitBase + k * c.changeBitsPerElement;
    r.collectionBit = p.collectionBit + c.collectionBitBase + k * c.collectionBitsPerElement;
    r.elementNumber = p.elementNumber + c.elementNumberBase + k * c.elementNumbersPerElement;
    return r;
}

void parameterElementLocation(const ElementPosition& p, const ParameterNode& prm, uint32_t i,
                              uint32_t* byteOffset, uint32_t* bit)
{
    if (prm.type == kTypeBit) {
        uint32_t b = prm.bitPosition + i;
        *byteOffset = p.data + prm.dataOffset + b / 8;
        *bit = b % 8;
    } else {
        *byteOffset = p.data + prm.dataOffset + i * prm.elementSize;
        *bit = 0;
    }
}

// ---- tree construction -------------------------------------------------------

Tree::Tree() = default;

Tree::~Tree()
{
    if (strings_.owned())
        strings_.release(stringAllocator_);
}

static bool validName(const char* name)
{
    if (!name)
        return false;
    size_t n = strnlen(name, kNameSize);
    return n >= 1 && n <= kMaxNameLength;
}

Result Tree::init(const char* topName, uint32_t collectionCapacity, uint32_t parameterCapacity,
                  uint32_t stringSize, SharedMemWrapper* nodeAllocator)
{
    if (top_)
        return kErrExists;
    if (!validName(topName))
        return kErrMissing;
    collectionCapacity_ = collectionCapacity;
    parameterCapacity_ = parameterCapacity;
    if (stringSize) {
        stringAllocator_ = nodeAllocator;
        Result r = strings_.create(nodeAllocator, stringSize);
        if (isFailure(r))
            return r == kErrNoMemory ? kErrNoMemory : kErrMissing;
    }
    if (isFailure(placeCheck(true)))
        return kErrNoMemory;
    collectionStore_.emplace_back();
    top_ = &collectionStore_.back();
    std::memcpy(top_->name, topName, strnlen(topName, kMaxNameLength));
    top_->arraySize = 1;
    return kOk;
}

Result Tree::placeCheck(bool collection) const
{
    if (collectionCapacity_ == 0 && parameterCapacity_ == 0)
        return kOk;
    if (collection)
        return collectionStore_.size() < collectionCapacity_ ? kOk : kErrNoMemory;
    return parameterStore_.size() < parameterCapacity_ ? kOk : kErrNoMemory;
}

static bool nameUsed(const CollectionNode& parent, const char* name)
{
    for (const ParameterNode* p : parent.parameters)
        if (std::strncmp(p->name, name, kNameSize) == 0)
            return true;
    for (const CollectionNode* c : parent.collections)
        if (std::strncmp(c->name, name, kNameSize) == 0)
            return true;
    return false;
}

Result Tree::addCollection(CollectionNode& parent, const char* name, uint32_t arraySize,
                           uint32_t* childNumber)
{
    if (laidOut_)
        return kErrState;
    if (!validName(name) || arraySize == 0 || arraySize > kMaxArraySize)
        return kErrMissing;
    if (isFailure(placeCheck(true)))
        return kErrNoMemory;
    if (nameUsed(parent, name))
        return kErrExists;
    collectionStore_.emplace_back();
    CollectionNode& c = collectionStore_.back();
    std::memcpy(c.name, name, strnlen(name, kMaxNameLength));
    c.arraySize = arraySize;
    parent.collections.push_back(&c);
    if (childNumber)
        *childNumber = static_cast<uint32_t>(parent.parameters.size() + parent.collections.size() - 1);
    return kOk;
}

namespace {

// Integer bounds of a type; floats use their own range.
struct IntRange {
    int64_t lo;
    int64_t hi;
};

IntRange typeRange(uint32_t type)
{
    switch (type) {
    case kTypeInt8: return {-128, 127};
    case kTypeInt16: return {-32768, 32767};
    case kTypeInt32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case kTypeBit: return {0, 1};
    case kTypeUInt8: return {0, 255};
    case kTypeUInt16: return {0, 65535};
    case kTypeUInt32: return {0, std::numeric_limits<uint32_t>::max()};
    default: return {0, 0};
    }
}

// The numeric value of an integer variant, widened; false for other kinds.
bool integerOf(const OVariant& v, int64_t* out)
{
    if (v.getType() == OVariant::TYPE_INT) {
        *out = static_cast<int32_t>(v.getInteger());
        return true;
    }
    if (v.getType() == OVariant::TYPE_UINT) {
        *out = static_cast<uint32_t>(v.getInteger());
        return true;
    }
    return false;
}

bool floatOf(const OVariant& v, double* out)
{
    switch (v.getType()) {
    case OVariant::TYPE_INT: *out = static_cast<int32_t>(v.getInteger()); return true;
    case OVariant::TYPE_UINT: *out = static_cast<uint32_t>(v.getInteger()); return true;
    case OVariant::TYPE_FLOAT: *out = v.getFloat(); return true;
    default: return false;
    }
}

// An attribute value converted to a cell of the parameter's type; false when
// it cannot be represented.
bool toCell(uint32_t type, const OVariant& v, Cell* cell)
{
    if (type == kTypeFloat) {
        double d;
        if (!floatOf(v, &d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return false;
        cell->f = static_cast<float>(d);
        return true;
    }
    int64_t x;
    if (!integerOf(v, &x))
        return false;
    IntRange r = typeRange(type);
    if (x < r.lo || x > r.hi)
        return false;
    if (valueClassOf(type) == kClassSigned)
        cell->s = static_cast<int32_t>(x);
    else
        cell->u = static_cast<uint32_t>(x);
    return true;
}

double cellAsDouble(uint32_t type, Cell c)
{
    switch (valueClassOf(type)) {
    case kClassSigned: return c.s;
    case kClassFloat: return c.f;
    default: return c.u;
    }
}

} // namespace

Result Tree::addParameter(CollectionNode& parent, const ParameterSpec& spec, uint32_t* childNumber)
{
    if (laidOut_)
        return kErrState;
    if (!validName(spec.name) || spec.arraySize == 0 || spec.arraySize > kMaxArraySize ||
        !isValidTypeCode(spec.type))
        return kErrMissing;
    if (isFailure(placeCheck(false)))
        return kErrNoMemory;
    if (nameUsed(parent, spec.name))
        return kErrExists;

    ParameterNode p;
    std::memcpy(p.name, spec.name, strnlen(spec.name, kMaxNameLength));
    p.arraySize = spec.arraySize;
    p.type = spec.type;
    p.scaling = spec.scaling ? spec.scaling : 1;
    p.kind = spec.kind;

    // Texts go to the string memory; a text that does not fit is refused.
    auto allocText = [&](const char* text, uint32_t length, uint32_t maximum, int32_t* offset,
                         uint32_t* size) -> Result {
        *offset = 0;
        *size = 0;
        if (!text || length == 0)
            return kOk;
        uint32_t n = static_cast<uint32_t>(strnlen(text, length));
        if (n == 0)
            return kOk;
        uint32_t off = 0, sz = 0;
        Result r = strings_.allocString(&off, &sz, text, std::min(n + 1, maximum), true);
        if (isFailure(r))
            return kErrNoMemory;
        *offset = static_cast<int32_t>(off);
        *size = n < maximum ? n : maximum;
        return kOk;
    };
    Result r = allocText(spec.unit, spec.unitLength, kMaxNameLength + 1, &p.unitOffset, &p.unitLength);
    if (isFailure(r))
        return r;
    r = allocText(spec.nameFormat, spec.nameFormatLength, 65, &p.nameFormatOffset, &p.nameFormatLength);
    if (isFailure(r))
        return r;

    if (spec.type == kTypeString) {
        int64_t maxLen = 0;
        if (spec.maximum && integerOf(*spec.maximum, &maxLen) && maxLen >= 0 && maxLen <= 0xFFFF) {
            p.maximum.u = static_cast<uint32_t>(maxLen);
            p.presence |= kHasMaximum;
        }
        p.elementSize = p.maximum.u;
        auto allocDefault = [&](const OVariant* v, Cell* cell, uint8_t bit) -> Result {
            if (!v || v->getType() != OVariant::TYPE_STRING || p.maximum.u == 0)
                return kOk;
            const char* text = v->getString();
            uint32_t off = 0, sz = 0;
            if (isFailure(strings_.allocString(&off, &sz, text ? text : "", p.maximum.u, false)))
                return kErrArgument;
            cell->u = off;
            p.presence |= bit;
            return kOk;
        };
        if (isFailure(allocDefault(spec.defaultValue, &p.defaultValue, kHasDefault)) ||
            isFailure(allocDefault(spec.nominal, &p.nominal, kHasNominal)))
            return kErrArgument;
    } else {
        p.elementSize = spec.type == kTypeBit ? 0 : (spec.type & 0xFF);
        Cell c;
        if (spec.minimum && toCell(spec.type, *spec.minimum, &c)) {
            p.minimum = c;
            p.presence |= kHasMinimum;
        }
        if (spec.maximum && toCell(spec.type, *spec.maximum, &c) &&
            (!p.has(kHasMinimum) || cellAsDouble(p.type, c) >= cellAsDouble(p.type, p.minimum))) {
            p.maximum = c;
            p.presence |= kHasMaximum;
        }
        if (spec.defaultValue && toCell(spec.type, *spec.defaultValue, &c) &&
            (!p.has(kHasMinimum) || cellAsDouble(p.type, c) >= cellAsDouble(p.type, p.minimum)) &&
            (!p.has(kHasMaximum) || cellAsDouble(p.type, c) <= cellAsDouble(p.type, p.maximum))) {
            p.defaultValue = c;
            p.presence |= kHasDefault;
        }
        // A float step must be above 0; an integer step only nonzero (a
        // negative step of a signed parameter makes the same grid).
        if (spec.step && toCell(spec.type, *spec.step, &c) &&
            (spec.type == kTypeFloat ? cellAsDouble(p.type, c) > 0 : cellAsDouble(p.type, c) != 0)) {
            p.step = c;
            p.presence |= kHasStep;
        }
        if (spec.nominal && toCell(spec.type, *spec.nominal, &c)) {
            p.nominal = c;
            p.presence |= kHasNominal;
        }
    }

    // An attribute that breaks the rules is left out and the parameter
    // still defined; say so, since the tree then silently differs from its
    // descriptor.
    const std::pair<const OVariant*, uint8_t> given[] = {
        {spec.minimum, kHasMinimum}, {spec.maximum, kHasMaximum}, {spec.defaultValue, kHasDefault},
        {spec.step, kHasStep}, {spec.nominal, kHasNominal}};
    for (const auto& [value, bit] : given) {
        bool ignored = spec.type == kTypeString && (bit == kHasMinimum || bit == kHasStep);
        if (value && !ignored && !p.has(bit)) {
            mms_log("MMS: attribute 0x%02x of parameter \"%s\" refused\n", bit, p.name);
            if (spec.refusedAttributes)
                ++*spec.refusedAttributes;
        }
    }

    parameterStore_.push_back(p);
    parent.parameters.push_back(&parameterStore_.back());
    if (childNumber)
        *childNumber = static_cast<uint32_t>(parent.parameters.size() - 1);
    return kOk;
}

// ---- layout -------------------------------------------------------------------

namespace {
constexpr uint64_t kLimit = 0xFFFFFFFFull;
enum { kData, kChange, kColl, kElem, kTag, kNode, kCount };
} // namespace

// sizes receives this collection's per-element data, change bits, collection
// bits and element numbers, and its tag bytes and node count (once).
Result Tree::layoutCollection(CollectionNode& c, uint32_t depth, uint64_t* sizes)
{
    if (depth > totals_.depth)
        totals_.depth = depth;
    c.linkSlot = static_cast<uint32_t>(bySlot_.size());
    bySlot_.push_back(&c);

    uint64_t data = 0, bitPending = 0;
    uint64_t change = 1, coll = 1, elem = 0, tag = kCollectionRecordSize, node = 1;
    for (ParameterNode* p : c.parameters) {
        if (p->type == kTypeBit) {
            p->dataOffset = static_cast<uint32_t>(data);
            p->bitPosition = static_cast<uint32_t>(bitPending);
            bitPending += p->arraySize;
            data += bitPending / 8;
            bitPending %= 8;
        } else {
            if (bitPending) {
                ++data;
                bitPending = 0;
            }
            p->dataOffset = static_cast<uint32_t>(data);
            p->bitPosition = 0;
            data += uint64_t(p->arraySize) * p->elementSize;
        }
        p->changeBitBase = static_cast<uint32_t>(change);
        p->elementNumberBase = static_cast<uint32_t>(elem);
        p->tagOffset = static_cast<uint32_t>(tag);
        p->nodeNumber = static_cast<int32_t>(node);
        change += p->arraySize;
        elem += p->arraySize;
        tag += kParameterRecordSize;
        node += 1;
        if (data > kLimit || change > kLimit || elem > kLimit)
            return kErrArgument;
    }
    if (bitPending)
        ++data;
    for (CollectionNode* child : c.collections) {
        child->dataOffset = static_cast<uint32_t>(data);
        child->changeBitBase = static_cast<uint32_t>(change);
        child->collectionBitBase = static_cast<uint32_t>(coll);
        child->elementNumberBase = static_cast<uint32_t>(elem);
        child->tagOffset = static_cast<uint32_t>(tag);
        child->nodeNumberFirst = static_cast<int32_t>(node);
        uint64_t s[kCount] = {};
        Result r = layoutCollection(*child, depth + 1, s);
        if (isFailure(r))
            return r;
        data += s[kData] * child->arraySize;
        change += s[kChange] * child->arraySize;
        coll += s[kColl] * child->arraySize;
        elem += s[kElem] * child->arraySize;
        tag += s[kTag];
        node += s[kNode];
        if (data > kLimit || change > kLimit || coll > kLimit || elem > kLimit || tag > kLimit ||
            node > kLimit)
            return kErrArgument;
    }
    c.dataStride = static_cast<uint32_t>(data);
    c.changeBitsPerElement = static_cast<uint32_t>(change);
    c.collectionBitsPerElement = static_cast<uint32_t>(coll);
    c.elementNumbersPerElement = static_cast<uint32_t>(elem);
    c.tagBytes = static_cast<uint32_t>(tag);
    c.nodeNumberCount = static_cast<uint32_t>(node);
    sizes[kData] = data;
    sizes[kChange] = change;
    sizes[kColl] = coll;
    sizes[kElem] = elem;
    sizes[kTag] = tag;
    sizes[kNode] = node;
    return kOk;
}

static void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
static void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

void Tree::writeTags(const CollectionNode& c, uint8_t* record) const
{
    std::memcpy(record, "COL", 3);
    record[3] = kCollectionRecordSize;
    std::memcpy(record + 4, c.name, kNameSize);
    uint32_t prBytes = static_cast<uint32_t>(c.parameters.size()) * kParameterRecordSize;
    put32(record + 28, prBytes);
    put32(record + 32, c.tagBytes - kCollectionRecordSize - prBytes);
    put32(record + 36, c.dataOffset);
    put32(record + 40, c.dataStride);
    put32(record + 44, c.arraySize);
    for (const ParameterNode* p : c.parameters) {
        uint8_t* pr = record + p->tagOffset;
        std::memcpy(pr, "PR", 2);
        pr[2] = kParameterRecordSize;
        pr[3] = tagClassOf(p->type);
        put16(pr + 4, static_cast<uint16_t>(p->elementSize));
        put16(pr + 6, static_cast<uint16_t>(p->arraySize));
        std::memcpy(pr + 8, p->name, kNameSize);
    }
    for (const CollectionNode* child : c.collections)
        writeTags(*child, record + child->tagOffset);
}

Result Tree::layout()
{
    if (!top_)
        return kErrMissing;
    if (laidOut_)
        return kOk;
    bySlot_.clear();
    totals_ = TreeTotals{};
    top_->dataOffset = 0;
    top_->changeBitBase = 0;
    top_->collectionBitBase = 0;
    top_->elementNumberBase = 0;
    top_->tagOffset = 0;
    top_->nodeNumberFirst = 0;
    uint64_t s[kCount] = {};
    Result r = layoutCollection(*top_, 1, s);
    if (isFailure(r))
        return r;
    totals_.dataSize = static_cast<uint32_t>(s[kData]);
    totals_.changeBits = static_cast<uint32_t>(s[kChange]);
    totals_.collectionBits = static_cast<uint32_t>(s[kColl]);
    totals_.elementCount = static_cast<uint32_t>(s[kElem]);
    totals_.tagSize = static_cast<uint32_t>(s[kTag]);
    totals_.nodeCount = static_cast<uint32_t>(s[kNode]);
    totals_.collectionNodes = static_cast<uint32_t>(bySlot_.size());
    try {
        tagData_.assign(totals_.tagSize, 0);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    writeTags(*top_, tagData_.data());
    std::memset(digest_, 0, sizeof digest_);
    mms_digestHex(digest_, tagData_.data(), tagData_.size());
    laidOut_ = true;
    return kOk;
}

Result Tree::makeSubtreeView(const std::shared_ptr<Tree>& whole, const CollectionNode* node, uint32_t tagOffset,
                             std::shared_ptr<Tree>* out)
{
    if (!whole || !whole->laidOut_ || !node || !out || uint64_t(tagOffset) + node->tagBytes > whole->tagData_.size())
        return kErrArgument;
    std::shared_ptr<Tree> view;
    try {
        view = std::make_shared<Tree>();
        view->tagData_.assign(whole->tagData_.begin() + tagOffset,
                              whole->tagData_.begin() + tagOffset + node->tagBytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    view->parent_ = whole;
    view->top_ = const_cast<CollectionNode*>(node);
    // As a top collection it lies at offset 0 with one element.
    put32(view->tagData_.data() + 36, 0);
    put32(view->tagData_.data() + 44, 1);
    TreeTotals& t = view->totals_;
    t.dataSize = node->dataStride;
    t.changeBits = node->changeBitsPerElement;
    t.collectionBits = node->collectionBitsPerElement;
    t.elementCount = node->elementNumbersPerElement;
    t.tagSize = node->tagBytes;
    t.nodeCount = node->nodeNumberCount;
    // Collections below it take the link slots that follow its own.
    auto walk = [&](auto&& self, const CollectionNode* c, uint32_t depth) -> void {
        view->bySlot_.push_back(c);
        if (depth > t.depth)
            t.depth = depth;
        for (const CollectionNode* child : c->collections)
            self(self, child, depth + 1);
    };
    walk(walk, node, 1);
    t.collectionNodes = static_cast<uint32_t>(view->bySlot_.size());
    view->linkSlotBase_ = node->linkSlot;
    mms_digestHex(view->digest_, view->tagData_.data(), view->tagData_.size());
    view->laidOut_ = true;
    *out = std::move(view);
    return kOk;
}

const CollectionNode* Tree::collectionBySlot(uint32_t slot) const
{
    return slot < bySlot_.size() ? bySlot_[slot] : nullptr;
}

// ---- element primitives ----------------------------------------------------------

namespace {

int64_t loadInt(uint32_t type, const uint8_t* at)
{
    switch (type) {
    case kTypeInt8: { int8_t v; std::memcpy(&v, at, 1); return v; }
    case kTypeInt16: { int16_t v; std::memcpy(&v, at, 2); return v; }
    case kTypeInt32: { int32_t v; std::memcpy(&v, at, 4); return v; }
    case kTypeUInt8: return *at;
    case kTypeUInt16: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case kTypeUInt32: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    default: return 0;
    }
}

void setVariantFromCell(uint32_t type, Cell c, OVariant& out)
{
    switch (valueClassOf(type)) {
    case kClassSigned: out.setInt(c.s); break;
    case kClassFloat: out.setFloat(c.f); break;
    default: out.setUInt(c.u); break;
    }
}

// The replacement for a stored value outside [minimum, maximum].
void substitute(const ParameterNode& prm, bool above, OVariant& out)
{
    if (prm.has(kHasDefault))
        setVariantFromCell(prm.type, prm.defaultValue, out);
    else if (prm.has(kHasNominal))
        setVariantFromCell(prm.type, prm.nominal, out);
    else
        setVariantFromCell(prm.type, above ? prm.maximum : prm.minimum, out);
}

} // namespace

Result readElement(const ParameterNode& prm, const uint8_t* data, const char* strings,
                   const ElementPosition& p, uint32_t i, OVariant& out)
{
    (void)strings;
    if (i >= prm.arraySize)
        return kErrArgument;
    uint32_t byte = 0, bit = 0;
    parameterElementLocation(p, prm, i, &byte, &bit);
    const uint8_t* at = data + byte;
    switch (prm.type) {
    case kTypeBit:
        out.setUInt((*at >> bit) & 1u);
        return kOk;
    case kTypeString: {
        size_t n = strnlen(reinterpret_cast<const char*>(at), prm.elementSize);
        out.setString(reinterpret_cast<const char*>(at), static_cast<unsigned>(n));
        return kOk;
    }
    case kTypeFloat: {
        float f;
        std::memcpy(&f, at, 4);
        if (prm.has(kHasMaximum) && f > prm.maximum.f)
            substitute(prm, true, out);
        else if (prm.has(kHasMinimum) && f < prm.minimum.f)
            substitute(prm, false, out);
        else
            out.setFloat(f);
        return kOk;
    }
    default: {
        int64_t v = loadInt(prm.type, at);
        bool isSigned = prm.valueClass() == kClassSigned;
        int64_t mx = isSigned ? prm.maximum.s : int64_t(prm.maximum.u);
        int64_t mn = isSigned ? prm.minimum.s : int64_t(prm.minimum.u);
        if (prm.has(kHasMaximum) && v > mx)
            substitute(prm, true, out);
        else if (prm.has(kHasMinimum) && v < mn)
            substitute(prm, false, out);
        else if (isSigned)
            out.setInt(static_cast<int32_t>(v));
        else
            out.setUInt(static_cast<uint32_t>(v));
        return kOk;
    }
    }
}

namespace {
// A string element holds at most elementSize characters; its terminator is not stored when full.
Result fittingString(const ParameterNode& prm, const OVariant& value, const char** text, size_t* length)
{
    if (value.getType() != OVariant::TYPE_STRING)
        return kErrArgument;
    *text = value.getString();
    *length = *text ? strnlen(*text, prm.elementSize + 1) : 0;
    if (*length > prm.elementSize)
        return kErrArgument;
    return kOk;
}
} // namespace

Result normalizeValue(const ParameterNode& prm, const OVariant& value, uint32_t rangeFlags,
                      OVariant& normalized)
{
    if (prm.type == kTypeString) {
        const char* text = nullptr;
        size_t n = 0;
        if (Result r = fittingString(prm, value, &text, &n); isFailure(r))
            return r;
        normalized.setString(text ? text : "", static_cast<unsigned>(n));
        return kOk;
    }
    if (prm.type == kTypeBit && prm.has(kHasStep) && (prm.has(kHasNominal) || prm.has(kHasDefault)))
        return kErrArgument;

    Result result = kOk;
    if (prm.type == kTypeFloat) {
        double v;
        if (!floatOf(value, &v) || std::isnan(v))
            return kErrArgument;
        bool onBound = false;
        if (prm.has(kHasMaximum) && v >= prm.maximum.f) {
            if (v > prm.maximum.f) {
                if (rangeFlags & kRefuseAboveMaximum)
                    return kErrEnd;
                result |= kFlagCorrected;
            }
            v = prm.maximum.f;
            onBound = true;
        } else if (prm.has(kHasMinimum) && v <= prm.minimum.f) {
            if (v < prm.minimum.f) {
                if (rangeFlags & kRefuseBelowMinimum)
                    return kErrEnd;
                result |= kFlagCorrected;
            }
            v = prm.minimum.f;
            onBound = true;
        } else if (std::fabs(v) > std::numeric_limits<float>::max()) {
            // Beyond what single precision holds: the type's own bound.
            v = v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
            result |= kFlagCorrected;
            onBound = true;
        }
        if (!onBound && prm.has(kHasStep) && (prm.has(kHasNominal) || prm.has(kHasDefault))) {
            double ref = prm.has(kHasNominal) ? prm.nominal.f : prm.defaultValue.f;
            double st = prm.step.f;
            double rem = mms_fmod(v - ref, st);
            if (rem < 0)
                rem += st;
            if (rem != 0) {
                if (rangeFlags & kRefuseOffStep)
                    return kErrEnd;
                v -= rem;
                // The grid point below may lie under the minimum (or the
                // type's bound); the value then stops at that bound.
                double lowest = prm.has(kHasMinimum) ? prm.minimum.f : -std::numeric_limits<float>::max();
                if (v < lowest)
                    v = lowest;
                result |= kFlagCorrected;
            }
        }
        normalized.setFloat(static_cast<float>(v));
        return result;
    }

    int64_t v;
    if (!integerOf(value, &v))
        return kErrArgument;
    // An unsigned value of 2^31 or more written to a signed parameter counts
    // as above its maximum, a negative one written to an unsigned parameter
    // as below its minimum: the value is compared as it is, not truncated.
    bool isSigned = prm.valueClass() == kClassSigned;
    // A bit stores 1 for any nonzero value; that is no correction.
    if (prm.type == kTypeBit && !prm.has(kHasMaximum) && !prm.has(kHasMinimum))
        v = v != 0 ? 1 : 0;
    IntRange tr = typeRange(prm.type);
    int64_t mx = prm.has(kHasMaximum) ? (isSigned ? prm.maximum.s : int64_t(prm.maximum.u)) : tr.hi;
    int64_t mn = prm.has(kHasMinimum) ? (isSigned ? prm.minimum.s : int64_t(prm.minimum.u)) : tr.lo;
    // Without an attribute the type's own range bounds the value, so nothing
    // is ever stored truncated.
    mx = std::min(mx, tr.hi);
    mn = std::max(mn, tr.lo);
    bool onBound = false;
    if (v >= mx) {
        if (v > mx) {
            if ((rangeFlags & kRefuseAboveMaximum) && prm.has(kHasMaximum))
                return kErrEnd;
            result |= kFlagCorrected;
        }
        v = mx;
        onBound = true;
    } else if (v <= mn) {
        if (v < mn) {
            if ((rangeFlags & kRefuseBelowMinimum) && prm.has(kHasMinimum))
                return kErrEnd;
            result |= kFlagCorrected;
        }
        v = mn;
        onBound = true;
    }
    if (!onBound && prm.has(kHasStep) && (prm.has(kHasNominal) || prm.has(kHasDefault))) {
        int64_t ref = isSigned ? (prm.has(kHasNominal) ? prm.nominal.s : prm.defaultValue.s)
                               : int64_t(prm.has(kHasNominal) ? prm.nominal.u : prm.defaultValue.u);
        int64_t st = isSigned ? prm.step.s : int64_t(prm.step.u);
        if (st < 0)
            st = -st;
        int64_t rem = (v - ref) % st;
        if (rem < 0)
            rem += st;
        if (rem != 0) {
            if (rangeFlags & kRefuseOffStep)
                return kErrEnd;
            v -= rem;
            // Never below the minimum or the type's bound: a grid point under
            // it would be stored out of range or wrap around.
            if (v < mn)
                v = mn;
            result |= kFlagCorrected;
        }
    }
    if (prm.type == kTypeBit)
        normalized.setUInt(v != 0 ? 1u : 0u);
    else if (isSigned)
        normalized.setInt(static_cast<int32_t>(v));
    else
        normalized.setUInt(static_cast<uint32_t>(v));
    return result;
}

Result storeElement(const ParameterNode& prm, uint8_t* data, uint8_t* writerBytes,
                    IDirtyFlagHolder* marker, uint8_t writerId, const ElementPosition& p,
                    uint32_t i, const OVariant& normalized)
{
    if (i >= prm.arraySize)
        return kErrArgument;
    uint32_t byte = 0, bit = 0;
    parameterElementLocation(p, prm, i, &byte, &bit);
    uint8_t* at = data + byte;
    bool changed = false;
    switch (prm.type) {
    case kTypeBit: {
        if (normalized.getType() != OVariant::TYPE_INT && normalized.getType() != OVariant::TYPE_UINT)
            return kErrArgument;
        uint8_t want = normalized.getInteger() != 0 ? 1 : 0;
        if (((*at >> bit) & 1u) != want) {
            *at = static_cast<uint8_t>(want ? (*at | (1u << bit)) : (*at & ~(1u << bit)));
            changed = true;
        }
        break;
    }
    case kTypeString: {
        const char* text = nullptr;
        size_t n = 0;
        if (Result r = fittingString(prm, normalized, &text, &n); isFailure(r))
            return r;
        size_t stored = strnlen(reinterpret_cast<const char*>(at), prm.elementSize);
        if (stored != n || std::memcmp(at, text, n) != 0) {
            std::memset(at, 0, prm.elementSize);
            std::memcpy(at, text, n);
            changed = true;
        }
        break;
    }
    case kTypeFloat: {
        double d;
        if (!floatOf(normalized, &d))
            return kErrArgument;
        float f = static_cast<float>(d);
        if (std::memcmp(at, &f, 4) != 0) {
            std::memcpy(at, &f, 4);
            changed = true;
        }
        break;
    }
    default: {
        int64_t v;
        if (!integerOf(normalized, &v))
            return kErrArgument;
        uint8_t bytes[4];
        uint32_t u = static_cast<uint32_t>(v);
        std::memcpy(bytes, &u, 4);  // little-endian host: the low bytes come first
        if (std::memcmp(at, bytes, prm.elementSize) != 0) {
            std::memcpy(at, bytes, prm.elementSize);
            changed = true;
        }
        break;
    }
    }
    if (!changed)
        return kOk;
    uint32_t cb = p.changeBit + prm.changeBitBase + i;
    if (writerBytes)
        writerBytes[cb] = writerId;
    if (marker)
        marker->markChange(cb);
    return kFlagChanged;
}

Result attributeValue(const ParameterNode& prm, uint8_t which, const char* strings, OVariant& out)
{
    if (prm.type == kTypeString) {
        if (which == kHasMinimum || which == kHasStep)
            return kErrArgument;
        if (which == kHasMaximum) {
            out.setUInt(prm.maximum.u);
            return kOk;
        }
        if (!prm.has(which) || prm.maximum.u == 0 || !strings)
            return kErrAbsent;
        const Cell& c = which == kHasDefault ? prm.defaultValue : prm.nominal;
        const char* text = strings + c.u;
        out.setString(text, static_cast<unsigned>(strnlen(text, prm.maximum.u)));
        return kOk;
    }
    if (!prm.has(which))
        return kErrAbsent;
    Cell c = which == kHasMinimum   ? prm.minimum
             : which == kHasMaximum ? prm.maximum
             : which == kHasDefault ? prm.defaultValue
             : which == kHasStep    ? prm.step
                                    : prm.nominal;
    setVariantFromCell(prm.type, c, out);
    return kOk;
}

} // namespace MMS
