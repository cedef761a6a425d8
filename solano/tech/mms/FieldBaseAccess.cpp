// MMS::Base: writing and reading parameter values.
#include "FieldBaseOps.h"

namespace MMS {

using namespace detail;

// ---- writes -----------------------------------------------------------------

Result Base::setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                        ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrmById(value, ids, indices, levels, writerOf(writerTask),
                                      fieldTranslateOptions(option, option2), checker, notice);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                    uint32_t writerTask, uint32_t option2, ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrm(value, path, pathLength, indices, indexCount, writerOf(writerTask),
                                  fieldTranslateOptions(option, option2), checker, notice);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::fullRange(Root* root, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t* from,
                       uint32_t* to)
{
    if (levels > kMaxLevels || (levels && !indices))
        return kErrArgument;
    uint32_t highest[kMaxLevels] = {};
    if (Result r = root->getNodeInfoById(ids, levels, nullptr, nullptr, nullptr, nullptr, highest); isFailure(r))
        return r;
    for (uint32_t k = 0; k < levels; ++k) {
        const bool every = indices[k] == 0xFFFFFFFFu;
        from[k] = every ? 0 : indices[k];
        to[k] = every ? highest[k] : indices[k];
    }
    return kOk;
}

Result Base::setPrmArrayRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                  const uint32_t* from, const uint32_t* to, uint32_t levels, bool sameValue,
                                  bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                                  const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    const Result r = root->setPrmArrayById(const_cast<OVariantArray*>(&values), ids, from, to, levels, sameValue,
                                           writerOf(writerTask), writerBytes, fieldTranslateOptions(option, option2),
                                           checker, notice, false);
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                             const uint32_t* indices, uint32_t levels, bool sameValue, bool notifyWriter,
                             uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                             ISetChecker* checker)
{
    MMS_ROOT(kReady)
    uint32_t from[kMaxLevels], to[kMaxLevels];
    if (Result r = fullRange(root, ids, indices, levels, from, to); isFailure(r))
        return r;
    return setPrmArrayRangeById(values, rootId, ids, from, to, levels, sameValue, notifyWriter, option, writerTask,
                                option2, writerBytes, checker);
}

Result Base::setPrmArray(const OVariantArray& values, const char* rootId, const char* path, uint32_t pathLength,
                         const uint32_t* indices, uint32_t indexCount, bool sameValue, bool notifyWriter,
                         uint32_t option, uint32_t writerTask, uint32_t option2, const uint8_t* writerBytes,
                         ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (ids.n && (!indices || indexCount < ids.n))
        return kErrNotFound;
    return setPrmArrayById(values, rootId, ids.v, indices, ids.n, sameValue, notifyWriter, option, writerTask,
                           option2, writerBytes, checker);
}

Result Base::setPrmArrayRange(const OVariantArray& values, const char* rootId, const char* path,
                              uint32_t pathLength, const uint32_t* from, const uint32_t* to, uint32_t levels,
                              bool sameValue, bool notifyWriter, uint32_t option, uint32_t writerTask,
                              uint32_t option2, const uint8_t* writerBytes, ISetChecker* checker)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return setPrmArrayRangeById(values, rootId, ids.v, from, to, ids.n, sameValue, notifyWriter, option,
                                writerTask, option2, writerBytes, checker);
}

Result Base::setDefaultPrmsById(const char* rootId, const uint32_t* ids, uint32_t levels, const uint32_t*, bool,
                                uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    MMS_ROOT(kReady)
    const ChangeNotice notice{option, writerTask, notifyWriter};
    Result r = root->setDefaultPrmsById(ids, levels, true, writerOf(writerTask), notice);
    if (r == kErrAbsent)
        r = kOk;  // parameters without a default keep their values
    raise(r, notifyWriter, writerTask, root);
    return r;
}

Result Base::setDefaultPrmsOfPath(const char* rootId, const char* path, uint32_t pathLength,
                                  const uint32_t* indices, bool everyElement, uint32_t option, bool notifyWriter,
                                  uint32_t writerTask)
{
    MMS_PATH(kReady)
    return setDefaultPrmsById(rootId, ids.v, ids.n, indices, everyElement, option, notifyWriter, writerTask);
}

Result Base::setDefaultPrms(const char* rootId, uint32_t option, bool notifyWriter, uint32_t writerTask)
{
    return setDefaultPrmsById(rootId, nullptr, 0, nullptr, true, option, notifyWriter, writerTask);
}

Result Base::checkPrmValueById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t*,
                               uint32_t levels, uint32_t rangeFlags)
{
    MMS_ROOT(kReady)
    return root->checkPrmValueById(value, ids, levels, rangeFlags);
}

Result Base::checkPrmValue(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                           const uint32_t*, uint32_t, uint32_t rangeFlags)
{
    MMS_PATH(kReady)
    return root->checkPrmValueById(value, ids.v, ids.n, rangeFlags);
}

// ---- reads ------------------------------------------------------------------

Result Base::getPrmById(OVariant* value, uint8_t* writerByte, const char* rootId, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrmById(value, writerByte, ids, indices, levels, clear, taskId);
}

Result Base::getPrm(OVariant* value, uint8_t* writerByte, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrm(value, writerByte, path, pathLength, indices, indexCount, clear, taskId);
}

Result Base::getPrmArrayExById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes,
                               uint32_t expectedCount, const char* rootId, const uint32_t* ids, const uint32_t* from,
                               const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_ROOT(kReady)
    return root->getPrmArrayExById(values, changeBits, writerBytes, expectedCount, ids, from, to, levels, clear,
                                   taskId);
}

Result Base::getPrmArrayById(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                             const uint32_t* ids, const uint32_t* from, const uint32_t* to, uint32_t levels,
                             bool clear, uint32_t taskId)
{
    return getPrmArrayExById(values, changeBits, writerBytes, 0, rootId, ids, from, to, levels, clear, taskId);
}

Result Base::getPrmArrayEx(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, uint32_t expectedCount,
                           const char* rootId, const char* path, uint32_t pathLength, const uint32_t* from,
                           const uint32_t* to, uint32_t levels, bool clear, uint32_t taskId)
{
    MMS_PATH(kReady)
    if (levels < ids.n)
        return kErrNotFound;
    return root->getPrmArrayExById(values, changeBits, writerBytes, expectedCount, ids.v, from, to, ids.n, clear,
                                   taskId);
}

Result Base::getPrmArray(OVariantArray* values, uint8_t* changeBits, uint8_t* writerBytes, const char* rootId,
                         const char* path, uint32_t pathLength, const uint32_t* from, const uint32_t* to,
                         uint32_t levels, bool clear, uint32_t taskId)
{
    return getPrmArrayEx(values, changeBits, writerBytes, 0, rootId, path, pathLength, from, to, levels, clear,
                         taskId);
}

#undef MMS_PATH
#undef MMS_ROOT

} // namespace MMS
