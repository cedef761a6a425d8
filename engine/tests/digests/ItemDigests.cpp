#include "ItemDigests.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "ExportData.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "MmsResult.h"
#include "TQ.h"
#include "mixport/IMixer.h"

namespace item_digests {

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

class Digest {
public:
    void add(const uint8_t* bytes, uint64_t length) {
        if (length)
            hash_.addData(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
        bytes_ += length;
    }
    // The first 64 bits of the SHA-256: enough to tell two builds' items apart.
    Item item(std::string name) { return {std::move(name), bytes_, Hex(hash_.result().left(8))}; }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    uint64_t bytes_ = 0;
};

// Item names are unique within a file: a name met again gets its count.
class Names {
public:
    std::string unique(const std::string& name) {
        const int n = seen_[name]++;
        return n == 0 ? name : name + " #" + std::to_string(n + 1);
    }

private:
    std::map<std::string, int> seen_;
};

// ---- KX40 show files ----------------------------------------------------------

// One item of a show file as it is compared: the bytes that make its header
// (top blocks), its info part and its data, uncompressed.
struct Part {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(const uint8_t* data, uint64_t length) {
    return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

// Every save gives each container a fresh unique id: a top block counts with
// its tag, file type, product and version, not with its id (the last 16
// bytes of its info part).
std::vector<uint8_t> TopBytes(FILECACHE::MBDFAbstractBlock& top) {
    std::vector<uint8_t> bytes = Bytes(top.getHeader(), 24);
    const uint32_t kept = std::min<uint32_t>(top.getInfoLength(), FILECACHE::MBDFTopBlock::kInfoSize -
                                                                      FILECACHE::MBDFTopBlock::kUniqueIdSize);
    const std::vector<uint8_t> info = Bytes(top.getInfo(), kept);
    bytes.insert(bytes.end(), info.begin(), info.end());
    return bytes;
}

std::vector<uint8_t> BlockBytes(FILECACHE::MBDFAbstractBlock& block, bool withData) {
    std::vector<uint8_t> bytes = Bytes(block.getInfo(), block.getInfoLength());
    if (withData && block.getData())
        bytes.insert(bytes.end(), block.getData(), block.getData() + block.getDataLength());
    return bytes;
}

bool IsTop(FILECACHE::MBDFAbstractBlock& block) {
    // Inside a carried file the top block may be read as a plain block whose
    // tag runs into the file type.
    return block.getTag().rfind(FILECACHE::MBDFTopBlock::kTag, 0) == 0;
}

std::string BlockName(FILECACHE::MBDFAbstractBlock& block) {
    std::string name = block.getTag();
    const std::string sub = block.getSubName();
    if (!sub.empty())
        name += " " + sub;
    if (auto* field = dynamic_cast<MMSFUNC::MBDFMMSFieldBlock*>(&block)) {
        const std::string label = field->getLabel();
        if (!label.empty())
            name += " " + label;
    }
    return name;
}

class Collect : public FILECACHE::IOutputStrategy {
public:
    std::vector<uint8_t> bytes;
    FILECACHE::Result write(const void* data, uint32_t length, uint32_t* written) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + length);
        if (written)
            *written = length;
        return FILECACHE::kOk;
    }
};

bool IsContainer(const std::vector<uint8_t>& bytes) {
    static const char kTag[] = "#ORBALT MBDF";
    return bytes.size() >= FILECACHE::MBDFAbstractBlock::kHeaderSize &&
           std::memcmp(bytes.data(), kTag, sizeof kTag - 1) == 0;
}

void RegisterBlocks() {
    static const bool done = [] {
        FILECACHE::MBDFTopBlock::registerFactory();
        FILECACHE::MBDFEndBlock::registerFactory();
        FILECACHE::MBDFFileBlock::registerFactory();
        MMSFUNC::MBDFMMSFieldBlock::registerFactory();
        MMSFUNC::MBDFMMSFilterBlock::registerFactory();
        MMSFUNC::MBDFMMSMFieldBlock::registerFactory();
        MMSFUNC::MBDFMMSFacadeBlock::registerFactory();
        return true;
    }();
    (void)done;
}

// Scene and library entries are stored in files whose names are drawn fresh
// by each store: 32 hexadecimal digits and ".dms" or ".pst". The scene and
// library lists name them in their order; each name is replaced, wherever it
// occurs, by one of the same length that says where it was first met, so two
// saves of the same show read alike.
class ItemFileNames {
public:
    static constexpr std::size_t kLength = 36;

