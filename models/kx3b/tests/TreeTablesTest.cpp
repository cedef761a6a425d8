// The converter trees both KX3B factories build, printed and compared, name
// by name, with the trees the factories' rules give (data/trees.txt, written
// by data/gen_trees.py from those rules).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "JN8S.h"
#include "KX3BModel.h"
#include "KX3BTables.h"
#include "TQ.h"
#include "factories/Factories.h"
#include "mixport_test/NullMixer.h"
#include "utilities/Exceptions.h"
#include "utilities/ParamConverterBase.h"
#include "utilities/Parameter.h"

namespace kx3b {
namespace {

// A model that serves every label, so that a tree prints whatever names it
// holds whether or not a real model knows them.
class AnyLabelMixer : public mixport_test::NullMixer {
public:
    using NullMixer::NullMixer;
    IParameter* CreateParameter(const std::string& label) override { return new Parameter(this, 0, label, 0, 0, 0, 0); }
};

std::map<std::string, std::string> ExpectedTrees() {
    std::ifstream in(KX3B_TREES_FILE);
    std::map<std::string, std::string> blocks;
    std::string line, key;
    while (std::getline(in, line)) {
        if (key.empty())
            key = line;
        else if (line.empty())
            key.clear();
        else
            blocks[key] += line + "\n";
    }
    return blocks;
}

std::string Printed(IParameterConverterFactory& factory, const std::string& src, IMixer* source, IMixer* target,
                    bool library) {
    const std::string dst = factory.LookupParameterMapping(src, library).value_or(src);
    try {
        IParameterConverter* tree = factory.CreateConverter(src, dst, source, target, library);
        const std::string text = DescribeConverter(tree);
        if (tree)
            tree->Destroy();
        return text;
    } catch (ConverterException* e) {
        const std::string text = std::string("throws ") + e->what() + "\n";
        delete e;
        return text;
    }
}

TEST(TreeTablesTest, EveryKX3BNameGetsTheTreeItsRulesGive) {
    const std::map<std::string, std::string> expected = ExpectedTrees();
    ASSERT_FALSE(expected.empty()) << KX3B_TREES_FILE;
    AnyLabelMixer kx3b("KX3B"), tq("TQ"), jn8s("JN8S");
    TQParameterConverterFactory toTq;
    JN8SParameterConverterFactory toJn8s;
    const struct {
        const char* key;
        IParameterConverterFactory* factory;
        IMixer* target;
    } factories[] = {{"tq", &toTq, &tq}, {"jn8s", &toJn8s, &jn8s}};
    for (const ParameterRow& row : std::vector<ParameterRow>(kParameterTable, kParameterTable + kParameterCount))
        for (const auto& f : factories)
            for (bool library : {false, true}) {
                const std::string key = std::string(f.key) + " " + row.name;
                auto it = library ? expected.find(key + " library") : expected.end();
                if (it == expected.end())
                    it = expected.find(key);
                ASSERT_NE(it, expected.end()) << key << " is missing from the expected trees";
                EXPECT_EQ(Printed(*f.factory, row.name, &kx3b, f.target, library), it->second)
                    << key << (library ? " (library entries)" : "");
            }
}

// A dependency, clamp or side write on a label the real model lacks drops out
// of a tree without a word; over the real models every tree a name gets
// (where its own target exists there) prints as over models that serve
// every label.
TEST(TreeTablesTest, TheRealModelsServeEveryLabelTheTreesName) {
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    KX3BModel kx3b;
    std::unique_ptr<IMixer, Destroy> tq(TQ::create()), jn8s(JN8S::create());
    AnyLabelMixer anyKx3b("KX3B"), anyTq("TQ"), anyJn8s("JN8S");
    TQParameterConverterFactory toTq;
    JN8SParameterConverterFactory toJn8s;
    const struct {
        IParameterConverterFactory* factory;
        IMixer* target;
        IMixer* anyTarget;
    } factories[] = {{&toTq, tq.get(), &anyTq}, {&toJn8s, jn8s.get(), &anyJn8s}};
    for (const ParameterRow& row : std::vector<ParameterRow>(kParameterTable, kParameterTable + kParameterCount))
        for (const auto& f : factories)
            for (bool library : {false, true}) {
                const std::string real = Printed(*f.factory, row.name, &kx3b, f.target, library);
                if (real.rfind("throws ", 0) != 0)
                    EXPECT_EQ(real, Printed(*f.factory, row.name, &anyKx3b, f.anyTarget, library)) << row.name;
            }
}

}  // namespace
}  // namespace kx3b
