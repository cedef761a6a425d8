#include "config/SelectedItemLoaderForNimbus.h"

#include <cstring>
#include <set>
#include <utility>

#include "ExportData.h"
#include "ExportDataAccessor.h"
#include "FieldCollection.h"
#include "FileAccessor.h"
#include "LibraryKind.h"
#include "LoadItemSelector.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "MMSBlockStream.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "scenelist/SceneNumber.h"

namespace MMSFUNC {

using FILECACHE::MBDF;

namespace {

constexpr const char* kExtracting = "Extracting files...";
constexpr const char* kFinished = "Finshed.";  // spelt so by the console
constexpr const char* kAbortedText = "Aborted.";

uint32_t len(const char* s)
{
    return s ? uint32_t(std::strlen(s)) : 0;
}

// The console's scene list keeps its numbers in hundredths (0 for a free
// position); lists of other sources keep them as texts.
bool holdsHundredths(const void* data, uint32_t size, const char* path)
{
    uint32_t type = 0;
    return path && mms_getExportedPrmType(&type, data, size, nullptr, path, len(path)) == 0 &&
           (type == 4 || type == 260);
}

class SceneListInfoStrategy : public IListInfoStrategy {
public:
    uint32_t indexLevel() const override { return 1; }
    const char* arrayPath() const override { return "Bank/Info"; }
    const char* fileNamePath() const override { return "Bank/Info/FileName"; }
    const char* numberPath() const override { return "Bank/Info/SceneNumber"; }
    uint32_t clearEntry(uint32_t index, void* data, uint32_t size) override
    {
        const uint32_t idx[3] = {0, index, 0};
        const OVariant empty("", 0);
        mms_setExportedPrm(empty, data, size, nullptr, fileNamePath(), len(fileNamePath()), idx, 3, 0);
        mms_setExportedPrm(holdsHundredths(data, size, numberPath()) ? OVariant(uint32_t(0)) : empty, data, size,
                           nullptr, numberPath(), len(numberPath()), idx, 3, 0);
        return 0;
    }
    std::string numberText(uint32_t index, const ListTable& numbers) const override
    {
        return index < numbers.count ? numbers.row(index) : std::string();
    }
    uint32_t findSlot(uint32_t* index, const std::string& number, const ListTable& numbers) const override
    {
        if (numbers.buffer.empty())
            return 0x80000001u;
        if (number.size() > numbers.elementLength)
            return 0x8000000Fu;
        const int32_t found = numbers.find(number);
        if (found >= 0) {
            *index = uint32_t(found);
            return 0;
        }
        for (uint32_t i = 0; i < numbers.count; ++i) {
            if (numbers.row(i).empty()) {
                *index = i;
                return 1;
            }
        }
        return 0x8000000Fu;
    }
};

class LibraryListInfoStrategy : public IListInfoStrategy {
public:
    explicit LibraryListInfoStrategy(const char* infoPath) : path_(infoPath) {}
    uint32_t indexLevel() const override { return 2; }
    const char* arrayPath() const override { return path_; }
    const char* fileNamePath() const override { return path_; }
    const char* numberPath() const override { return nullptr; }
    uint32_t clearEntry(uint32_t index, void* data, uint32_t size) override
    {
        const uint32_t idx[3] = {0, 0, index};
        mms_setExportedPrm(OVariant("", 0), data, size, nullptr, path_, len(path_), idx, 3, 0);
        return 0;
    }
    std::string numberText(uint32_t index, const ListTable&) const override
    {
        return std::to_string(index + 1) + ".00";
    }
    uint32_t findSlot(uint32_t* index, const std::string& number, const ListTable& names) const override
    {
        int32_t value = 0;
        if (parseItemNumber(&value, number.c_str(), uint32_t(number.size())) != 0)
            return 0x80000001u;
        const int32_t n = value / 100;
        if (n < 1 || uint32_t(n) > names.count)
            return 0x80000001u;
        *index = uint32_t(n - 1);
        return 0;
    }

private:
    const char* path_;
};

// The console's history backup stores its memories big-endian, and the
// readers of export data used here take host order only: such data are
// brought to host order first. A list written back stays in host order,
// which a memory takes as well as the other.
bool toHostOrder(std::vector<uint8_t>& data)
{
    if (data.size() < 8 || std::memcmp(data.data() + 4, "BIG", 3) != 0)
        return true;
    return !MMS::isFailure(MMS::convertExportToHost(data.data(), uint32_t(data.size())));
}

// The list data of a list file read with its data.
struct ListFile {
    MBDF container;
    MBDF::iterator block;
    std::vector<uint8_t> data;
    bool has() const { return !data.empty(); }
};

uint32_t readListFile(ListFile& list, const std::string& path, const char* blockName)
{
    const uint32_t r = list.container.readFile(path.c_str(), true, nullptr, nullptr, 0);
    if (r != 0)
        return r;
    list.block = findListBlock(list.container, blockName);
    if (list.block != list.container.end()) {
        const FILECACHE::MBDFAbstractBlock* b = list.block->get();
        if (b->getData())
            list.data.assign(b->getData(), b->getData() + b->getDataLength());
        if (!toHostOrder(list.data)) {
            list.data.clear();
            return 0x8000000Au;
        }
    }
    return 0;
}

// Writes the (changed) list data back into the list file's container.
uint32_t storeListData(ListFile& list)
{
    if (list.block == list.container.end() || list.data.empty())
        return 0x80000000u;
    return list.block->get()->setData(list.data.data(), uint32_t(list.data.size()));
}

uint32_t fillTable(ListTable& table, const IListInfoStrategy& s, const char* path, const std::vector<uint8_t>& data)
{
    table = ListTable();
    if (!path || data.empty())
        return 0x8000000Au;
    uint32_t kind = 0, type = 0, element = 0, depth = 0, last[5] = {};
    if (mms_getExportedTagInfo(&kind, &type, &element, nullptr, last, &depth, 5, data.data(), uint32_t(data.size()),
                               nullptr, path, len(path)) != 0 ||
        depth != 3)
        return 0x8000000Au;
    uint32_t k2 = 0, t2 = 0, e2 = 0, d2 = 0, arrayLast[5] = {};
    if (mms_getExportedTagInfo(&k2, &t2, &e2, nullptr, arrayLast, &d2, 5, data.data(), uint32_t(data.size()),
                               nullptr, s.arrayPath(), len(s.arrayPath())) != 0 ||
        d2 <= s.indexLevel())
        return 0x8000000Au;
    table.elementLength = element;
    table.count = arrayLast[s.indexLevel()] + 1;
    if (element == 0 || table.count == 0)
        return 0x8000000Au;
    if (table.count > OVariantArray::MAX_OWNED_COUNT)
        return 0x80000003u;
    if (holdsHundredths(data.data(), uint32_t(data.size()), path)) {
        // Read as the texts the rest of the loader compares and renumbers.
        table.elementLength = 16;
        table.buffer.assign(size_t(table.elementLength) * table.count, 0);
        for (uint32_t i = 0; i < table.count; ++i) {
            uint32_t idx[3] = {};
            idx[s.indexLevel()] = i;
            OVariant value;
            if (mms_getExportedPrm(&value, data.data(), uint32_t(data.size()), nullptr, path, len(path), idx, 3) != 0)
                return 0x8000000Au;
            const uint32_t hundredths = value.getInteger();
            char text[16] = "";
            std::string row;
            // A number the list cannot hold keeps its position taken and
            // matches no number: it is never cut to one it does not have.
            if (hundredths != 0)
                row = hundredths <= uint32_t(kMaxSceneNumber) &&
                              formatSceneNumber(int32_t(hundredths), text, sizeof text) == 0
                          ? text
                          : "#" + std::to_string(hundredths);
            table.set(i, row);
        }
        return 0;
    }
    OVariantArray values(OVariant::TYPE_STRING, element, table.count);
    if (!values.isSetUp())
        return 0x80000003u;
    uint32_t from[3] = {}, to[3] = {};
    to[s.indexLevel()] = table.count - 1;
    if (mms_getExportedArrayValues(&values, data.data(), uint32_t(data.size()), nullptr, path, len(path), from, to,
                                   3) != 0)
        return 0x8000000Au;
    const auto* bytes = static_cast<const char*>(values.getData());
    table.buffer.assign(bytes, bytes + size_t(element) * table.count);
    return 0;
}

uint32_t writeListText(std::vector<uint8_t>& data, const IListInfoStrategy& s, const char* path, uint32_t index,
                       const std::string& text)
{
    uint32_t idx[3] = {};
    idx[s.indexLevel()] = index;
    if (holdsHundredths(data.data(), uint32_t(data.size()), path)) {
        int32_t hundredths = 0;
        if (!parseSceneNumber(text.c_str(), &hundredths) || hundredths <= 0)
            return 0x80000000u;
        return mms_setExportedPrm(OVariant(uint32_t(hundredths)), data.data(), uint32_t(data.size()), nullptr, path,
                                  len(path), idx, 3, 0) &
               0x80000000u;
    }
    return mms_setExportedPrm(OVariant(text.c_str(), uint32_t(text.size())), data.data(), uint32_t(data.size()),
                              nullptr, path, len(path), idx, 3, 0) &
           0x80000000u;
}

// A fresh item file name: 32 hexadecimal digits and the extension, with
// " (n)" before the extension while the name is still taken.
std::string freshFileName(const char* extension, const std::string& folder, const ListTable& names)
{
    uint8_t id[16] = {};
    plfu_generateUniqueId(id, sizeof id);
    char hex[33] = {};
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", id[i]);
    std::string name = std::string(hex) + "." + extension;
    for (uint32_t n = 2; FILECACHE::fileExists(FILECACHE::joinPath(folder.c_str(), name.c_str()).c_str()) ||
                         names.find(name) >= 0;
         ++n)
        name = std::string(hex) + " (" + std::to_string(n) + ")." + extension;
    return name;
}

struct LibraryCount : SelectedItemLoaderForNimbus::ICountStrategy {
    explicit LibraryCount(uint32_t* count) : count_(count) {}
    uint32_t category(uint32_t category) override
    {
        if (category == 3 && *count_ > 0)
            --*count_;
        return *count_;
    }
    uint32_t* count_;
};

// The entry at index, when the selector's range covers its number: its file
// name; the entry is cleared in the list data and in both tables.
std::string takeEntryInRange(uint32_t index, LoadItemSelector* selector, std::vector<uint8_t>& data,
                             IListInfoStrategy& s, ListTable& names, ListTable& numbers)
{
    const std::string number = s.numberText(index, numbers);
    if (number.empty() || !selector->isInRange(number.c_str(), uint32_t(number.size())))
        return std::string();
    const std::string name = names.row(index);
    if (name.empty())
        return std::string();
    s.clearEntry(index, data.data(), uint32_t(data.size()));
    names.zero(index);
    numbers.zero(index);
    return name;
}

// The names come from a list file, which a show file may have brought: a
// name that is not a bare file name of the item folder deletes nothing and
// makes the answer a failure; its entry still leaves the list.
uint32_t removeReplacedEntries(const ItemTable& items, LoadItemSelector* selector, uint32_t category,
                               std::vector<uint8_t>& data, IListInfoStrategy& s, ListTable& names, ListTable& numbers,
                               SelectedItemLoaderForNimbus::ICountStrategy* counter)
{
    const char* type = selector ? selector->getLoadTypeName() : nullptr;
    uint32_t failure = 0;
    for (const auto& item : items) {
        if (category != 0 && (!type || item.first != type))
            continue;
        for (uint32_t i = 0; i < names.count; ++i) {
            const std::string name = takeEntryInRange(i, selector, data, s, names, numbers);
            if (name.empty())
                continue;
            const uint32_t removed = removeItemFile(item.second, name);
            if (removed != 0 && removed != FILECACHE::kNotFound)
                failure = 0x80000000u;
            if (counter)
                counter->category(category);
        }
    }
    return failure;
}

// Extracts the show file's list file of a load type row into the preload
// folder and reads it; a file without one leaves the list empty.
uint32_t readIncomingList(MBDF& container, const LoadTypeRow& row, const std::string& preload, ListFile& list,
                          MBDF::iterator* position, std::string* copy)
{
    for (auto it = container.begin(); it != container.end(); ++it) {
        auto* block = dynamic_cast<FILECACHE::MBDFFileBlock*>(it->get());
        if (!block || !row.itemKey || block->getSubName() != row.itemKey || block->getPath() != row.listFileName)
            continue;
        FILECACHE::FileAccessor file;
        uint32_t r = container.seekToBlock(&file, it);
        if (r == 0)
            r = block->extractFromStream(preload.c_str(), file, 1024);
        if (r != 0)
            return r;
        *position = it;
        *copy = FILECACHE::joinPath(preload.c_str(), row.listFileName);
        return readListFile(list, *copy, row.listBlock ? row.listBlock : "");
    }
    return 0;
}

class CollectOutput : public FILECACHE::IOutputStrategy {
public:
    FILECACHE::Result write(const void* bytes, uint32_t length, uint32_t* written) override
    {
        // Only a bounded head of an item is looked at.
        if (data.size() + length > kMMSPartLimit)
            return 0x80000000u;
        const auto* b = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), b, b + length);
        *written = length;
        return 0;
    }
    std::vector<uint8_t> data;
};

} // namespace

