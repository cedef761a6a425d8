#include "OtherModelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QFile>

#include "Converter.h"
#include "EngineSupport.h"
#include "PairOptions.h"
#include "SourceFile.h"
#include "mixport/IFileSignature.h"
#include "utilities/Exceptions.h"

namespace engine {

namespace {

// The file types of the models whose files the engine decodes.
constexpr const char* kDecodedTypes[] = {"KX3", "JN8", "D5A", "TQF"};

// The whole file, or nothing when it is no plain file of a size a console
// file can have, does not begin as a console file, or cannot be read.
std::optional<std::vector<char>> readWhole(const QString& path) {
    struct Handle {
        int fd;
        ~Handle() {
            if (fd >= 0)
                ::close(fd);
        }
    } const handle{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = handle.fd;
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kLargestSourceFile)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<char> bytes;
    auto readUpTo = [&](std::size_t end) {
        std::size_t done = bytes.size();
        bytes.resize(end);
        while (done < end) {
            const ssize_t got = ::read(fd, bytes.data() + done, end - done);
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
    // A file that does not begin as a model's container is no model's file:
    // the rest of it is not read.
    const std::size_t header = std::min(size, kContainerHeaderSize);
    if (!readUpTo(header) || !containerHeaderProblem(bytes.data(), header, info.st_size).empty() ||
        !readUpTo(size))
        return std::nullopt;
    return bytes;
}

// Whether the model's own decoder opens the file as its own.
bool takenBy(const char* type, const std::vector<char>& bytes) {
    try {
        const MixerPtr model(createMixer(type));
        const DecoderPtr decoder(model ? model->CreateDecoder() : nullptr);
        if (!decoder || !decoder->Start(bytes.data(), static_cast<int>(bytes.size())))
            return false;
        const auto* signature = dynamic_cast<const IFileSignature*>(decoder.get());
        return !signature || signature->StartedOnOwnSignature();
    } catch (ConverterException* raw) {
        delete raw;
        return false;
    }
}

}  // namespace

std::optional<OtherModelFile> otherModelFile(const QString& path, const std::string& except) {
    const std::optional<std::vector<char>> bytes = readWhole(path);
    if (!bytes)
        return std::nullopt;
    std::optional<OtherModelFile> found;
    for (const char* type : kDecodedTypes) {
        const std::string id = modelIdForType(type);
        if (id == except || !takenBy(type, *bytes))
            continue;
        if (found)
            return std::nullopt;
        found = OtherModelFile{id, type};
    }
    return found;
}

}  // namespace engine
