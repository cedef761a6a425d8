// Lists the item digests of converted files, or checks them against a kept
// listing. See the usage text.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ItemDigests.h"

namespace {

const char kUsage[] =
    "usage: item_digests list FILE...\n"
    "       item_digests check REFERENCE FILE...\n"
    "       item_digests bytes FILE ITEM > OUT\n"
    "\n"
    "list prints one line per item of each file: FILE, ITEM, BYTES and the first 64 bits of the\n"
    "item's SHA-256, separated by tabs; FILE is the file's name without its folder. A KX40 show file is read\n"
    "with the console's block container reader (its top block's unique id and its information\n"
    "record's time stamp aside, and the files it carries block by block, uncompressed); a TQF\n"
    "file with the TQ model's decoder, record by record.\n"
    "check compares each FILE with the lines of REFERENCE for a file of the same name and\n"
    "names every item that differs, is missing or was added.\n"
    "bytes writes the bytes of one item of a KX40 show file as they are compared, to look\n"
    "into a difference.\n"
    "exit status: 0 listed or equal, 1 a difference, 2 a usage error or a file that cannot be read\n"
    "\n"
    "A reference of the KX40 benchmark shows, made by the conversion of a given commit:\n"
    "  bash engine/tests/digests/kx40-reference.sh COMMIT REFERENCE\n"
    "builds that commit's convert_driver (release) in a worktree of its own, converts the\n"
    "benchmark shows of this tree's kx40_show_benchmark with it and lists their digests\n"
    "(sources included) into REFERENCE. Check a build against it with\n"
    "  MIXPORT_BENCH_OUT=DIR kx40_show_benchmark && item_digests check REFERENCE DIR/*.TQF DIR/*.KX40ALL\n"
    "The kept reference: engine/tests/digests/kx40-benchmark-reference.txt (its first lines\n"
    "name the commit it was made from).\n";

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool readListing(const std::vector<std::string>& files, item_digests::Listing& listing) {
    for (const std::string& path : files) {
        std::vector<item_digests::Item> items;
        std::string error;
        if (!item_digests::ItemsOf(path, items, error)) {
            std::fprintf(stderr, "item_digests: %s\n", error.c_str());
            return false;
        }
        const std::string label = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName().toLocal8Bit().toStdString();
        if (!item_digests::Parse(item_digests::Format(label, items), listing, error)) {
            std::fprintf(stderr, "item_digests: %s: %s (two files of one name?)\n", path.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    if (argc < 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "check") != 0 &&
                      std::strcmp(argv[1], "bytes") != 0) ||
        (std::strcmp(argv[1], "check") == 0 && argc < 4)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "bytes") == 0) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (argc != 4 || !item_digests::BytesOf(argv[2], argv[3], bytes, error)) {
            std::fprintf(stderr, "item_digests: %s\n", argc != 4 ? "bytes takes FILE and ITEM" : error.c_str());
            return 2;
        }
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 2;
    }
    if (std::strcmp(argv[1], "list") == 0) {
        for (int i = 2; i < argc; ++i) {
            std::vector<item_digests::Item> items;
            std::string error;
            if (!item_digests::ItemsOf(argv[i], items, error)) {
                std::fprintf(stderr, "item_digests: %s\n", error.c_str());
                return 2;
            }
            const std::string label = QFileInfo(QString::fromLocal8Bit(argv[i])).fileName().toLocal8Bit().toStdString();
            std::fputs(item_digests::Format(label, items).c_str(), stdout);
        }
        return 0;
    }

    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "item_digests: %s cannot be read\n", argv[2]);
        return 2;
    }
    item_digests::Listing reference;
    std::string error;
    if (!item_digests::Parse(file.readAll().toStdString(), reference, error)) {
        std::fprintf(stderr, "item_digests: %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    item_digests::Listing actual;
    if (!readListing(std::vector<std::string>(argv + 3, argv + argc), actual))
        return 2;
    const std::vector<std::string> differences = item_digests::Compare(reference, actual);
    for (const std::string& line : differences)
        std::printf("%s\n", line.c_str());
    std::printf("%zu items compared, %zu differences\n", actual.size(), differences.size());
    return differences.empty() ? 0 : 1;
}