MBDF::iterator findListBlock(MBDF& c, const char* name)
{
    auto it = findMMSFacadeBlock(c, c.begin(), name);
    return it != c.end() ? it : findMMSFieldBlock(c, c.begin(), name);
}

std::string ListTable::row(uint32_t i) const
{
    if (i >= count || buffer.empty())
        return std::string();
    const char* p = buffer.data() + size_t(i) * elementLength;
    return std::string(p, strnlen(p, elementLength));
}

int32_t ListTable::find(const std::string& text) const
{
    if (text.empty())
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        if (row(i) == text)
            return int32_t(i);
    return -1;
}

void ListTable::zero(uint32_t i)
{
    if (i < count && !buffer.empty())
        std::memset(buffer.data() + size_t(i) * elementLength, 0, elementLength);
}

void ListTable::set(uint32_t i, const std::string& text)
{
    zero(i);
    if (i < count && !buffer.empty())
        std::memcpy(buffer.data() + size_t(i) * elementLength, text.data(),
                    text.size() < elementLength ? text.size() : elementLength);
}

std::unique_ptr<IListInfoStrategy> makeListInfoStrategy(const char* name)
{
    const LoadTypeRow* row = findLoadTypeByName(name);
    if (!row)
        return nullptr;
    if (row->category == 2)
        return std::make_unique<SceneListInfoStrategy>();
    if (row->category == 3) {
        const int32_t kind = findLibraryKindByFolder(name);
        if (kind < 0 || !kLibraryKindTable[kind].infoPath)
            return nullptr;
        return std::make_unique<LibraryListInfoStrategy>(kLibraryKindTable[kind].infoPath);
    }
    return nullptr;
}

