// The KX40 engine's selected-item loader: saves only the chosen items into a
// show file, and on loading merges them into the working folder. Scenes and
// library entries join the current scene or library list under new numbers,
// a setup section is merged into the current setup, a whole-file choice
// replaces everything; it also lists a show file's entries.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SelectedItemLoader.h"

namespace MMSFUNC {

class FieldCollection;

// One column of a scene or library list: count rows of a fixed length.
struct ListTable {
    std::vector<char> buffer;
    uint32_t elementLength = 0;
    uint32_t count = 0;
    std::string row(uint32_t i) const;
    int32_t find(const std::string& text) const;
    void zero(uint32_t i);
    void set(uint32_t i, const std::string& text);
};

class IListInfoStrategy {
public:
    virtual ~IListInfoStrategy() = default;
    virtual uint32_t indexLevel() const = 0;
    virtual const char* arrayPath() const = 0;
    virtual const char* fileNamePath() const = 0;
    virtual const char* numberPath() const = 0;
    virtual uint32_t clearEntry(uint32_t index, void* data, uint32_t size) = 0;
    virtual std::string numberText(uint32_t index, const ListTable& numbers) const = 0;
    virtual uint32_t findSlot(uint32_t* index, const std::string& number, const ListTable& numbers) const = 0;
};

// The strategy of a load type name: scenes, a library kind, or none.
std::unique_ptr<IListInfoStrategy> makeListInfoStrategy(const char* loadTypeName);

// The list block of a list file: its "#MMS FACADE" of that sub-name, else
// its "#MMS FIELD"; end() when it has neither.
FILECACHE::MBDF::iterator findListBlock(FILECACHE::MBDF& container, const char* name);

class SelectedItemLoaderForNimbus : public SelectedItemLoader {
public:
    class ICountStrategy {
    public:
        virtual ~ICountStrategy() = default;
        virtual uint32_t category(uint32_t category) = 0;
    };

    uint32_t saveProject(const ItemTable& items, const char* path, FILECACHE::MBDF& container,
                         const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer,
                         LoadItemSelector* selector) override;
    uint32_t loadProject(const ItemTable& items, const char* path, FILECACHE::FileAccessor& accessor,
                         FILECACHE::MBDF& container, const FILECACHE::AbortFlag* abort,
                         FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector, uint32_t) override;
    uint32_t listItems(IItemReport* report, const ItemTable& items, const char* path,
                       FILECACHE::FileAccessor& accessor, FILECACHE::MBDF& container,
                       const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer,
                       LoadItemSelector* selector) override;

    uint32_t setFieldCollection(FieldCollection* fields);
    uint32_t removeSelectedItems(const ItemTable& items, LoadItemSelector* selector);
    // Library entries the working folder may hold in total (the user entries of a list).
    void setLibraryLimit(uint32_t limit, uint32_t alreadyTaken)
    {
        limit_ = limit;
        taken_ = alreadyTaken;
    }

private:
    bool arrangeListFile(LoadItemSelector* selector, const std::string& key, const std::string& folder,
                         const std::string& name, const std::string& target);
    std::string getTitle(const std::string& key, FILECACHE::MBDF::iterator block, FILECACHE::MBDF& container);

    FieldCollection* fields_ = nullptr;
    uint32_t limit_ = 600;
    uint32_t taken_ = 0;
};

} // namespace MMSFUNC
