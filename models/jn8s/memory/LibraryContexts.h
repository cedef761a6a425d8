// How library operations reach the scene items of a stored scene or a
// record buffer: element 0's calling context is pointed at the record's
// values for the call and always pointed back at the current memory.
#pragma once

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"

namespace jn8s {

// Runs f with element 0's calling context pointed at stored scene n and the
// memory's events off; the context always goes back to the current memory.
template <typename F>
MemStatus CLibraryBase::InSceneContext(uint32_t n, F&& f)
{
    CElement* e0 = memory_->GetElement(0);
    const MemStatus r = e0->RedirectToSceneEntry(n);
    if (r != kOk) return r;
    const bool ready = memory_->IsReady();
    const bool recordWrite = e0->GetWriteToRecordFlag();
    memory_->SetReady(false);
    e0->SetWriteToRecordFlag(true);
    const MemStatus s = f();
    e0->SetWriteToRecordFlag(recordWrite);
    memory_->SetReady(ready);
    e0->SetContextData(e0->GetBase(), false);
    return s;
}

// Runs f with element 0's calling context pointed at a record buffer.
template <typename F>
MemStatus CLibraryBase::InRecordContext(uint8_t* record, bool write, F&& f)
{
    if (!IsMirror()) return kNotPossible;
    CElement* e0 = memory_->GetElement(0);
    const bool ready = memory_->IsReady();
    memory_->SetReady(false);
    e0->SetContextData(record + kRecordHeaderBytes, false);
    const MemStatus s = f();
    e0->SetContextData(e0->GetBase(), false);
    memory_->SetReady(ready);
    if (write && s == kOk) return UpdateRecordChecksum(record);
    return s;
}

}  // namespace jn8s