uint32_t SelectedItemLoaderForNimbus::setFieldCollection(FieldCollection* fields)
{
    if (fields_)
        return 0x80000002u;
    fields_ = fields;
    return 0;
}

bool SelectedItemLoaderForNimbus::arrangeListFile(LoadItemSelector* selector, const std::string& key,
                                                  const std::string& folder, const std::string& name,
                                                  const std::string& target)
{
    const LoadTypeRow* row = findLoadTypeByCategory(3);
    if (loadCategoryOf(selector) != 3 || !row || key != row->itemKey)
        return false;
    ListFile list;
    if (readListFile(list, FILECACHE::joinPath(folder.c_str(), name.c_str()), row->listBlock) != 0 || !list.has())
        return false;
    const int32_t kind = findLibraryKindByFolder(selector->getLoadTypeName());
    if (kind < 0 || !kLibraryKindTable[kind].infoPath)
        return false;
    const std::string info = kLibraryKindTable[kind].infoPath;
    const std::string collection = info.substr(0, info.find('/'));
    const uint32_t idx[1] = {0};
    uint32_t size = 0;
    if (mms_getSubExportSize(&size, list.data.data(), uint32_t(list.data.size()), nullptr, collection.c_str(),
                             uint32_t(collection.size()), idx, 1, false, true) != 0)
        return false;
    std::vector<uint8_t> cut(size);
    uint32_t written = 0;
    if (mms_extractSubExport(cut.data(), &written, size, list.data.data(), uint32_t(list.data.size()), nullptr,
                             collection.c_str(), uint32_t(collection.size()), idx, 1, false, true) != 0)
        return false;
    if (list.block->get()->setData(cut.data(), written) != 0)
        return false;
    if (auto* field = dynamic_cast<MBDFMMSFieldBlock*>(list.block->get()))
        field->setCompression(6, written);
    return list.container.writeFile(FILECACHE::joinPath(target.c_str(), name.c_str()).c_str(), nullptr, nullptr) ==
           0;
}

