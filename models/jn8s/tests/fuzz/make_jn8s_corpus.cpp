// Writes the seed files of the JN8S file fuzz target into the folder given:
// a JN8S show with a stored scene, library entries, the current memory and
// the current scene, the same show as DV5, and a cut copy.
// Build: cmake --build <dir> --target make_jn8s_corpus; run it with the
// corpus folder as its argument.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "ModelFiles.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

std::vector<uint8_t> Show(IMixer* raw) {
    std::unique_ptr<IMixer, Destroy> m(raw);
    std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
    m->SetValue(fader.get(), 1, 600, 0);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("Seed", 1);
    m->StoreCurrentLibraryMemory("", 53, 1, 0);
    m->StoreCurrentLibraryMemory("", 62, 42, 3);
    return model_files::Encode(*m);
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_jn8s_corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> jn8s = Show(JN8S::create());
    Write(folder + "/jn8s-show.JN8", jn8s);
    Write(folder + "/jn8s-cut.JN8", std::vector<uint8_t>(jn8s.begin(), jn8s.begin() + long(jn8s.size() / 3)));
    Write(folder + "/dv5-show.D5A", Show(DV5::create()));
    return 0;
}
