// Writes the seed files of the KX3B file fuzz target into the folder given,
// made as the model's tests make their shows: a fresh memory; a show with a
// stored scene,
// titled entries of every library kind, the current copies of the linked
// libraries and the setup memory; a cut copy; and a copy whose root header
// names a newer version.
// Build: cmake --build <dir> --target make_kx3b_corpus; run it with the
// corpus folder as its argument.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KX3B.h"
#include "ModelFiles.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

void Set(IMixer& m, const char* name, int channel, int word, int value) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    m.SetValue(p.get(), channel, value, word);
}

std::vector<uint8_t> Show() {
    std::unique_ptr<IMixer, Destroy> m(KX3B::create());
    Set(*m, "kInputFader", 1, 0, 600);
    Set(*m, "kEffect/kEffectType", 0, 10, 5);
    Set(*m, "kNameInputChannel/kNameShort", 2, 0, 0x4B49434B);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("Seed", 1);
    for (int index : m->GetLibrariesToSave()) {
        if (index == 0)
            continue;
        const int category = m->LibraryIndexToCategoryId(index);
        const int entry = m->GetLibraryMin(index) + m->GetLibraryPreset(category);
        m->StoreCurrentLibraryMemory("", category, entry, 0);
        m->SetTitle("Seed", category, entry);
    }
    return model_files::Encode(*m);
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_kx3b_corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    {
        std::unique_ptr<IMixer, Destroy> fresh(KX3B::create());
        Write(folder + "/kx3b-fresh.KX3", model_files::Encode(*fresh));
    }
    const std::vector<uint8_t> show = Show();
    Write(folder + "/kx3b-show.KX3", show);
    Write(folder + "/kx3b-cut.KX3", std::vector<uint8_t>(show.begin(), show.begin() + long(show.size() / 3)));
    std::vector<uint8_t> newer = show;
    if (newer.size() > 9)
        newer[9] = 0x01;  // root header version 0x0201
    Write(folder + "/kx3b-newer.KX3", newer);
    return 0;
}