uint32_t SelectedItemLoaderForNimbus::saveProject(const ItemTable& items, const char* path, MBDF& container,
                                                  const FILECACHE::AbortFlag* abort,
                                                  FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector)
{
    FILECACHE::DummyMBDFObserver none;
    FILECACHE::IMBDFObserver& watch = observer ? *observer : none;
    const uint32_t category = loadCategoryOf(selector);
    std::string preload;
    // A part of a library list is cut in the preload folder: without one the
    // save would pack the whole list.
    if (makePreloadDirectory(&preload) != 0 && category != 0)
        return 0x80000000u;
    std::vector<std::string> release;
    uint32_t failure = 0;
    uint32_t result = 0;
    for (const auto& item : items) {
        if (!isItemSelected(selector, item.first.c_str()))
            continue;
        FileItemList list;
        uint32_t unlisted = 0;
        ProjectFile::addItem(list, item.second.c_str(), &unlisted);
        if (unlisted) {
            // A chosen file whose name cannot be listed cannot be packed.
            watch.onMBDFErrorOccurred(0, item.second.c_str(), 0x80000004u);
            failure = 0x80000000u;
        }
        for (const auto& pair : list) {
            if (!isItemSelected(selector, item.first.c_str(), pair.second.c_str()))
                continue;
            std::string folder = pair.first;
            if (category != 0 && !preload.empty() && arrangeListFile(selector, item.first, folder, pair.second, preload)) {
                folder = preload;
                release.push_back(FILECACHE::joinPath(preload.c_str(), pair.second.c_str()));
            }
            auto block = std::make_unique<FILECACHE::MBDFFileBlock>();
            const uint32_t r = block->addFile(item.first.c_str(), false, folder.c_str(), pair.second.c_str(), false,
                                              6, FILECACHE::kFileBlockKey);
            if (r == 0)
                container.addBlock(std::move(block));
            else if (r != 0x80000004u)
                failure = 0x80000000u;
            if (failure && !FILECACHE::fileExists(FILECACHE::joinPath(folder.c_str(), pair.second.c_str()).c_str())) {
                watch.onMBDFErrorOccurred(0, FILECACHE::joinPath(folder.c_str(), pair.second.c_str()).c_str(),
                                          0x80000004u);
                result = 0x8000000Du;
                break;
            }
        }
        if (result)
            break;
    }
    // A save that could not take every chosen file writes nothing.
    if (!result && !failure)
        result = container.writeFile(path, abort, observer);
    for (const std::string& file : release)
        removeItemFile(preload, file.substr(file.rfind('/') + 1));
    return result ? result : failure;
}

