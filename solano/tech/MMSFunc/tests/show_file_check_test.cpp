// The look at a show file before a load: damages made from the program's own
// initial load data (a sound show without scenes or library entries), each
// either refused with what was wrong or named as a loss, the sound file
// passing without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ContainerEdit.h"
#include "ProjectFile.h"
#include "ShowFileCheck.h"

using namespace MMSFUNC;
using fctest::ContainerEdit;
namespace fs = std::filesystem;

namespace {

uint32_t checkDescriptors(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
    return 0;
}

class ShowFileCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectFile::setDescriptorLookup(checkDescriptors);
        std::string pattern = (fs::temp_directory_path() / "show-check-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        ProjectFile::setDescriptorLookup(nullptr);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

bool holds(const std::vector<std::string>& texts, const std::string& fragment)
{
    for (const std::string& t : texts)
        if (t.find(fragment) != std::string::npos)
            return true;
    return false;
}

using Verdict = ShowFileCheck::Verdict;
using Make = std::function<bool(ContainerEdit&, const std::string& path, const std::string& folder)>;

// Two checks of one file say the same, word for word and in the same order.
void expectSameCheck(const ShowFileCheck& a, const ShowFileCheck& b)
{
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(a.problem, b.problem);
    EXPECT_EQ(a.whole, b.whole);
    EXPECT_EQ(a.losses, b.losses);
    EXPECT_EQ(a.unreadableScenes, b.unreadableScenes);
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool withExtra(ContainerEdit& e, const std::string& path, ContainerEdit::Blocks extra)
{
    return e.write(path, e.keeping(), std::move(extra));
}

} // namespace

TEST_F(ShowFileCheckTest, EachDamageIsRefusedOrNamed)
{
    const struct {
        const char* name;
        Make make;
        Verdict verdict;
        // The problem (refused) or a loss (sound) holds this text; empty: none.
        std::string says;
    } cases[] = {
        {"sound", [](ContainerEdit& e, const std::string& p, const std::string&) { return e.write(p, e.keeping()); },
         Verdict::Sound, ""},
        {"an unlisted library file",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::fileBlock("Lib/InEQ", f, "A.pst", "preset"));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Sound, "The show file holds a file of the INPUT EQ library, A.pst (block 8 at byte "},
        {"an empty unlisted library file (stored without contents, written empty by a load)",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::fileBlock("Lib/InEQ", f, "E.pst", ""));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Sound, "The show file holds a file of the INPUT EQ library, E.pst (block 8 at byte "},
        {"an unlisted scene file",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::fileBlock("Snapshot", f, "B.dms", "scene"));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Sound, "holds a scene file, B.dms (block 8 at byte "},
        {"a file of no item",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::fileBlock("Lib/Nothing", f, "C.pst", "x"));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Sound, "(#FILE \"Lib/Nothing\" C.pst) belongs to no item of a KX40 show: it is left out"},
        {"a damaged second copy of the setup",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::fileBlock("Setup", f, "SetupParam_2", "not a backup"));
             // (a show saved with second copies has one of each)
             extra.push_back(fctest::renamedCopy(*e.find("Current", "CurrentParam_1"), "CurrentParam_2"));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Sound,
         // (the byte it starts at moves with the initial data)
         "(#FILE \"Setup\" SetupParam_2) is damaged: it does not begin with a block container header): the other copy is read"},
        {"the only copy of the current memory damaged",
         [](ContainerEdit& e, const std::string& p, const std::string& f) {
             auto garbage = fctest::fileBlock("Current", f, "CurrentParam_1", "#ORBALT MBDF but no more");
             return e.write(p, [&](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) {
                 if (fctest::isFile(&block, "Current", "CurrentParam_1"))
                     out.addBlock(std::move(garbage));
                 else
                     e.keep(block, out);
             });
         },
         Verdict::Damaged, "its current memory cannot be read: CurrentParam_1 (block 2 at byte "},
        {"no setup memory",
         [](ContainerEdit& e, const std::string& p, const std::string&) {
             return e.write(p, e.dropping({{"Setup", "SetupParam_1"}}));
         },
         Verdict::Damaged, "it holds no setup memory (neither SetupParam_1 nor SetupParam_2 under \"Setup\")"},
        {"no initial scene",
         [](ContainerEdit& e, const std::string& p, const std::string&) {
             return e.write(p, e.dropping({{"Snapshot", "InitialSceneData.dms"}}));
         },
         Verdict::Sound, ""},
        {"a stored name reaching out",
         [](ContainerEdit& e, const std::string& p, const std::string&) {
             ContainerEdit::Blocks extra;
             extra.push_back(fctest::renamedCopy(*e.find("Snapshot", "InitialSceneData.dms"), "../x.dms"));
             return withExtra(e, p, std::move(extra));
         },
         Verdict::Damaged, "(#FILE \"Snapshot\" ../x.dms): its stored name is not a bare file name"},
        {"compressed contents damaged",
         [](ContainerEdit& e, const std::string& p, const std::string&) {
             // A byte in the middle of the scene list's deflated data.
             return e.write(p, e.keeping()) &&
                    fctest::patchBlock(p, "SceneList", "SceneList_1", 36 + 20 + 400, "\x5a\xa5\x5a");
         },
         // A list copy is left out like a scene: what it names is named lost.
         Verdict::Sound,
         "(#FILE \"SceneList\" SceneList_1) is damaged: its contents are damaged (they do not decode)"},
        {"a later version",
         [](ContainerEdit& e, const std::string& p, const std::string&) {
             if (!e.write(p, e.keeping()))
                 return false;
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(36 + 16);  // the version word in the top block's information
             f.write("\x52\x04\x01\x0A", 4);
             return bool(f);
         },
         Verdict::LaterVersion, "it was written by software version 5204010A; this one reads up to 5203010A"},
        {"a scene file, not a show",
         [](ContainerEdit&, const std::string& p, const std::string&) {
             fs::copy_file(fs::path(MMSFUNC_INITIAL_DATA).parent_path() / "InitialSceneData.dms", p);
             return true;
         },
         Verdict::NotAShow, "it is a block container of type \"Scene\" from \"Halden\", not a show file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerEdit edit(MMSFUNC_INITIAL_DATA);
        ASSERT_TRUE(edit.isRead());
        const std::string file = path("show.KX40ALL");
        fs::remove(file);
        const fs::path folder = dir / "items";
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(c.make(edit, file, folder.string()));
        const ShowFileCheck check = checkShowFile(file);
        // The items' contents are checked on worker threads: one or several
        // give the same answer.
        for (unsigned workers : {1u, 4u}) {
            SCOPED_TRACE(workers);
            expectSameCheck(checkShowFile(file, workers), check);
        }
        EXPECT_EQ(check.verdict, c.verdict) << check.problem;
        EXPECT_TRUE(check.whole);
        if (c.verdict != Verdict::Sound) {
            EXPECT_NE(check.problem.find(c.says), std::string::npos) << check.problem;
            continue;
        }
        EXPECT_EQ(check.losses.size(), c.says.empty() ? 0u : 1u) << (check.losses.empty() ? "" : check.losses[0]);
        if (!c.says.empty())
            EXPECT_TRUE(holds(check.losses, c.says)) << (check.losses.empty() ? "" : check.losses[0]);
        const bool noInitial = std::string(c.name) == "no initial scene";
        EXPECT_EQ(check.unreadableScenes.size(), noInitial ? 1u : 0u);
        if (noInitial)
            EXPECT_EQ(check.unreadableScenes.at("0.00"),
                      "the show file holds no initial scene file (InitialSceneData.dms)");
    }
    EXPECT_EQ(checkShowFile(path("absent.KX40ALL")).verdict, Verdict::Unreadable);
}

