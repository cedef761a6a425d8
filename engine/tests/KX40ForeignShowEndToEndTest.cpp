// A show of another model under a KX40 show file's name, through
// convert_driver: the refusal says which model's show it is and which name
// to open it under, as that model's own reader tells; a file no model takes
// keeps the KX40's own refusal. No target is written either way.

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;

// A show of two scenes written by the model's own encoder.
std::vector<uint8_t> Show(IMixer* model, bool tq) {
    ModelPtr m(model);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("Verse", 1);
    m->StoreCurrentSceneMemory(2);
    return tq ? tq::testing::EncodeShow(*m) : model_files::Encode(*m);
}

class KX40ForeignShowTest : public KX40RunTest {
protected:
    // Converts `bytes` named show.KX40ALL to a TQ file: the run's error line,
    // after the target was found missing.
    std::string Refusal(const std::vector<uint8_t>& bytes) {
        WriteFile(Path("show.KX40ALL"), bytes);
        const DriverResult r = Convert(Path("show.KX40ALL"), {Path("out.TQF")});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_FALSE(QFile::exists(Path("out.TQF")));
        const std::string::size_type at = r.output.find("\nerror ");
        if (at == std::string::npos)
            return r.output;
        return r.output.substr(at + 7, r.output.find('\n', at + 1) - at - 7);
    }
};

TEST_F(KX40ForeignShowTest, AShowOfAnotherModelIsNamedWithItsOwnFileName) {
    struct Case {
        const char* model;
        IMixer* (*create)();
        bool tq;
        const char* says;
    };
    const Case cases[] = {
        {"JN8S", &JN8S::create, false, "this is a JN8S show; open it as .JN8"},
        {"KX3B", &KX3B::create, false, "this is a KX3B show; open it as .KX3"},
        {"DV5", &DV5::create, false, "this is a DV5 show; open it as .D5A"},
        {"TQ", &TQ::create, true, "this is a TQ show; open it as .TQF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(Refusal(Show(c.create(), c.tq)), std::string("show.KX40ALL is not a KX40 show file: ") + c.says);
    }
}

TEST_F(KX40ForeignShowTest, AFileNoModelTakesKeepsTheKX40sRefusal) {
    // A JN8S show whose root is written under a name no model has: its
    // container opens, yet it carries no model's signature.
    std::vector<uint8_t> unnamed = Show(JN8S::create(), false);
    const std::string name = "JN8S";
    const auto at = std::search(unnamed.begin(), unnamed.begin() + 56, name.begin(), name.end());
    ASSERT_NE(at, unnamed.begin() + 56);
    *at = 'X';
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'o', 'w', '\n'};
    for (const std::vector<uint8_t>& bytes : {unnamed, text}) {
        const std::string refusal = Refusal(bytes);
        EXPECT_EQ(refusal.rfind("show.KX40ALL is not a KX40 show file: ", 0), 0u) << refusal;
        EXPECT_EQ(refusal.find("this is a"), std::string::npos) << refusal;
    }
}

}  // namespace