uint32_t SelectedItemLoaderForNimbus::removeSelectedItems(const ItemTable& items, LoadItemSelector* selector)
{
    const uint32_t category = loadCategoryOf(selector);
    const LoadTypeRow* row = findLoadTypeByCategory(category);
    if (category < 2 || !row)
        return 0;
    const auto listItem = items.find(row->itemKey);
    auto strategy = makeListInfoStrategy(selector->getLoadTypeName());
    if (listItem == items.end() || !strategy)
        return 0x80000000u;
    ListFile current;
    const std::string listPath = FILECACHE::joinPath(listItem->second.c_str(), row->listFileName);
    if (!FILECACHE::fileExists(listPath.c_str()))
        return 0;  // no current list: no entry to replace
    uint32_t r = readListFile(current, listPath, row->listBlock);
    if (r != 0 || !current.has())
        return r ? r : 0x8000000Au;
    ListTable names, numbers;
    fillTable(names, *strategy, strategy->fileNamePath(), current.data);
    fillTable(numbers, *strategy, strategy->numberPath(), current.data);
    const uint32_t removed =
        removeReplacedEntries(items, selector, category, current.data, *strategy, names, numbers, nullptr);
    r = storeListData(current);
    if (r == 0)
        r = current.container.writeFile(listPath.c_str(), nullptr, nullptr);
    return r ? r : removed;
}

