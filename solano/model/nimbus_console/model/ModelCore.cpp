#include "ModelCore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Facade.h"
#include "ModelAccess.h"
#include "ModelDefineInterface.h"

#include "ModelResults.h"

namespace ModelFramework {

namespace {

constexpr uint32_t kMinimumDepth = 5;

// A path or node the memory does not know ("not found", "no entry"): the
// address matched nothing. Any other failure is the memory's own.
bool notFound(uint32_t r)
{
    return (r & 0xFF) == (MMS::kErrNotFound & 0xFF) || (r & 0xFF) == (MMS::kErrNoEntry & 0xFF);
}

uint32_t nowMs()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool isFailure(uint32_t r)
{
    return (r & 0x80000000u) != 0;
}

} // namespace

ModelCore::ModelCore(IModelAccess* access, uint8_t clearOnRead, const char* name, bool pacing, IdleCallback idle)
    : idle_(idle), access_(access), clearOnRead_(clearOnRead), depth_(kMinimumDepth), pacing_(pacing)
{
    if (!access_) {
        depth_ = 0;
    } else {
        readRoots();
        for (const std::string& id : rootIds_) {
            access_->getRootChangedFlag(id.c_str(), true);
            registries_[id];
        }
    }
    name_ = name ? name : "";
}

ModelCore::~ModelCore() = default;

void ModelCore::readRoots()
{
    rootIds_.clear();
    uint32_t count = 0;
    if (isFailure(access_->getRootNum(&count)))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        if (isFailure(access_->getRootId(id, i)))
            continue;
        rootIds_.emplace_back(id, strnlen(id, sizeof id));
        uint32_t levels = 0;
        if (!isFailure(access_->getMaxLevelCount(&levels, rootIds_.back().c_str())) && levels > depth_)
            depth_ = levels;
    }
}

bool ModelCore::hasNoIndices(const char* text)
{
    return text && std::strchr(text, ':') == nullptr;
}

const char* ModelCore::getRootIdForCard(uint32_t cardIndex)
{
    if (cardIndex == kNoCard)
        return rootIds_.empty() ? nullptr : rootIds_.front().c_str();
    for (uint32_t kind = 0; kind < 3; ++kind) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%s%u", UI::getCardKindName(kind), cardIndex);
        // The whole id: card 1 must not take a root "PX12" listed before "PX1".
        for (const std::string& id : rootIds_)
            if (id == prefix)
                return id.c_str();
    }
    return nullptr;
}

uint32_t ModelCore::getRootCount(uint32_t* count)
{
    if (!count)
        return kUnregistered;
    *count = uint32_t(rootIds_.size());
    return 0;
}

const char* ModelCore::getRootIdAt(uint32_t position)
{
    return position < rootIds_.size() ? rootIds_[position].c_str() : nullptr;
}

uint32_t ModelCore::getIdArraySize(uint32_t* error)
{
    if (error)
        *error = access_ ? 0 : kNoCore;
    return 2 * depth_ + 1;
}

uint32_t ModelCore::setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, const OVariant& value,
                                       uint32_t option)
{
    if (!access_)
        return kUnregistered;
    if (!array || words < 2 * depth_ + 1)
        return kNoCore;
    const uint32_t r = access_->setPrmById(value, rootIdText, array + 1, array + 1 + depth_, array[0], option);
    return isFailure(r) ? kUnregistered : 0;
}

OVariant ModelCore::getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t flag,
                                       uint32_t option, uint32_t* error)
{
    OVariant value;
    const uint32_t r = readValueById(rootIdText, array, words, flag, option, &value);
    if (error)
        *error = r;
    return value;
}

