#include <mutex>

#include "IMirroringDoc.h"

namespace Mirroring {

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<IMirroringDoc> null = std::make_shared<NullMirroringDoc>();
    std::shared_ptr<IMirroringDoc> current = null;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<IMirroringDoc> getMirroringDoc()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.current;
}

uint32_t setMirroringDoc(std::shared_ptr<IMirroringDoc> doc)
{
    if (!doc)
        return 0x80000000;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.current = std::move(doc);
    return 0;
}

void resetMirroringDoc()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.current = r.null;
}

} // namespace Mirroring