uint32_t SelectedItemLoaderForNimbus::loadProject(const ItemTable& items, const char* path,
                                                  FILECACHE::FileAccessor&, MBDF& container,
                                                  const FILECACHE::AbortFlag* abort,
                                                  FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector,
                                                  uint32_t)
{
    FILECACHE::DummyMBDFObserver none;
    FILECACHE::IMBDFObserver& watch = observer ? *observer : none;
    const uint32_t category = loadCategoryOf(selector);
    const LoadTypeRow* row = findLoadTypeByCategory(category);
    uint32_t count = taken_;
    std::string preload;
    std::unique_ptr<IListInfoStrategy> strategy;
    ListFile incoming, current;
    ListTable inNames, inNumbers, curNames, curNumbers;
    MBDF::iterator listBlock = container.end();
    std::string incomingCopy;

    if (category >= 1 && row) {
        strategy = makeListInfoStrategy(selector->getLoadTypeName());
        if (category >= 2 && !strategy)
            return 0x80000000u;
        if (makePreloadDirectory(&preload) != 0)
            return 0x80000000u;
        // The show file's list file, extracted into the preload folder.
        const uint32_t in = readIncomingList(container, *row, preload, incoming, &listBlock, &incomingCopy);
        if (in != 0)
            return in;
        const auto listItem = items.find(row->itemKey);
        if (listItem == items.end())
            return 0x80000000u;
        const uint32_t r = readListFile(current, FILECACHE::joinPath(listItem->second.c_str(), row->listFileName),
                                        row->listBlock ? row->listBlock : "");
        if (r != 0)
            return r;
        if (category >= 2) {
            fillTable(curNames, *strategy, strategy->fileNamePath(), current.data);
            fillTable(curNumbers, *strategy, strategy->numberPath(), current.data);
            fillTable(inNames, *strategy, strategy->fileNamePath(), incoming.data);
            fillTable(inNumbers, *strategy, strategy->numberPath(), incoming.data);
        }
    }
    // A whole file is staged and replaces the item folders all at once, as
    // the plain whole load does: a failed or aborted load changes nothing.
    if (category == 0)
        return extractWholeShowFile(container, items, path, abort, watch);
    uint32_t result = 0;
    if (category >= 2) {
        LibraryCount counter(&count);
        result |=
            removeReplacedEntries(items, selector, category, current.data, *strategy, curNames, curNumbers, &counter);
    }

    const uint32_t total = uint32_t(container.getBlockCount());
    uint32_t position = 0;
    // A list file the show file brings is written back even when the load
    // stops early: the entries taken before stay listed.
    bool listTaken = listBlock != container.end();
    std::string type = categoryNameOf(selector ? selector->getLoadTypeName() : nullptr)
                           ? categoryNameOf(selector->getLoadTypeName())
                           : "";
    // A file stored twice under one item is taken from its first block only.
    std::set<std::pair<std::string, std::string>> seen;
    for (auto it = container.begin(); it != container.end(); ++it, ++position) {
        ItemTable::const_iterator item;
        FILECACHE::MBDFFileBlock* block = itemFileBlock(it->get(), items, &item);
        if (!block)
            continue;
        if (it == listBlock)
            listTaken = true;
        if (category != 0 && item->first != type)
            continue;
        const std::string stored = block->getPath();
        if (!seen.emplace(item->first, stored).second)
            continue;
        if (category == 1) {
            static const struct {
                const char* block;
                uint32_t row;
            } kSetupBlocks[] = {{"EN00/stup", 4}, {"CSIO00/stup", 141}, {"CSIO01/stup", 142}, {"stup", 149}};
            if (it != listBlock)
                continue;
            for (const auto& s : kSetupBlocks) {
                auto target = findListBlock(current.container, s.block);
                auto source = findListBlock(incoming.container, s.block);
                if (target == current.container.end() || source == incoming.container.end() ||
                    !(*target)->getData() || !(*source)->getData())
                    continue;
                std::vector<uint8_t> merged((*target)->getData(),
                                            (*target)->getData() + (*target)->getDataLength());
                std::vector<uint8_t> taken((*source)->getData(), (*source)->getData() + (*source)->getDataLength());
                if (!toHostOrder(merged) || !toHostOrder(taken)) {
                    result |= 0x80000000u;
                    continue;
                }
                selector->mergeSetup(s.row, merged.data(), uint32_t(merged.size()), taken.data(),
                                     uint32_t(taken.size()));
                (*target)->setData(merged.data(), uint32_t(merged.size()));
            }
            continue;
        }
        const std::string target = FILECACHE::joinPath(item->second.c_str(), stored.c_str());
        if (FILECACHE::isAborted(abort)) {
            watch.onMBDFProgressChanged(0, position, total, target.c_str(), kAbortedText, true);
            result = ProjectFile::kLoadAborted;
            break;
        }
        watch.onMBDFProgressChanged(0, position, total, target.c_str(), kExtracting, false);
        // A stored name names a file directly inside its item folder, which
        // lies in the working folder.
        if (!FILECACHE::isBareFileName(stored.c_str()) || block->isDirectory() ||
            !FILECACHE::isFolderInside(workingFolderRoot().c_str(), item->second.c_str())) {
            result |= 0x80000000u;
            continue;
        }
        std::string fileName = stored;
        if (category >= 2) {
            const int32_t at = inNames.find(stored);
            if (at < 0)
                continue;
            const std::string number = strategy->numberText(uint32_t(at), inNumbers);
            char renumbered[16] = "";
            if (number.empty() ||
                selector->formatNumber(renumbered, 9, number.c_str(), uint32_t(number.size())) & 0x80000000u)
                continue;
            if (curNames.find(stored) >= 0)
                fileName = freshFileName(category == 2 ? "dms" : "pst", item->second, curNames);
            if (category == 3 && count >= limit_) {
                result = 0x80000007u;
                break;
            }
            // A name the list cannot hold would leave an unlisted file: not taken.
            if (fileName.size() > curNames.elementLength) {
                result |= 0x80000000u;
                continue;
            }
            uint32_t slot = 0;
            const uint32_t found = strategy->findSlot(&slot, renumbered, category == 2 ? curNumbers : curNames);
            if (found & 0x80000000u) {
                result |= 0x80000000u;
                continue;
            }
            if (found == 1 && strategy->numberPath()) {
                // A number the list cannot hold leaves the position free.
                if (writeListText(current.data, *strategy, strategy->numberPath(), slot, renumbered) != 0) {
                    result |= 0x80000000u;
                    continue;
                }
                curNumbers.set(slot, renumbered);
            }
            if (writeListText(current.data, *strategy, strategy->fileNamePath(), slot, fileName) != 0) {
                result |= 0x80000000u;
                continue;
            }
            curNames.set(slot, fileName);
        }
        FILECACHE::FileAccessor file;
        FILECACHE::makeDirectory(item->second.c_str());
        uint32_t r = container.seekToBlock(&file, it);
        const std::string staged = FILECACHE::joinPath(preload.empty() ? item->second.c_str() : preload.c_str(),
                                                       stored.c_str());
        if (r == 0 && fileName == stored)
            r = block->extractFromStream(item->second.c_str(), file, 1024);
        else if (r == 0)
            r = block->extractFromStream(preload.c_str(), file, 1024) ||
                FILECACHE::renamePath(staged.c_str(), FILECACHE::joinPath(item->second.c_str(), fileName.c_str()).c_str());
        if (r != 0) {
            if (!FILECACHE::fileExists(path)) {
                watch.onMBDFErrorOccurred(0, path, 0x80000004u);
                return 0x8000000Du;
            }
            result |= 0x80000000u;
            continue;
        }
        if (category == 3)
            ++count;
    }
    // The changed list file; a setup file carries its merged sections in its blocks.
    if (listTaken && row && current.container.isValid() && (current.has() || category == 1)) {
        if (category != 1)
            storeListData(current);
        const auto listItem = items.find(row->itemKey);
        if (listItem != items.end() &&
            current.container.writeFile(FILECACHE::joinPath(listItem->second.c_str(), row->listFileName).c_str(),
                                        nullptr, nullptr) != 0)
            result |= 0x80000000u;
    }
    watch.onMBDFProgressChanged(0, position, total, path, kFinished, true);
    if (!incomingCopy.empty())
        removeItemFile(preload, row->listFileName);
    return result;
}