uint32_t ModelCore::readValueById(const char* rootIdText, const uint32_t* array, uint32_t words, uint32_t flag,
                                  uint32_t option, OVariant* out) const
{
    *out = OVariant();
    if (!access_)
        return kUnregistered;
    if (!array || words < 2 * depth_ + 1)
        return kNoCore;
    const uint32_t levels = array[0];
    OVariant value;
    const uint32_t r = access_->getPrmById(&value, option, rootIdText, levels ? array + 1 : nullptr,
                                           levels ? array + 1 + depth_ : nullptr, levels, flag != 0);
    if (isFailure(r))
        return kUnregistered;
    *out = std::move(value);
    return 0;
}

uint32_t ModelCore::readValueByIdKept(const char* rootIdText, const uint32_t* array, uint32_t words,
                                     DeviceControl::KeptLinkAnswer& kept, OVariant* out) const
{
    *out = OVariant();
    if (!access_)
        return kUnregistered;
    if (!array || words < 2 * depth_ + 1)
        return kNoCore;
    const uint32_t levels = array[0];
    // Read straight into out: a failed read leaves it empty again.
    const uint32_t r = access_->getPrmByIdKept(out, rootIdText, levels ? array + 1 : nullptr,
                                               levels ? array + 1 + depth_ : nullptr, levels, kept);
    if (isFailure(r)) {
        *out = OVariant();
        return kUnregistered;
    }
    return 0;
}

bool ModelCore::readKeptUnlinked(const uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                                 OVariant* out) const
{
    if (!access_ || !kept.unlinked || !array || words < 2 * depth_ + 1)
        return false;
    // The element is kept for the ids and indices it was resolved from:
    // this array must name exactly those.
    const uint32_t levels = array[0];
    if (levels > depth_ || levels != kept.element.levels)
        return false;
    for (uint32_t k = 0; k < levels; ++k)
        if (array[1 + k] != kept.element.ids[k] || array[1 + depth_ + k] != kept.element.indices[k])
            return false;
    return access_->readKeptUnlinked(out, kept);
}

uint32_t ModelCore::getLevelCount(uint32_t* array, uint32_t words)
{
    return array && words >= 2 * depth_ + 1 ? array[0] : 0;
}

uint32_t ModelCore::getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                                 uint32_t* error)
{
    if (!array || words < 2 * depth_ + 1) {
        if (error)
            *error = kNoMatch;
        return 0;
    }
    if (level == 0 || level > array[0] || !access_) {
        if (error)
            *error = kUnregistered;
        return 0;
    }
    uint32_t count = 0;
    const uint32_t r = access_->getArraySizeById(&count, rootIdText, array + 1, level);
    if (isFailure(r)) {
        if (error)
            *error = notFound(r) ? kNoMatch : kNoCore;
        return 0;
    }
    if (error)
        *error = 0;
    return count;
}

uint32_t ModelCore::setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index)
{
    if (!array || words < 2 * depth_ + 1)
        return kNoMatch;
    if (level == 0 || level > array[0])
        return kUnregistered;
    array[depth_ + level] = index;
    return 0;
}

uint32_t ModelCore::getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error)
{
    if (!array || words < 2 * depth_ + 1) {
        if (error)
            *error = kNoMatch;
        return 0;
    }
    if (level == 0 || level > array[0]) {
        if (error)
            *error = kUnregistered;
        return 0;
    }
    if (error)
        *error = 0;
    return array[depth_ + level];
}

