// A facade that forwards to a real one and counts the stores a peer's
// messages make.
#pragma once

#include <vector>

#include "MemoryFacade.h"
#include "olib_OVariant.h"

namespace ComControl::Testing {

class CountingFacade : public IMemoryFacade {
public:
    explicit CountingFacade(IMemoryFacade* inner) : inner_(inner) {}

    int values = 0;
    int ranges = 0;
    std::vector<uint32_t> rangeSizes;
    int dumps = 0;
    int fieldDumps = 0;
    bool failExportSize = false;

    uint32_t getRootListRevision(uint32_t* r) override { return inner_->getRootListRevision(r); }
    uint32_t attachRootChanges(const char* id, uint32_t f) override { return inner_->attachRootChanges(id, f); }
    uint32_t getRootNum(uint32_t* c) override { return inner_->getRootNum(c); }
    uint32_t getRootId(char* id, uint32_t i) override { return inner_->getRootId(id, i); }
    uint32_t getNodeIds(uint32_t* ids, uint32_t* l, uint32_t m, const char* r, const char* p, uint32_t n) override
    {
        return inner_->getNodeIds(ids, l, m, r, p, n);
    }
    uint32_t getPathText(char* b, uint32_t s, const char* r, const uint32_t* ids, uint32_t l) override
    {
        return inner_->getPathText(b, s, r, ids, l);
    }
    uint32_t getArraySize(uint32_t* c, const char* r, const char* p) override { return inner_->getArraySize(c, r, p); }
    uint32_t getPrmType(uint32_t* t, const char* r, const uint32_t* ids, uint32_t l) override
    {
        return inner_->getPrmType(t, r, ids, l);
    }
    uint32_t getExportDataSizeFast(uint32_t* s, const char* r, const uint32_t* ids, uint32_t l) override
    {
        return failExportSize ? 0x80000006 : inner_->getExportDataSizeFast(s, r, ids, l);
    }
    uint32_t exportDataFast(void* b, uint32_t c, uint32_t* w, uint8_t* f, const char* r, const uint32_t* ids,
                            const uint32_t* idx, uint32_t l) override
    {
        return inner_->exportDataFast(b, c, w, f, r, ids, idx, l);
    }
    uint32_t getExportDataSize(uint32_t* s, const char* r, const char* p) override
    {
        return inner_->getExportDataSize(s, r, p);
    }
    uint32_t exportData(void* b, uint32_t c, uint32_t* w, uint8_t* f, const char* r, const char* p,
                        const uint32_t* idx, uint32_t n) override
    {
        return inner_->exportData(b, c, w, f, r, p, idx, n);
    }
    uint32_t getDumpSizeFast(uint32_t* s) override { return inner_->getDumpSizeFast(s); }
    uint32_t exportDump(void* b, uint32_t c, uint32_t* w) override { return inner_->exportDump(b, c, w); }
    uint32_t getPrm(OVariant* v, const char* r, const char* p, const uint32_t* idx, uint32_t n) override
    {
        return inner_->getPrm(v, r, p, idx, n);
    }
    uint32_t getPrmById(OVariant* v, uint8_t* f, const char* r, const uint32_t* ids, const uint32_t* idx,
                        uint32_t l) override
    {
        return inner_->getPrmById(v, f, r, ids, idx, l);
    }
    uint32_t getPrmArrayById(OVariantArray* v, uint8_t* f, const char* r, const uint32_t* ids, const uint32_t* a,
                             const uint32_t* b, uint32_t l) override
    {
        return inner_->getPrmArrayById(v, f, r, ids, a, b, l);
    }
    uint32_t isChanged(uint8_t* c, const char* r, const char* p, const uint32_t* idx, uint32_t n) override
    {
        return inner_->isChanged(c, r, p, idx, n);
    }
    bool hasDumpChanges(const char* r) override { return inner_->hasDumpChanges(r); }
    uint32_t getNextChangedPrm(OVariant* v, uint8_t* f, const char* r, uint32_t* ids, uint32_t* idx,
                               uint32_t* l) override
    {
        return inner_->getNextChangedPrm(v, f, r, ids, idx, l);
    }
    uint32_t getNextChangedElement(OVariant* v, uint8_t* f, const char* r, const uint32_t* ids, uint32_t* idx,
                                   uint32_t l) override
    {
        return inner_->getNextChangedElement(v, f, r, ids, idx, l);
    }
    uint32_t getNextChangedNode(const char* r, uint32_t* ids, uint32_t* idx, uint32_t* l) override
    {
        return inner_->getNextChangedNode(r, ids, idx, l);
    }
    uint32_t clearChanges(const char* r, const uint32_t* ids, const uint32_t* a, const uint32_t* b,
                          uint32_t l) override
    {
        return inner_->clearChanges(r, ids, a, b, l);
    }
    uint32_t setPrm(const OVariant& v, const char* r, const char* p, const uint32_t* idx, uint32_t n) override
    {
        return inner_->setPrm(v, r, p, idx, n);
    }
    uint32_t setPrmById(const OVariant& v, const char* r, const uint32_t* ids, const uint32_t* idx, uint32_t l,
                        uint8_t f, bool force, SetChecker* c, uint32_t code) override
    {
        ++values;
        return inner_->setPrmById(v, r, ids, idx, l, f, force, c, code);
    }
    uint32_t setPrmRangeById(const OVariantArray& v, const char* r, const uint32_t* ids, const uint32_t* a,
                             const uint32_t* b, uint32_t l, const uint8_t* f, bool force, SetChecker* c,
                             uint32_t code) override
    {
        ++ranges;
        rangeSizes.push_back(v.getCount());
        return inner_->setPrmRangeById(v, r, ids, a, b, l, f, force, c, code);
    }
    uint32_t importDataById(const void* d, uint32_t s, const void* fl, uint32_t fs, const char* r, const uint32_t* ids,
                            const uint32_t* idx, uint32_t l, uint8_t f, bool force, SetChecker* c,
                            uint32_t code) override
    {
        ++dumps;
        return inner_->importDataById(d, s, fl, fs, r, ids, idx, l, f, force, c, code);
    }
    uint32_t importDump(const void* d, uint32_t s, const void* fl, uint32_t fs, uint8_t f, bool force,
                        uint32_t code) override
    {
        ++fieldDumps;
        return inner_->importDump(d, s, fl, fs, f, force, code);
    }
    uint32_t prepareRootImport(const char* r) override { return inner_->prepareRootImport(r); }
    uint32_t setDefaults(const char* r, const char* p, const uint32_t* i, uint32_t n) override
    {
        return inner_->setDefaults(r, p, i, n);
    }

private:
    IMemoryFacade* inner_;
};

} // namespace ComControl::Testing
