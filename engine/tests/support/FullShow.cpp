#include "FullShow.h"

#include <algorithm>
#include <memory>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "utilities/Exceptions.h"

namespace testing_support {

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

IMixer* MakeModel(const std::string& type) {
    if (type == "KX3")
        return KX3B::create();
    if (type == "JN8")
        return JN8S::create();
    if (type == "D5A")
        return DV5::create();
    return TQ::create();
}


void SetFirst(IMixer& m, const char* label, int index, int value) {
    Try([&] {
        std::unique_ptr<IParameter> p(m.CreateParameter(label));
        m.SetValue(p.get(), index, value, p->SubIndexStart());
    });
}

}  // namespace

std::vector<uint8_t> FullShow(const std::string& type, ShowShape shape) {
    std::unique_ptr<IMixer, Destroy> m(MakeModel(type));
    const std::string id = m->GetMixerId();
    const int first = m->GetSceneLibraryMin();
    const int last = std::min(m->GetSceneLibraryMax(), first + std::min(shape.scenes, 300) - 1);
    for (int scene = first; scene <= last; ++scene) {
        SetFirst(*m, "kInputFader", scene % 48, 100 + scene % 900);
        SetFirst(*m, "kMixFader", scene % 8, 200 + scene % 700);
        SetFirst(*m, "kInputOn", scene % 32, scene % 2);
        Try([&] { m->StoreCurrentSceneMemory(scene); });
        Try([&] { m->SetTitle("Scene " + std::to_string(scene), scene); });
        Try([&] { m->SetComment("Benchmark show", scene); });
    }
    for (int library : m->GetLibrariesToConvert()) {
        const int category = m->LibraryIndexToCategoryId(library);
        if (category < 0)
            continue;
        const int from = m->GetLibraryMin(library) + m->GetLibraryPreset(category);
        int filled = 0;
        for (int entry = from; entry <= m->GetLibraryMax(library); ++entry) {
            if (shape.entriesPerLibrary >= 0 && filled >= shape.entriesPerLibrary)
                break;
            if (m->LibraryIsReadOnly(library, entry))
                continue;
            SetFirst(*m, "kInputFader", 0, entry % 1000);
            const bool stored = Try([&] { m->StoreCurrentLibraryMemory(id, category, entry, entry % 3); }) ||
                                Try([&] { m->StoreCurrentLibraryMemory(id, category, entry, 0); });
            if (stored) {
                ++filled;
                Try([&] { m->SetTitle("Entry " + std::to_string(entry), category, entry); });
            }
        }
    }
    return model_files::Encode(*m);
}

}  // namespace testing_support