uint32_t ModelCore::getNodeIds(uint32_t* array, uint32_t words, const char* rootIdText, const char* path,
                               uint32_t length, std::vector<uint32_t>*)
{
    if (!access_)
        return kNoCore;
    if (!array || !path)
        return kNullArgument;
    if (length == 0)
        return kNoMatch;
    if (words < 2 * depth_ + 1)
        return kTooShort;
    if (words < 3)
        return kNoMatch;
    std::memset(array, 0, words * sizeof(uint32_t));
    // Each ":" run is dropped from the path and gives the index of the level
    // it stands at; a level written without one keeps index 0, so
    // "Surround/DownMix:0/SurroundBus:3" gives 0, 0, 3 and not 0, 3, 0.
    std::string stripped;
    uint32_t level = 0;
    bool named = false;  // the current level has a name character yet
    const size_t end = strnlen(path, length);
    for (size_t i = 0; i < end;) {
        if (path[i] == ':') {
            size_t j = i + 1;
            while (j < end && path[j] != '/')
                ++j;
            if (level < depth_)
                array[1 + depth_ + level] = uint32_t(std::strtoul(std::string(path + i + 1, j - i - 1).c_str(),
                                                                  nullptr, 10));
            i = j;
            continue;
        }
        if (path[i] == '/') {
            if (named)
                ++level;
            named = false;
        } else {
            named = true;
        }
        stripped.push_back(path[i]);
        ++i;
    }
    uint32_t levels = 0;
    const uint32_t r = access_->getNodeIds(array + 1, &levels, depth_, rootIdText, stripped.c_str(),
                                           uint32_t(stripped.size() + 1));
    if (isFailure(r))
        return notFound(r) ? kNoMatch : kUnregistered;
    array[0] = levels;
    return 0;
}

uint32_t ModelCore::getChildCount(const char* rootIdText, const char* path, uint32_t size, uint32_t* error)
{
    if (!access_)
        return 0;
    uint32_t count = 0;
    const uint32_t r = access_->getChildCount(&count, rootIdText, path, size);
    if (isFailure(r)) {
        if (error)
            *error = kUnregistered;
        return 0;
    }
    if (error)
        *error = 0;
    return count;
}

const char* ModelCore::getChildName(const char* rootIdText, const char* path, uint32_t size, uint32_t child,
                                    uint32_t* nameLength, uint32_t* error)
{
    uint32_t e = 0;
    if (!access_)
        e = kNoCore;
    if (size == 0)
        e = kTooShort;
    if (!path)
        e = kNullArgument;
    if (e) {
        if (error)
            *error = e;
        return "";
    }
    std::memset(childName_, 0, sizeof childName_);
    if (isFailure(access_->getChildName(childName_, rootIdText, path, size, child))) {
        if (error)
            *error = kUnregistered;
        return "";
    }
    if (error)
        *error = 0;
    if (nameLength)
        *nameLength = uint32_t(strnlen(childName_, sizeof childName_) + 1);
    return childName_;
}

uint32_t ModelCore::getChildNodeInfo(const char* rootIdText, const char* path, uint32_t size, uint32_t child,
                                     uint32_t* error)
{
    uint32_t e = 0;
    if (!access_)
        e = kUnregistered;
    if (size == 0)
        e = kTooShort;
    if (!path)
        e = kNullArgument;
    if (e) {
        if (error)
            *error = e;
        return 0;
    }
    char name[24] = {};
    std::string text(path, strnlen(path, size));
    if (isFailure(access_->getChildName(name, rootIdText, path, size, child))) {
        if (error)
            *error = kUnregistered;
        return 0;
    }
    if (text.empty() || text.back() != '/')
        text += '/';
    text += std::string(name, strnlen(name, sizeof name));
    uint32_t word = 0;
    if (isFailure(access_->getArraySize(&word, rootIdText, text.c_str(), uint32_t(text.size() + 1)))) {
        if (error)
            *error = kUnregistered;
        return 0;
    }
    if (error)
        *error = 0;
    return word;
}

bool ModelCore::isSameNode(const uint32_t* a, const uint32_t* b)
{
    if (!a || !b || a[0] != b[0])
        return false;
    return std::memcmp(a + 1, b + 1, a[0] * sizeof(uint32_t)) == 0;
}