    void learn(const std::vector<uint8_t>& bytes) {
        scan(bytes, [&](std::size_t at) {
            const std::string name(reinterpret_cast<const char*>(bytes.data()) + at, kLength);
            if (!canonical_.count(name)) {
                char text[kLength + 1];
                std::snprintf(text, sizeof text, "entry%027zu%s", canonical_.size() + 1, name.c_str() + 32);
                canonical_.emplace(name, text);
            }
        });
    }
    void rename(std::vector<uint8_t>& bytes) {
        learn(bytes);
        scan(bytes, [&](std::size_t at) {
            const std::string& to =
                canonical_.at(std::string(reinterpret_cast<const char*>(bytes.data()) + at, kLength));
            std::memcpy(bytes.data() + at, to.data(), kLength);
        });
    }
    // In an item's name the number is written short: "Snapshot/entry3.dms".
    std::string rename(const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        learn(bytes);
        std::string out;
        std::size_t from = 0;
        scan(bytes, [&](std::size_t at) {
            const std::string& to = canonical_.at(text.substr(at, kLength));
            const std::size_t digits = to.find_first_not_of('0', 5);
            out += text.substr(from, at - from) + "entry" + to.substr(digits);
            from = at + kLength;
        });
        return out + text.substr(from);
    }

private:
    template <class F>
    static void scan(const std::vector<uint8_t>& bytes, F&& found) {
        if (bytes.size() < kLength)
            return;
        for (std::size_t at = 0; at + kLength <= bytes.size();) {
            if (isName(bytes.data() + at)) {
                found(at);
                at += kLength;
            } else {
                ++at;
            }
        }
    }
    static bool isName(const uint8_t* p) {
        for (int i = 0; i < 32; ++i)
            if (!std::isdigit(p[i]) && !(p[i] >= 'A' && p[i] <= 'F'))
                return false;
        return std::memcmp(p + 32, ".dms", 4) == 0 || std::memcmp(p + 32, ".pst", 4) == 0;
    }
    std::map<std::string, std::string> canonical_;
};

// Walks every item of the show in the file's order. `only` limits the walk to
// the files carried under those item keys.
bool WalkShow(FILECACHE::MBDF& show, const std::string& path, const std::set<std::string>* only,
              const std::function<void(Part&&)>& take, std::string& error) {
    // The console keeps each memory's backup in two files and a save writes
    // the second ("..._2"), the one a load reads; the first holds what its
    // ten-second backup wrote last, so its contents depend on when that
    // timer ran. It is left out.
    std::set<std::string> paths;
    for (auto it = show.begin(); it != show.end(); ++it)
        if (auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(show.getBlock(it)))
            paths.insert(file->getSubName() + "/" + file->getPath());
    const auto olderCopy = [&](const std::string& name) {
        return name.size() > 2 && name.compare(name.size() - 2, 2, "_1") == 0 &&
               paths.count(name.substr(0, name.size() - 1) + "2");
    };
    Names names;
    take({"top", TopBytes(show.getTopBlock())});
    for (auto it = show.begin(); it != show.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = show.getBlock(it);
        if (!block || block->isNull())
            continue;
        auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block);
        if (only && (!file || !only->count(file->getSubName())))
            continue;
        if (!file) {
            std::vector<uint8_t> bytes = BlockBytes(*block, true);
            // The information record is stamped with the time of the save.
            if (block->getTag() == MMSFUNC::MBDFMMSFieldBlock::kTag && block->getSubName().empty()) {
                std::vector<uint8_t> data = Bytes(block->getData(), block->getDataLength());
                if (!MaskCollections(data, {"Info/TimeStamp"})) {
                    error = path + ": its information record is not sound export data";
                    return false;
                }
                bytes = BlockBytes(*block, false);
                bytes.insert(bytes.end(), data.begin(), data.end());
                take({names.unique("info"), std::move(bytes)});
            } else {
                take({names.unique(BlockName(*block)), std::move(bytes)});
            }
            continue;
        }
        if (olderCopy(file->getSubName() + "/" + file->getPath()))
            continue;
        const std::string name = names.unique(file->getSubName() + "/" + file->getPath());
        Collect contents;
        if (!file->isDirectory() && file->exportData(contents) != FILECACHE::kOk) {
            error = path + ": item " + name + " cannot be read";
            return false;
        }
        // A carried container counts by its blocks; any other file whole.
        if (!IsContainer(contents.bytes)) {
            std::vector<uint8_t> bytes = BlockBytes(*file, false);
            bytes.insert(bytes.end(), contents.bytes.begin(), contents.bytes.end());
            take({name, std::move(bytes)});
            continue;
        }
        take({name, BlockBytes(*file, false)});
        FILECACHE::MBDF inner;
        if (inner.parse(contents.bytes.data(), contents.bytes.size()) != FILECACHE::kOk) {
            error = path + ": " + name + ": the file it carries is not a sound block container";
            return false;
        }
        Names innerNames;
        for (auto at = inner.begin(); at != inner.end(); ++at) {
            FILECACHE::MBDFAbstractBlock* part = inner.getBlock(at);
            if (!part || part->isNull())
                continue;
            if (IsTop(*part))
                take({name + " " + innerNames.unique("top"), TopBytes(*part)});
            else
                take({name + " " + innerNames.unique(BlockName(*part)), BlockBytes(*part, true)});
        }
    }
    return true;
}

// Each item of the show with its compared bytes, in the order of its name.
bool ShowItems(const std::string& path, const std::function<void(Part&&)>& take, std::string& error) {
    RegisterBlocks();
    FILECACHE::MBDF show;
    if (show.readFile(path.c_str(), true, nullptr, nullptr, 0) != FILECACHE::kOk || show.isTruncated()) {
        error = path + ": not a readable KX40 show file";
        return false;
    }
    ItemFileNames fileNames;
    const std::set<std::string> lists = {"SceneList", "LibraryList"};
    if (!WalkShow(show, path, &lists, [&](Part&& part) { fileNames.learn(part.bytes); }, error))
        return false;
    return WalkShow(
        show, path, nullptr,
        [&](Part&& part) {
            fileNames.rename(part.bytes);
            part.name = fileNames.rename(part.name);
            take(std::move(part));
        },
        error);
}

bool ShowItems(const std::string& path, std::vector<Item>& items, std::string& error) {
    const bool walked = ShowItems(
        path,
        [&](Part&& part) {
            Digest d;
            d.add(part.bytes.data(), part.bytes.size());
            items.push_back(d.item(part.name));
        },
        error);
    // Entry files lie in the show in the order of their drawn names.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return walked;
}

// ---- TQ files -------------------------------------------------------------------

struct DestroyModel {
    void operator()(IMixer* m) const { m->Destroy(); }
};
struct DestroyDecoder {
    void operator()(IDataDecoder* d) const { d->Destroy(); }
};

bool TQItems(const std::string& path, std::vector<Item>& items, std::string& error) {
    QFile in(QString::fromLocal8Bit(path.c_str()));
    if (!in.open(QIODevice::ReadOnly)) {
        error = path + ": cannot be opened";
        return false;
    }
    const QByteArray file = in.readAll();
    std::unique_ptr<IMixer, DestroyModel> model(TQ::create());
    std::unique_ptr<IDataDecoder, DestroyDecoder> decoder(model ? model->CreateDecoder() : nullptr);
    if (!decoder || !decoder->Start(file.constData(), static_cast<int>(file.size()))) {
        error = path + ": not a readable TQ file";
        return false;
    }
    Names names;
    std::uint16_t category = 0;
    std::int16_t index = 0;
    int size = 0;
    while (const void* record = decoder->Next(&category, &index, &size)) {
        Digest d;
        d.add(static_cast<const uint8_t*>(record), size > 0 ? static_cast<uint64_t>(size) : 0);
        items.push_back(d.item(names.unique("record " + std::to_string(category) + "/" + std::to_string(index))));
    }
    return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return std::toupper(a) == std::toupper(b); });
}