// Many items checked at once, three of them damaged each in its own way: each
// damage is named with its own item, whatever the number of workers.
TEST_F(ShowFileCheckTest, EachItemKeepsItsOwnDamage)
{
    ContainerEdit edit(MMSFUNC_INITIAL_DATA);
    ASSERT_TRUE(edit.isRead());
    const fs::path folder = dir / "items";
    fs::create_directories(folder);
    const std::string scene = fileText(fs::path(MMSFUNC_INITIAL_DATA).parent_path() / "InitialSceneData.dms");
    ASSERT_FALSE(scene.empty());
    ContainerEdit::Blocks extra;
    extra.push_back(fctest::fileBlock("Setup", folder.string(), "SetupParam_2", "not a backup"));
    extra.push_back(fctest::fileBlock("Current", folder.string(), "CurrentParam_2", scene));
    extra.push_back(
        fctest::fileBlock("Snapshot", folder.string(), "InitialSceneData.dms", scene.substr(0, scene.size() / 2)));
    const int sound = 40;
    for (int i = 0; i < sound; ++i)
        extra.push_back(fctest::renamedCopy(*edit.find("Snapshot", "InitialSceneData.dms"),
                                            "S" + std::to_string(100 + i) + ".dms"));
    for (const auto& block : extra)
        ASSERT_TRUE(block);
    const std::string file = path("show.KX40ALL");
    ASSERT_TRUE(edit.write(file, edit.dropping({{"Snapshot", "InitialSceneData.dms"}}), std::move(extra)));

    const ShowFileCheck check = checkShowFile(file, 1);
    EXPECT_EQ(check.verdict, Verdict::Sound) << check.problem;
    const auto lossOf = [&](const std::string& start) {
        for (const std::string& loss : check.losses)
            if (loss.rfind(start, 0) == 0)
                return loss;
        return std::string();
    };
    EXPECT_NE(lossOf("The copy SetupParam_2 of the setup memory").find(
                  "is damaged: it does not begin with a block container header): the other copy is read"),
              std::string::npos)
        << lossOf("The copy SetupParam_2");
    EXPECT_NE(lossOf("The copy CurrentParam_2 of the current memory")
                  .find("is damaged: it is not a \"Backup\" container): the other copy is read"),
              std::string::npos)
        << lossOf("The copy CurrentParam_2");
    ASSERT_EQ(check.unreadableScenes.count("0.00"), 1u);
    const std::string initial = check.unreadableScenes.at("0.00");
    const std::string damaged = ") is damaged: its blocks are damaged";
    ASSERT_GT(initial.size(), damaged.size());
    EXPECT_EQ(initial.substr(initial.size() - damaged.size()), damaged) << initial;
    // Two damaged copies and the unlisted sound scenes; nothing else.
    EXPECT_EQ(check.losses.size(), 2u + sound);
    EXPECT_EQ(check.unreadableScenes.size(), 1u);

    for (unsigned workers : {0u, 2u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        expectSameCheck(checkShowFile(file, workers), check);
    }

    // Two checks at once, each with its own workers, keep to their own file.
    const ShowFileCheck soundCheck = checkShowFile(MMSFUNC_INITIAL_DATA, 1);
    EXPECT_EQ(soundCheck.verdict, Verdict::Sound);
    EXPECT_TRUE(soundCheck.losses.empty());
    ShowFileCheck first, second;
    std::thread other([&] { second = checkShowFile(MMSFUNC_INITIAL_DATA, 3); });
    first = checkShowFile(file, 3);
    other.join();
    expectSameCheck(first, check);
    expectSameCheck(second, soundCheck);
}