uint32_t ModelCore::forEachElement(const char* path, uint32_t size, uint32_t match, IElementVisitor* visitor)
{
    if (!path || !visitor || !visitor->hasTarget() || !access_)
        return 0;
    uint32_t ids[5] = {}, levels = 0;
    const std::string text(path, strnlen(path, size ? size : 0xFFFF));
    uint32_t r = access_->getNodeIds(ids, &levels, 5, nullptr, text.c_str(), uint32_t(text.size() + 1));
    if (isFailure(r))
        return r;
    std::vector<uint32_t> indices(levels, 0);
    // Odometer walk, last level fastest; each level's size with the outer
    // indices fixed.
    std::vector<uint32_t> sizes(levels, 0);
    for (uint32_t l = 0; l < levels; ++l) {
        r = access_->getArraySizeById(&sizes[l], nullptr, ids, l + 1);
        if (isFailure(r))
            return r;
        if (sizes[l] == 0)
            return 0;
    }
    for (;;) {
        OVariant value;
        r = access_->getPrmById(&value, 0, nullptr, ids, indices.data(), levels, false);
        if (isFailure(r))
            return r;
        std::vector<uint32_t> reported = indices;
        if (!reported.empty())
            reported[0] = (reported[0] & 0x00FFFFFFu) | (match << 24);
        r = visitor->visit(value, reported);
        if (isFailure(r))
            return r;
        uint32_t l = levels;
        while (l > 0) {
            --l;
            if (++indices[l] < sizes[l])
                break;
            indices[l] = 0;
            if (l == 0)
                return 0;
        }
        if (levels == 0)
            return 0;
    }
}

uint32_t ModelCore::getModelAccess(const char* text, IModelAccess** access)
{
    if (!text)
        return kNullArgument;
    if (access)
        *access = access_;
    return 0;
}

uint32_t ModelCore::setDefaultPrmsAll()
{
    return access_ ? access_->setDefaultPrms() : kFailed;
}

uint32_t ModelCore::swapLocalCopies(uint32_t flag)
{
    return access_ ? access_->swapLocalCopy(flag) : kFailed;
}

uint32_t ModelCore::syncLocalCopies(uint32_t flag)
{
    return access_ ? access_->syncLocalCopy(flag) : kFailed;
}

uint32_t ModelCore::createLocalCopies()
{
    return access_ ? access_->createLocalCopy() : kFailed;
}

uint32_t ModelCore::deleteLocalCopies()
{
    return access_ ? access_->deleteLocalCopy() : kFailed;
}

bool ModelCore::observedNode(const char* rootIdText, const uint32_t* array, uint32_t words, Registries** registries,
                             NodeKey* key)
{
    if (!rootIdText || !array || words == 0)
        return false;
    auto it = registries_.find(rootIdText);
    if (it == registries_.end())
        return false;
    const uint32_t levels = array[0] < depth_ ? array[0] : depth_;
    *registries = &it->second;
    key->assign(array, array + 1 + levels);
    return true;
}

uint32_t ModelCore::addObservation(const char* rootIdText, IModelNodeObserverInternal* observer, uint32_t cookie,
                                   const uint32_t* array, uint32_t words, uint32_t kind)
{
    Registries* registries = nullptr;
    NodeKey key;
    if (!observedNode(rootIdText, array, words, &registries, &key))
        return kFailed;
    if (kind == 0) {
        auto& list = registries->nodes[key];
        for (NodeRegistration& r : list)
            if (r.removed) {
                r = NodeRegistration{false, ~passCounter_, cookie, observer};
                return 0;
            }
        list.push_back(NodeRegistration{false, 0, cookie, observer});
    } else {
        auto& list = registries->plain[key].registrations;
        for (PlainRegistration& r : list)
            if (r.removed) {
                r = PlainRegistration{false, cookie, observer};
                return 0;
            }
        list.push_back(PlainRegistration{false, cookie, observer});
    }
    return 0;
}