std::string SelectedItemLoaderForNimbus::getTitle(const std::string& key, MBDF::iterator block, MBDF& container)
{
    const LoadTypeRow* row = findLoadTypeByName(key.c_str());
    auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block->get());
    if (!row || !fields_ || !file || container.loadBlockData(block, nullptr) != 0)
        return std::string();
    CollectOutput output;
    file->exportData(output);
    container.releaseBlockData(block);
    MBDF item;
    if (item.parse(output.data.data(), output.data.size()) != 0)
        return std::string();
    const FieldInfo& info = fields_->getFieldInfo(row->infoField);
    auto it = findMMSFieldBlock(item, item.begin(), info.tag);
    if (it == item.end() || !(*it)->getData())
        return std::string();
    OVariant title;
    const uint32_t idx[2] = {};
    if (mms_getExportedPrm(&title, (*it)->getData(), (*it)->getDataLength(), nullptr, "Info/Title", 10, idx, 2) != 0 ||
        !title.getString())
        return std::string();
    return title.getString();
}

uint32_t SelectedItemLoaderForNimbus::listItems(IItemReport* report, const ItemTable& items, const char* path,
                                                FILECACHE::FileAccessor&, MBDF& container,
                                                const FILECACHE::AbortFlag* abort,
                                                FILECACHE::IMBDFObserver* observer, LoadItemSelector* selector)
{
    FILECACHE::DummyMBDFObserver none;
    FILECACHE::IMBDFObserver& watch = observer ? *observer : none;
    const uint32_t category = loadCategoryOf(selector);
    std::string preload;
    makePreloadDirectory(&preload);
    // The show file's scene list and library list, as far as the choice needs them.
    ListFile scenes, libraries;
    ListTable sceneNames, sceneNumbers, libraryNames, libraryNumbers;
    std::vector<std::string> copies;
    uint32_t result = 0;
    const SceneListInfoStrategy sceneStrategy;
    for (uint32_t wanted : {2u, 3u}) {
        const LoadTypeRow* row = findLoadTypeByCategory(wanted);
        if (!row || (category != 0 && category != wanted) || preload.empty())
            continue;
        ListFile& list = wanted == 2 ? scenes : libraries;
        MBDF::iterator at = container.end();
        std::string copy;
        const uint32_t r = readIncomingList(container, *row, preload, list, &at, &copy);
        if (!copy.empty())
            copies.push_back(copy);
        if (r != 0 && !result)
            result = r;
        if (wanted == 2) {
            fillTable(sceneNames, sceneStrategy, sceneStrategy.fileNamePath(), list.data);
            fillTable(sceneNumbers, sceneStrategy, sceneStrategy.numberPath(), list.data);
        }
    }
    std::string libraryKey;
    std::unique_ptr<IListInfoStrategy> libraryStrategy;
    const uint32_t total = uint32_t(container.getBlockCount());
    uint32_t position = 0;
    for (auto it = container.begin(); it != container.end(); ++it, ++position) {
        ItemTable::const_iterator item;
        FILECACHE::MBDFFileBlock* block = itemFileBlock(it->get(), items, &item);
        if (!block)
            continue;
        const char* type = categoryNameOf(selector ? selector->getLoadTypeName() : nullptr);
        if (category != 0 && (!type || item->first != type))
            continue;
        if (FILECACHE::isAborted(abort)) {
            watch.onMBDFProgressChanged(0, position, total, path, kAbortedText, true);
            break;
        }
        watch.onMBDFProgressChanged(0, position, total, path, kExtracting, false);
        const std::string stored = block->getPath();
        if ((category == 0 || category == 1) && stored == "SetupParam_2" && !preload.empty()) {
            FILECACHE::FileAccessor file;
            if (container.seekToBlock(&file, it) == 0 && block->extractFromStream(preload.c_str(), file, 1024) == 0 &&
                report) {
                copies.push_back(FILECACHE::joinPath(preload.c_str(), stored.c_str()));
                report->setupFile(copies.back().c_str());
            }
        }
        if (report)
            report->item(item->first.c_str());
        const LoadTypeRow* row = findLoadTypeByName(item->first.c_str());
        const ListTable* names = nullptr;
        const ListTable* numbers = nullptr;
        const IListInfoStrategy* strategy = nullptr;
        if (row && row->category == 2) {
            names = &sceneNames;
            numbers = &sceneNumbers;
            strategy = &sceneStrategy;
        } else if (row && row->category == 3) {
            if (libraryKey != item->first) {
                libraryKey = item->first;
                libraryStrategy = makeListInfoStrategy(libraryKey.c_str());
                libraryNames = ListTable();
                libraryNumbers = ListTable();
                if (libraryStrategy)
                    fillTable(libraryNames, *libraryStrategy, libraryStrategy->fileNamePath(), libraries.data);
            }
            names = &libraryNames;
            numbers = &libraryNumbers;
            strategy = libraryStrategy.get();
        }
        if (!names || !strategy || !report)
            continue;
        const int32_t at = names->find(stored);
        if (at < 0)
            continue;
        std::string number = strategy->numberText(uint32_t(at), *numbers);
        number.resize(std::min<size_t>(number.size(), 8));
        report->entry(number.c_str(), getTitle(item->first, it, container).c_str());
    }
    watch.onMBDFProgressChanged(0, position, total, path, kFinished, true);
    return result;
}

} // namespace MMSFUNC