bool IsShowFile(const std::string& path) {
    for (const char* kind : {".KX40ALL", ".KX40PART", ".KX2ALL", ".KX2PART", ".HALDENKX"})
        if (EndsWith(path, kind))
            return true;
    return false;
}

// ---- export data ----------------------------------------------------------------

void MaskIn(const MMS::StoredCollection& c, uint8_t* base, uint64_t avail, const std::string& path,
            const std::vector<std::string>& paths) {
    const std::string own = path.empty() ? std::string(c.name) : path + "/" + c.name;
    const uint64_t span = uint64_t(c.arraySize) * c.stride;
    for (const std::string& p : paths)
        if (own == p || EndsWith(own, "/" + p)) {
            std::memset(base, 0, std::min(span, avail));
            return;
        }
    for (uint32_t e = 0; e < c.arraySize && uint64_t(e) * c.stride < avail; ++e) {
        uint8_t* elem = base + uint64_t(e) * c.stride;
        const uint64_t left = std::min<uint64_t>(c.stride, avail - uint64_t(e) * c.stride);
        for (const MMS::StoredCollection& child : c.children)
            if (child.dataOffset < left)
                MaskIn(child, elem + child.dataOffset, left - child.dataOffset, own, paths);
    }
}

}  // namespace

bool MaskCollections(std::vector<uint8_t>& data, const std::vector<std::string>& paths) {
    MMS::ExportHeader h;
    if (MMS::isFailure(MMS::readExportHeader(data.data(), static_cast<uint32_t>(data.size()), &h)))
        return false;
    uint8_t* tags = data.data() + h.headerLength;
    uint8_t* values = tags + h.tagLength;
    MMS::StoredCollection top;
    if (MMS::isFailure(MMS::parseStoredRecords(tags, h.tagLength, h.bigEndian, &top)) ||
        top.dataOffset > h.dataLength)
        return false;
    MaskIn(top, values + top.dataOffset, h.dataLength - top.dataOffset, "", paths);
    return true;
}

