// A registry of facades over small parameter memories, one per memory the
// history backup expects, standing in for device control's registry in the
// backup tests. Each memory is a real field with one root named as the
// console's; the card memories are empty, as they are without a card.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "HistoryBackup.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "../../tests/settings_root.h"

namespace histbck_test {

namespace fs = std::filesystem;

constexpr uint32_t kClient = 18;

class FieldFacade : public HistoryBackup::IBackupFacade {
public:
    explicit FieldFacade(MMS::Field* field) : field_(field) {}
    uint32_t getRootNum(uint32_t* count) override { return field_->getRootNum(count); }
    uint32_t getRootId(char* id24, uint32_t index) override { return field_->getRootId(id24, index); }
    uint32_t isChanged(uint8_t* changed, const char* rootId, bool reset) override
    {
        return field_->isChanged(changed, rootId, "", 0, nullptr, 0, reset, kClient);
    }
    MMS::IField* asField() override { return field_; }
    uint32_t getExportDataSize(uint32_t* size, const char* root) override
    {
        if (failExport)
            return 0x80000005;
        return field_->getExportDataSizeFast(size, rootOf(root), nullptr, 0, false);
    }
    uint32_t exportData(void* buffer, uint32_t size, uint32_t* written, const char* root) override
    {
        return field_->exportDataFast(buffer, size, written, rootOf(root), nullptr, nullptr, 0, false, 2, false, false,
                                  kClient, nullptr, 0);
    }
    bool failExport = false;

private:
    // No root name: the memory's own (first) root.
    const char* rootOf(const char* root)
    {
        if (root)
            return root;
        field_->getRootId(id_, 0);
        return id_;
    }
    MMS::Field* field_;
    char id_[24] = {};
};

class FakeRegistry : public HistoryBackup::IBackupRegistry {
public:
    // Publishes a memory at the path; an empty root name makes an empty one.
    void publish(const std::string& path, const std::string& root)
    {
        auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
        if (!root.empty()) {
            const std::string text = "<function name=\"" + root
                                     + "\"><collections><collection name=\"C\" arraysize=\"2\">"
                                       "<parameter name=\"P\" type=\"int32_t\"><default>0</default></parameter></collection></collections></function>";
            EXPECT_EQ(mms_loadDefinitionXmlText(field.get(), nullptr, 0, root.c_str(), uint32_t(root.size() + 1),
                                                text.c_str(), uint32_t(text.size() + 1), MMS::kFinishNone, nullptr,
                                                0),
                      0u)
                << path;
        }
        if (!root.empty()) {
            EXPECT_EQ(field->endDefinition(true) & 0x80000000u, 0u) << path;
            EXPECT_EQ(field->registerEventFlags(0, kClient, 1, false) & 0x80000000u, 0u) << path;
        }
        fields_[path] = std::move(field);
        facades_[path] = std::make_unique<FieldFacade>(fields_[path].get());
    }
    void withdraw(const std::string& path) { withdrawn_.insert(path); }
    MMS::Field* field(const std::string& path) { return fields_.at(path).get(); }
    FieldFacade* facade(const std::string& path) { return facades_.at(path).get(); }

    // Writes a value as another task would, marking the root changed.
    void change(const std::string& path, int32_t value)
    {
        MMS::Field* f = field(path);
        char id[24] = {};
        f->getRootId(id, 0);
        const uint32_t indices[2] = {0, 0};
        ASSERT_EQ(f->setPrm(OVariant(value), id, "C/P", 4, indices, 2, true, 0, 99, 0, nullptr) & 0x80000000u, 0u);
    }

    uint32_t syncFacade(HistoryBackup::IBackupFacade** facade, const char* path) override
    {
        auto it = facades_.find(path);
        const bool published = it != facades_.end() && !withdrawn_.count(path);
        if (published && *facade == nullptr)
            *facade = it->second.get();
        else if (!published && *facade != nullptr)
            *facade = nullptr;
        return 0;
    }
    uint32_t releaseFacade(HistoryBackup::IBackupFacade** facade, const char*) override
    {
        *facade = nullptr;
        return 0;
    }

private:
    std::map<std::string, std::unique_ptr<MMS::Field>> fields_;
    std::map<std::string, std::unique_ptr<FieldFacade>> facades_;
    std::set<std::string> withdrawn_;
};

// The 200 memories of a console with two engines, 24 I/O racks and two
// CSIO units, as device control publishes them.
inline void publishConsole(FakeRegistry& registry)
{
    for (const char* root : {"ConsoleSetup", "Cache", "Console", "ConsoleStatus", "ConsoleVolatile", "ConsoleProperty"})
        registry.publish(root, root);
    const char* engine[] = {"Mixing",     "Setup",        "Processing",     "CoralRack",  "Overlay",
                            "Backup",     "SceneInfo",    "SceneList",      "PresetList", "CardSetup",
                            "Property",   "SnakeNetwork", "ConsoleNetwork", "RemoteInfo", "Status",
                            "Volatile",   "Trigger",      "SceneStatus",    "CardStatus"};
    const char* unit[] = {"Setup", "Processing", "Backup", "CardSetup", "Status", "CardStatus"};
    auto isCard = [](const std::string& r) { return r == "CardSetup" || r == "CardStatus"; };
    char path[48];
    for (int e = 0; e < 2; ++e)
        for (const char* r : engine) {
            std::snprintf(path, sizeof path, "Engine%02d/%s", e, r);
            registry.publish(path, isCard(r) ? "" : r);
        }
    for (int k = 0; k < 2; ++k)
        for (int rack = 0; rack < 12; ++rack)
            for (const char* r : unit) {
                std::snprintf(path, sizeof path, "TARN%d%02d/%s", k, rack, r);
                registry.publish(path, isCard(r) ? "" : r);
            }
    for (int c = 0; c < 2; ++c)
        for (const char* r : unit) {
            std::snprintf(path, sizeof path, "CSIO%02d/%s", c, r);
            registry.publish(path, isCard(r) ? "" : r);
        }
}

// A working folder of its own under the temporary folder.
struct WorkingFolder {
    WorkingFolder(const char* name)
    {
        root = settingstest::freshSettingsRoot(name);
        plfu_buildFolderTable();
        backup = plfu_getFolderPath("Backup");
    }
    ~WorkingFolder() { fs::remove_all(root); }
    fs::path root, backup;
};

} // namespace histbck_test
