// The reset between library entries: after the first full reset of a run of
// entries, the next entry starts from the same memory as after a recall of
// the initial scene, without that recall unless something else changed.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ModelTestSupport.h"

namespace {

using namespace kx40_test;

std::map<std::string, std::string> currentMemory(const FakeKx40Console& console) {
    std::map<std::string, std::string> values;
    for (const auto& [address, value] : console.memory)
        values[address] = value.current.getType() == OVariant::TYPE_STRING ? std::string(value.current.getString())
                                                                            : std::to_string(value.current.getInteger());
    return values;
}

int recallsOfInitialScene(const FakeKx40Console& console) {
    int n = 0;
    for (const std::string& r : console.requests)
        n += r == "recall 0.00";
    return n;
}

struct Kind {
    const char* what;
    int category, kind;
    const char* parameter;  // written by entry 1, left unwritten by entry 2
    const char* address;
};

constexpr Kind kKinds[] = {
    {"input channel", 53, 0, "/Mixing/InputChannel/Fader/Level", "/Mixing/InputChannel:0/Fader/Level"},
    {"output channel", 61, 0, "/Mixing/Mix/Fader/Level", "/Mixing/Mix:0/Fader/Level"},
    {"input EQ", 49, 0, "/Mixing/InputChannel/Fader/Level", "/Mixing/InputChannel:0/Fader/Level"},
    {"dynamics", 62, 0, "/Mixing/Matrix/Fader/Level", "/Mixing/Matrix:0/Fader/Level"},
};

void prepare(FakeKx40Console& console, const Kind& k) {
    console.define(k.address, OVariant(-100));
    console.define("/Mixing/InputChannel:0/PEQ:0/Bank:0/Type:0", OVariant("Type I", 16));
    console.define("/Mixing/InputChannel:0/Dynamics:0/Bank:0/Type:0", OVariant("GATE", 16));
    // The initial scene holds the defaults.
    console.scenes[0].memory[FakeKx40Console::normalise(k.address)] = OVariant(-100);
}

}  // namespace

TEST(Kx40ModelLibraryReset, AnEntryNeverSeesThePreviousEntrysValues) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        FakeKx40Console console;
        prepare(console, k);
        ModelPtr model = makeModel(console);
        SourceOnly source("TQF");
        const std::unique_ptr<IParameter> p(model->CreateParameter(k.parameter));

        // Entry 1 (after the run's first reset), entry 2 (after a full reset,
        // from which the writes are kept) and entry 3 (after a partial one)
        // write a non-default value.
        for (int entry : {1, 2, 3}) {
            model->ResetMixerMemory(&source);
            if (entry == 3)
                EXPECT_EQ(console.integer(k.address), -100);
            model->SetValue(p.get(), 0, 250 + entry, 0);
            model->StoreCurrentLibraryMemory("TQ", k.category, entry, k.kind);
        }
        EXPECT_EQ(model->partialResets(), 1u);
        // What a full reset leaves, for comparison.
        FakeKx40Console reference;
        prepare(reference, k);
        {
            ModelPtr full = makeModel(reference);
            full->ResetMixerMemory(&source);
            full->ResetMixerMemory(&source);
        }

        // Entry 4 leaves the value unwritten: the memory it is stored from is
        // the full reset's, and the initial scene was not recalled for it.
        const int recalls = recallsOfInitialScene(console);
        model->ResetMixerMemory(&source);
        EXPECT_EQ(model->partialResets(), 2u);
        EXPECT_EQ(recallsOfInitialScene(console), recalls);
        EXPECT_EQ(console.integer(k.address), -100);
        EXPECT_EQ(currentMemory(console), currentMemory(reference));
        model->StoreCurrentLibraryMemory("TQ", k.category, 4, k.kind);
    }
}

TEST(Kx40ModelLibraryReset, AChangeBeyondTheKeptAddressesForcesAFullReset) {
    const Kind& k = kKinds[0];
    // An address the entry never writes, moved by a link of the console's
    // from one it does write.
    constexpr const char* kLinkSource = "/Mixing/Mix:1/Fader/Level";
    constexpr const char* kMoved = "/Mixing/Matrix:1/Fader/Level";
    struct Case {
        const char* what;
        std::function<void(kx40::KX40Mixer&, FakeKx40Console&)> change;
    } cases[] = {
        {"a write whose link moves an address the entry did not write", [&](kx40::KX40Mixer& m, FakeKx40Console&) {
             const std::unique_ptr<IParameter> f(m.CreateParameter("/Mixing/Mix/Fader/Level"));
             m.SetValue(f.get(), 1, 10, 0);
         }},
        {"a pair relation", [](kx40::KX40Mixer& m, FakeKx40Console&) {
             const std::unique_ptr<IParameter> r(m.CreateParameter("/Mixing/Mix/Signal/Relation"));
             m.SetValue(r.get(), 4, 1, 0);
         }},
        {"a scene recall", [](kx40::KX40Mixer& m, FakeKx40Console&) { m.SetCurrentSceneMemory(0); }},
        {"an unreadable address", [](kx40::KX40Mixer& m, FakeKx40Console& c) {
             c.define("/Mixing/Mix:0/Fader/Level", OVariant(0));
             c.unreadable.insert(FakeKx40Console::normalise("/Mixing/Mix:0/Fader/Level"));
             const std::unique_ptr<IParameter> f(m.CreateParameter("/Mixing/Mix/Fader/Level"));
             m.SetValue(f.get(), 0, 10, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKx40Console console;
        prepare(console, k);
        // The link's source puts back a value of its own, not the moved one's.
        console.define(kLinkSource, OVariant(0));
        console.define(kMoved, OVariant(-100));
        console.scenes[0].memory[FakeKx40Console::normalise(kLinkSource)] = OVariant(0);
        console.scenes[0].memory[FakeKx40Console::normalise(kMoved)] = OVariant(-100);
        console.linked[FakeKx40Console::normalise(kLinkSource)] = FakeKx40Console::normalise(kMoved);
        ModelPtr model = makeModel(console);
        SourceOnly source("TQF");
        const std::unique_ptr<IParameter> p(model->CreateParameter(k.parameter));
        for (int entry : {1, 2}) {
            model->ResetMixerMemory(&source);
            model->SetValue(p.get(), 0, 300, 0);
            model->StoreCurrentLibraryMemory("TQ", k.category, entry, k.kind);
        }
        // A plain entry keeps the partial reset going...
        model->ResetMixerMemory(&source);
        ASSERT_EQ(model->partialResets(), 1u);
        model->SetValue(p.get(), 0, 300, 0);
        c.change(*model, console);
        model->StoreCurrentLibraryMemory("TQ", k.category, 3, k.kind);
        // ...a change it cannot put back makes the next reset a full one.
        const int recalls = recallsOfInitialScene(console);
        const unsigned long full = model->fullResets();
        model->ResetMixerMemory(&source);
        EXPECT_EQ(model->partialResets(), 1u);
        EXPECT_EQ(model->fullResets(), full + 1);
        EXPECT_EQ(recallsOfInitialScene(console), recalls + 1);
        EXPECT_EQ(console.integer(k.address), -100);
        EXPECT_EQ(console.integer(kMoved), -100);
    }
}
