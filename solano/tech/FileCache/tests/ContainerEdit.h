// Damaged containers made from a sound one, for the tests of the readers
// above the file cache: the sound file is read with its data and written
// again block by block, each block kept, left out or replaced, blocks added
// at the end, and single bytes of the written file changed where a block lies.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MBDF.h"
#include "MBDFFileBlock.h"

namespace fctest {

// True for the "#FILE" block of the item (sub-name) with that stored name.
inline bool isFile(FILECACHE::MBDFAbstractBlock* block, const std::string& item, const std::string& name)
{
    auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(block);
    return file && file->getSubName() == item && file->getPath() == name;
}

class ContainerEdit {
public:
    using Blocks = std::vector<std::unique_ptr<FILECACHE::MBDFAbstractBlock>>;
    // Appends what stands for the block to out (or nothing).
    using Edit = std::function<void(FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out)>;

    explicit ContainerEdit(const std::string& sound)
    {
        FILECACHE::MBDFFileBlock::registerFactory();
        read_ = in_.readFile(sound.c_str(), true, nullptr, nullptr, 0) == FILECACHE::kOk;
        std::ifstream in(sound, std::ios::binary);
        image_.assign(std::istreambuf_iterator<char>(in), {});
        for (auto it = in_.begin(); read_ && it != in_.end(); ++it)
            stored_[it->get()] = {in_.getBlockOffset(it), in_.getBlockOffset(it + 1) - in_.getBlockOffset(it)};
    }
    bool isRead() const { return read_; }

    // The stored names of the item's "#FILE" blocks, in block order.
    std::vector<std::string> names(const std::string& item)
    {
        std::vector<std::string> out;
        for (auto it = in_.begin(); it != in_.end(); ++it) {
            auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(in_.getBlock(it));
            if (file && file->getSubName() == item)
                out.push_back(file->getPath());
        }
        return out;
    }
    FILECACHE::MBDFFileBlock* find(const std::string& item, const std::string& name)
    {
        for (auto it = in_.begin(); it != in_.end(); ++it)
            if (isFile(in_.getBlock(it), item, name))
                return static_cast<FILECACHE::MBDFFileBlock*>(in_.getBlock(it));
        return nullptr;
    }

    // The block as the sound file stores it: a file block with its stored
    // data, any other byte for byte (a reader may have unpacked its data).
    void keep(FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out)
    {
        if (auto* file = dynamic_cast<FILECACHE::MBDFFileBlock*>(&block)) {
            out.insertBlock(-1, *file);
            return;
        }
        const auto [offset, size] = stored_.at(&block);
        auto raw = std::make_unique<FILECACHE::MBDFAbstractBlock>();
        uint64_t consumed = 0;
        raw->parse(image_.data() + offset, size, &consumed);
        out.addBlock(std::move(raw));
    }
    Edit keeping()
    {
        return [this](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) { keep(block, out); };
    }
    // Every block but the items' files of those names.
    Edit dropping(std::vector<std::pair<std::string, std::string>> files)
    {
        return [this, files](FILECACHE::MBDFAbstractBlock& block, FILECACHE::MBDF& out) {
            for (const auto& [item, name] : files)
                if (isFile(&block, item, name))
                    return;
            keep(block, out);
        };
    }

    // The sound file's top block (its type, product, version and id), the
    // blocks as edit gives them, then extra.
    bool write(const std::string& path, const Edit& edit, Blocks extra = {})
    {
        FILECACHE::MBDF out;
        if (out.initialize(in_.getTopBlock().getSubName().c_str(), in_.getProductName().c_str(), in_.getVersion(),
                           in_.getUniqueId(), 16) != FILECACHE::kOk)
            return false;
        for (auto it = in_.begin(); it != in_.end(); ++it)
            edit(*in_.getBlock(it), out);
        for (auto& block : extra)
            out.addBlock(std::move(block));
        return out.writeFile(path.c_str(), nullptr, nullptr) == FILECACHE::kOk;
    }

private:
    FILECACHE::MBDF in_;
    bool read_ = false;
    std::vector<uint8_t> image_;
    // Where each block lies in the sound file: offset and size.
    std::map<const FILECACHE::MBDFAbstractBlock*, std::pair<uint64_t, uint64_t>> stored_;
};

// A copy of a file block under another stored name (the same item and contents).
inline std::unique_ptr<FILECACHE::MBDFFileBlock> renamedCopy(const FILECACHE::MBDFFileBlock& source,
                                                             const std::string& name)
{
    auto copy = std::make_unique<FILECACHE::MBDFFileBlock>();
    copy->duplicate(source);
    std::vector<uint8_t> info(source.getInfo(), source.getInfo() + 8);
    info[0] = uint8_t(name.size() >> 8);
    info[1] = uint8_t(name.size());
    for (char c : name)
        info.push_back(uint8_t(uint8_t(c) ^ source.getKey()));
    copy->setInfo(info.data(), uint32_t(info.size()));
    return copy;
}

// A file block of the item holding these bytes, stored under the name.
inline std::unique_ptr<FILECACHE::MBDFFileBlock> fileBlock(const std::string& item, const std::string& folder,
                                                           const std::string& name, const std::string& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    auto block = std::make_unique<FILECACHE::MBDFFileBlock>();
    if (block->addFile(item.c_str(), false, folder.c_str(), name.c_str(), true, 6, 0) != FILECACHE::kOk)
        return nullptr;
    return block;
}

// Overwrites bytes of the written file at an offset into the item's file block.
inline bool patchBlock(const std::string& path, const std::string& item, const std::string& name, uint64_t offset,
                       const std::string& bytes)
{
    FILECACHE::MBDFFileBlock::registerFactory();
    FILECACHE::MBDF written;
    if (written.readFile(path.c_str(), false, nullptr, nullptr, 0) != FILECACHE::kOk)
        return false;
    auto it = written.begin();
    while (it != written.end() && !isFile(written.getBlock(it), item, name))
        ++it;
    if (it == written.end())
        return false;
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(written.getBlockOffset(it) + offset));
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

}  // namespace fctest