bool ItemsOf(const std::string& path, std::vector<Item>& items, std::string& error) {
    items.clear();
    if (EndsWith(path, ".TQF"))
        return TQItems(path, items, error);
    if (IsShowFile(path))
        return ShowItems(path, items, error);
    error = path + ": not a file kind whose items are known (TQF or a KX40 show file)";
    return false;
}

bool BytesOf(const std::string& path, const std::string& item, std::vector<uint8_t>& bytes, std::string& error) {
    bool found = false;
    if (!IsShowFile(path)) {
        error = path + ": the bytes of items are shown for KX40 show files only";
        return false;
    }
    const bool walked = ShowItems(
        path,
        [&](Part&& part) {
            if (!found && part.name == item) {
                bytes = std::move(part.bytes);
                found = true;
            }
        },
        error);
    if (walked && !found)
        error = path + ": no item " + item;
    return walked && found;
}

std::string Format(const std::string& fileLabel, const std::vector<Item>& items) {
    std::string text;
    for (const Item& item : items)
        text += fileLabel + "\t" + item.name + "\t" + std::to_string(item.bytes) + "\t" + item.digest + "\n";
    return text;
}

bool Parse(const std::string& text, Listing& listing, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || fields[3].empty() ||
            fields[2].find_first_not_of("0123456789") != std::string::npos || fields[2].empty()) {
            error = "line " + std::to_string(number) + ": not FILE, ITEM, BYTES and DIGEST";
            return false;
        }
        Item item{fields[1], std::stoull(fields[2]), fields[3]};
        if (!listing.emplace(std::make_pair(fields[0], fields[1]), item).second) {
            error = "line " + std::to_string(number) + ": item " + fields[0] + " " + fields[1] + " twice";
            return false;
        }
    }
    return true;
}

std::vector<std::string> Compare(const Listing& reference, const Listing& actual) {
    std::set<std::string> compared;
    std::set<std::string> known;
    for (const auto& [key, item] : actual)
        compared.insert(key.first);
    for (const auto& [key, item] : reference)
        known.insert(key.first);
    std::vector<std::string> out;
    for (const std::string& file : compared)
        if (!known.count(file))
            out.push_back(file + ": no reference for this file");
    for (const auto& [key, item] : reference) {
        if (!compared.count(key.first))
            continue;
        const auto found = actual.find(key);
        if (found == actual.end())
            out.push_back(key.first + ": " + key.second + ": missing");
        else if (found->second.digest != item.digest || found->second.bytes != item.bytes)
            out.push_back(key.first + ": " + key.second + ": differs (" + std::to_string(item.bytes) + " bytes, " +
                          item.digest.substr(0, 12) + " before; " + std::to_string(found->second.bytes) +
                          " bytes, " + found->second.digest.substr(0, 12) + " now)");
    }
    for (const auto& [key, item] : actual)
        if (known.count(key.first) && !reference.count(key))
            out.push_back(key.first + ": " + key.second + ": added");
    return out;
}

}  // namespace item_digests
