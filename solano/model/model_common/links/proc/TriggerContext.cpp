#include "TriggerContext.h"

#include "Field.h"
#include "LinkResult.h"

namespace ParameterProc {

using ParameterLink::kLinkFailure;

MMS::IField* TriggerContext::fieldOf(uint32_t row) const
{
    return row < rowCount && fields ? fields[row] : nullptr;
}

uint32_t TriggerContext::getValue(OVariant* value, uint32_t row, const uint32_t* at) const
{
    MMS::IField* field = fieldOf(row);
    if (!at || !field)
        return kLinkFailure;
    return field->getPrmById(value, nullptr, table[row].rootId, rowIds[row], at, rowLevels[row], false,
                             args.writerTask);
}

uint32_t TriggerContext::setValue(const OVariant& value, uint32_t row, const uint32_t* at) const
{
    MMS::IField* field = fieldOf(row);
    if (!at || !field)
        return kLinkFailure;
    return field->setPrmById(value, table[row].rootId, rowIds[row], at, rowLevels[row], args.notifyWriter, option(),
                             args.writerTask, args.option2, args.checker);
}

uint32_t TriggerContext::getValues(OVariantArray* values, uint32_t row, const uint32_t* from, const uint32_t* to) const
{
    MMS::IField* field = fieldOf(row);
    if (!from || !to || !field)
        return kLinkFailure;
    return field->getPrmArrayById(values, nullptr, nullptr, table[row].rootId, rowIds[row], from, to, rowLevels[row],
                                  false, args.writerTask);
}

uint32_t TriggerContext::setValues(const OVariantArray& values, uint32_t row, const uint32_t* from,
                                   const uint32_t* to, bool fill) const
{
    MMS::IField* field = fieldOf(row);
    if (!from || !to || !field)
        return kLinkFailure;
    return field->setPrmArrayRangeById(values, table[row].rootId, rowIds[row], from, to, rowLevels[row], fill,
                                       args.notifyWriter, option(), args.writerTask, args.option2, nullptr,
                                       args.checker);
}

uint32_t TriggerContext::getElementCount(uint32_t* count, uint32_t row, uint32_t level) const
{
    MMS::IField* field = fieldOf(row);
    if (!count || !field)
        return kLinkFailure;
    return field->getArraySizeById(count, table[row].rootId, rowIds[row], level + 1);
}

} // namespace ParameterProc
