#include "HostBuilder.h"

#include <kestrel/Interfaces.h>

#include "rack/ModelRack.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;

int32_t shiftKeys(const uint32_t* in, uint32_t bytes, std::vector<uint32_t>* out, int32_t by)
{
    if (!out || bytes % 4 != 0)
        return code(0x80000001);
    out->clear();
    if (!in || bytes == 0)
        return 0;
    out->reserve(bytes / 4);
    for (uint32_t i = 0; i < bytes / 4; ++i)
        out->push_back(uint32_t(int64_t(in[i]) + by));
    return 0;
}
} // namespace

HostBuilder::~HostBuilder() { close(); }

int32_t HostBuilder::build(const std::string& pluginFolder, int32_t rackCount, RackTableVariant variant,
                           RackMemory* rack, std::vector<SkippedCandidate>* skipped)
{
    if (host_)
        return code(0x80000001);
    rack_ = rack;
    registry_ = std::make_shared<CKestrelHostLib>(EditorRule::Kx40, variant);
    host_ = std::make_unique<RackHost>(*registry_, rackCount);
    if (rack) {
        memory_ = std::make_unique<RackMemoryCallback>(rack, rackCount);
        callback_ = std::make_shared<CKestrelHostLibCallback>(this, &console_, memory_.get());
        registry_->setCallback(callback_);
    }
    const int32_t r = registry_->open(pluginFolder, 48000, skipped);
    if (r < 0)
        return compose(r, 0x80000003);
    return rack ? r : code(0x80000000);
}

int32_t HostBuilder::close()
{
    if (!host_)
        return 0;
    std::lock_guard lock(registry_->mutex());
    registry_->close();
    registry_->setCallback(nullptr);
    host_.reset();
    return 0;
}

void HostBuilder::setConsoleTarget(EditorGuiTarget* target)
{
    if (std::recursive_mutex* m = getHostMutex()) {
        std::lock_guard lock(*m);
        console_ = ConsoleCallback(target);
    } else {
        console_ = ConsoleCallback(target);
    }
}

int32_t startKx40Host(const std::string& programFolder, int32_t rackCount, RackTableVariant variant, RackMemory* rack,
                      HostBuilder* builder, std::vector<SkippedCandidate>* skipped)
{
    if (!builder)
        return code(0x80000001);
    return builder->build(pluginFolderBeside(programFolder, kKx40PluginFolder), rackCount, variant, rack, skipped);
}

int32_t toRackKey(int32_t rack, int32_t* key)
{
    if (!key)
        return code(0x80000001);
    *key = rack + 1;
    return 0;
}

int32_t fromRackKey(int32_t key, int32_t* rack)
{
    if (!rack)
        return code(0x80000001);
    *rack = key - 1;
    return 0;
}

int32_t toRackKeys(const uint32_t* numbers, uint32_t bytes, std::vector<uint32_t>* out)
{
    return shiftKeys(numbers, bytes, out, 1);
}

int32_t fromRackKeys(const uint32_t* keys, uint32_t bytes, std::vector<uint32_t>* out)
{
    return shiftKeys(keys, bytes, out, -1);
}

int32_t rackKeyRange(std::vector<uint32_t>* out, uint32_t n)
{
    if (!out)
        return code(0x80000001);
    out->clear();
    for (uint32_t i = 1; i <= n; ++i)
        out->push_back(i);
    return 0;
}

int32_t rackNumberRange(std::vector<uint32_t>* out, uint32_t n)
{
    if (!out)
        return code(0x80000001);
    std::vector<uint32_t> keys;
    int32_t r = rackKeyRange(&keys, n);
    if (r < 0)
        return compose(r, 0x80000001);
    r = fromRackKeys(keys.data(), uint32_t(keys.size() * 4), out);
    return r < 0 ? compose(r, 0x80000002) : r;
}

} // namespace KestrelHost
