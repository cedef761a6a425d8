#include "UIModelAccessors.h"

#include <mutex>

#include "ModelResults.h"

namespace UILib {

using ModelFramework::kFailed;

namespace {


void write(uint32_t* data, int32_t position, uint32_t value)
{
    if (position >= 0)
        data[position] = value;
}

} // namespace

uint32_t ModelAccessorBase::setArguments(uint32_t* indexData, uint32_t, uint32_t, uint32_t)
{
    return indexData ? 0 : kFailed;
}

uint32_t ModelAccessorForSel::setArguments(uint32_t* indexData, uint32_t, uint32_t first, uint32_t second)
{
    if (!indexData)
        return kFailed;
    write(indexData, first_, first);
    write(indexData, second_, second);
    return 0;
}

uint32_t ModelAccessorForCourse::setArguments(uint32_t* indexData, uint32_t, uint32_t first, uint32_t)
{
    if (!indexData)
        return kFailed;
    write(indexData, argument_, first);
    return 0;
}

uint32_t ModelAccessorForIO::setArguments(uint32_t* indexData, uint32_t, uint32_t first, uint32_t second)
{
    if (!indexData)
        return kFailed;
    write(indexData, first_, first);
    write(indexData, second_, second);
    return 0;
}

uint32_t ModelAccessorForCourse::getValue(uint32_t course, OVariant* result, bool scaled)
{
    if (!indexData_ || position_ >= indices_.size() || !result)
        return kFailed;
    indexData_[position_] = course;
    OVariant value = accessors_[0].getValue(indices_, 0, scaled);
    result->take(value);
    return 0;
}

OVariant ModelAccessorForCourse::getValue(uint32_t course)
{
    OVariant value;
    getValue(course, &value, false);
    return value;
}

bool ModelAccessorForCourse::isChanged(uint32_t course)
{
    if (!indexData_ || position_ >= indices_.size())
        return false;
    indexData_[position_] = course;
    return accessors_[0].isChanged(indexData_, uint32_t(indices_.size()));
}

ModelAccessorCollectionNimbus::ModelAccessorCollectionNimbus()
{
    members_.reserve(kMembers);
    auto sel = [&](size_t n, int32_t a = -1, int32_t b = -1) {
        for (size_t i = 0; i < n; ++i)
            members_.push_back(std::make_unique<ModelAccessorForSel>(a, b));
    };
    auto course = [&](size_t n, int32_t a = -1) {
        for (size_t i = 0; i < n; ++i)
            members_.push_back(std::make_unique<ModelAccessorForCourse>(a));
    };
    auto io = [&](size_t n, size_t a, size_t b, int32_t x = -1, int32_t y = -1) {
        for (size_t i = 0; i < n; ++i)
            members_.push_back(std::make_unique<ModelAccessorForIO>(a, b, x, y));
    };
    auto plain = [&](size_t n) {
        for (size_t i = 0; i < n; ++i)
            members_.push_back(std::make_unique<PlainAccessor>());
    };
    sel(24);           // 0-23
    sel(1, 2);         // 24
    sel(4);            // 25-28
    sel(2, 1);         // 29-30
    sel(1, 1, 2);      // 31
    sel(6);            // 32-37
    sel(12, 1);        // 38-49
    sel(2);            // 50-51
    sel(12, 2);        // 52-63
    sel(22, 2, 3);     // 64-85
    sel(2, 1);         // 86-87
    sel(82, 1, 2);     // 88-169
    sel(4);            // 170-173
    plain(1);          // 174
    course(1);         // 175
    sel(26, 1);        // 176-201
    sel(12);           // 202-213
    sel(2, 2);         // 214-215
    sel(4);            // 216-219
    sel(1, 3);         // 220
    sel(1);            // 221
    plain(2);          // 222-223
    course(1);         // 224
    sel(1, 2);         // 225
    sel(17);           // 226-242
    plain(10);         // 243-252
    sel(1);            // 253
    plain(30);         // 254-283
    sel(5);            // 284-288
    plain(11);         // 289-299
    sel(1, 1);         // 300
    sel(1);            // 301
    plain(35);         // 302-336
    course(6);         // 337-342
    course(1, 0);      // 343
    course(1);         // 344
    plain(1);          // 345
    course(1);         // 346
    plain(3);          // 347-349
    course(1);         // 350
    plain(1);          // 351
    course(1);         // 352
    course(1, 2);      // 353
    plain(1);          // 354
    course(1);         // 355
    plain(2);          // 356-357
    course(10, 1);     // 358-367
    course(3);         // 368-370
    sel(3);            // 371-373
    plain(4);          // 374-377
    io(12, 2, 8, 0, 1);  // 378-389
    io(1, 2, 8);       // 390
    io(2, 2, 8, 0);    // 391-392
    io(4, 2, 8, 0, 1);   // 393-396
    io(9, 1, 2, 0, 1);   // 397-405
    io(2, 1, 2, 0);    // 406-407
    io(4, 1, 2, 0, 1);   // 408-411
    plain(31);         // 412-442
    sel(1);            // 443
}

ModelAccessorCollectionNimbus::~ModelAccessorCollectionNimbus()
{
    // Members are destroyed in the reverse order of their construction.
    while (!members_.empty())
        members_.pop_back();
}

int32_t ModelAccessorCollectionNimbus::getNumberValue()
{
    return int32_t(members_[433]->accessor().getValue(0, false).getInteger());
}

bool ModelAccessorCollectionNimbus::isNumberChanged()
{
    const uint32_t indices[2] = {0, 0};
    return members_[433]->accessor().isChanged(indices, 2);
}

int32_t ModelAccessorCollectionNimbus::getFlagValue()
{
    return int32_t(members_[174]->accessor().getValue(0, false).getInteger());
}

bool ModelAccessorCollectionNimbus::isFlagChanged()
{
    const uint32_t indices[2] = {0, 0};
    return members_[174]->accessor().isChanged(indices, 2);
}

int32_t ModelAccessorCollectionNimbus::getCourseFlagValue(uint32_t course)
{
    auto& member = static_cast<ModelAccessorForCourse&>(*members_[175]);
    return int32_t(member.getValue(course).getInteger());
}

bool ModelAccessorCollectionNimbus::isCourseFlagChanged(uint32_t course)
{
    return static_cast<ModelAccessorForCourse&>(*members_[175]).isChanged(course);
}

ModelAccessorCollectionNimbus& getModelAccessorCollection(uint32_t side)
{
    static std::mutex creation;
    static std::unique_ptr<ModelAccessorCollectionNimbus> collections[3];
    const size_t slot = side == 1 ? 0 : (side == 2 ? 1 : 2);
    std::lock_guard<std::mutex> lock(creation);
    if (!collections[slot])
        collections[slot] = std::make_unique<ModelAccessorCollectionNimbus>();
    return *collections[slot];
}

} // namespace UILib