uint32_t ModelCore::removeObservation(const char* rootIdText, IModelNodeObserverInternal* observer, uint32_t cookie,
                                      const uint32_t* array, uint32_t words, uint32_t kind)
{
    Registries* registries = nullptr;
    NodeKey key;
    if (!observedNode(rootIdText, array, words, &registries, &key))
        return kFailed;
    if (kind == 0) {
        for (NodeRegistration& r : registries->nodes[key])
            if (r.cookie == cookie && r.observer == observer)
                r.removed = true;
    } else {
        for (PlainRegistration& r : registries->plain[key].registrations)
            if (r.cookie == cookie && r.observer == observer)
                r.removed = true;
    }
    return 0;
}

void ModelCore::pace()
{
    if (!pacing_)
        return;
    const uint32_t now = nowMs();
    if (now - lastPacing_ > 20) {
        if (idle_)
            idle_();
        lastPacing_ = nowMs();
    }
}

uint32_t ModelCore::pass(bool onlyUnflagged, bool clear, bool deliver)
{
    ++passCounter_;
    lastPacing_ = nowMs();
    if (!access_)
        return 0;
    for (auto& [rootId, registries] : registries_) {
        if (registries.nodes.empty() && registries.plain.empty())
            continue;
        for (;;) {
            OVariant value;
            uint8_t flag = 0;
            std::vector<uint32_t> ids(depth_, 0), indices(depth_, 0);
            uint32_t levels = 0;
            if (isFailure(access_->getNextChangedPrm(&value, &flag, ids.data(), indices.data(), &levels, depth_,
                                                     rootId.c_str(), clear)))
                break;
            if (!deliver || (onlyUnflagged && flag != 0))
                continue;
            NodeKey key;
            key.push_back(levels);
            key.insert(key.end(), ids.begin(), ids.begin() + levels);
            const std::vector<uint32_t> elementIndices(indices.begin(), indices.begin() + levels);
            auto nodes = registries.nodes.find(key);
            if (nodes != registries.nodes.end()) {
                const std::vector<NodeRegistration> snapshot = nodes->second;
                for (size_t i = 0; i < snapshot.size(); ++i) {
                    const NodeRegistration& r = snapshot[i];
                    if (r.removed || r.pass == passCounter_ || !r.observer)
                        continue;
                    if (r.observer->getIndexFilter() != elementIndices)
                        continue;
                    if (i < nodes->second.size())
                        nodes->second[i].pass = passCounter_;
                    r.observer->notifyFromCore(r.cookie, value, elementIndices, name_.c_str());
                }
                pace();
            }
            auto plain = registries.plain.find(key);
            if (plain != registries.plain.end()) {
                plain->second.lastPass = passCounter_;
                const std::vector<PlainRegistration> snapshot = plain->second.registrations;
                for (const PlainRegistration& r : snapshot)
                    if (!r.removed && r.observer)
                        r.observer->notifyFromCore(r.cookie, value, elementIndices, name_.c_str());
                pace();
            }
        }
        pace();
    }
    return 0;
}

uint32_t ModelCore::notifyChanges(bool onlyUnflagged)
{
    return pass(onlyUnflagged, clearOnRead_ != 0, true);
}

uint32_t ModelCore::drainChanges()
{
    return pass(false, true, false);
}

uint32_t ModelCore::updateCardRoot(uint16_t action, const char* rootIdText)
{
    if (!rootIdText || (action != 0 && action != 1))
        return kUnregistered;
    if (action == 1) {
        if (registries_.count(rootIdText))
            return kFailed;
        registries_[rootIdText];
    } else {
        if (!registries_.erase(rootIdText))
            return kFailed;
    }
    if (access_) {
        const uint32_t depth = depth_;
        readRoots();
        if (depth_ < depth)
            depth_ = depth;
    }
    return 0;
}

uint32_t ModelCore::queryRoot(char* name24, const char* rootIdText)
{
    if (!name24 || !rootIdText)
        return kNullArgument;
    if (!access_ || isFailure(access_->getNodeName(name24, rootIdText, nullptr, 0)))
        return kUnregistered;
    return 0;
}

} // namespace ModelFramework
