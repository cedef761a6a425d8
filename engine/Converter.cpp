#include "Converter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "DV5.h"
#include "EngineSupport.h"
#include "JN8S.h"
#include "KX3B.h"
#include "KX40.h"
#include "OtherModelFile.h"
#include "PairOptions.h"
#include "PairRequest.h"
#include "SourceFile.h"
#include "TQ.h"
#include "Trace.h"
#include "mixport/IModelNotes.h"
#include "utilities/Exceptions.h"
#include "utilities/FileWrites.h"

using namespace engine;

IMixer* createMixer(const std::string& type) {
    const std::string id = modelIdForType(type);
    if (id == "KX3B")
        return KX3B::create();
    if (id == "JN8S")
        return JN8S::create();
    if (id == "DV5")
        return DV5::create();
    if (id == "TQ")
        return TQ::create();
    if (id == "KX40")
        return KX40::create();
    throw new ConverterException("Unsupported file type \"" + type + "\"");
}

Converter::Converter() = default;
Converter::Converter(const Converter& other) = default;
Converter& Converter::operator=(const Converter& other) = default;
Converter::~Converter() { keepLabelWalks(false); }

void Converter::setCancelFlag(std::atomic<bool>* flag) { cancel = flag; }

void Converter::setLibraryConvert(bool on) {
    libraryConvert = on;
    if (description)
        description->setLibraryConvert(on);
}

void Converter::setMixerFactory(MixerFactory factory) { mixerFactory = std::move(factory); }

ConversionSummary Converter::Summary() const { return summary; }

IMixer* Converter::makeMixer(const std::string& type) {
    IMixer* model = mixerFactory ? mixerFactory(type) : createMixer(type);
    if (!model)
        throw new ConverterException("Unsupported file type \"" + type + "\"");
    return model;
}

// A percent is reported only when it grows, so the reporter never sees one twice.
void Converter::updateProgress(double step) {
    const double reached = accumulatedPercent + step;
    if (lastPercent < static_cast<int>(reached)) {
        lastPercent = static_cast<int>(reached);
        reporter->progress(lastPercent);
    }
    accumulatedPercent = reached;
}

void Converter::reportStatus(const std::string& text) { reporter->status(text); }

void Converter::leaveOut(LeftOut::Kind kind, const std::string& text) {
    qCWarning(engineTrace, "Left out: %s%s", lossPrefix.c_str(), text.c_str());
    summary.leftOut.push_back({kind, lossPrefix + text});
}

void Converter::takeModelNotes(IMixer* model, const std::string& subject) {
    auto* notes = dynamic_cast<IModelNotes*>(model);
    if (!notes)
        return;
    for (const std::string& text : notes->TakeLeftOut())
        leaveOut(LeftOut::Kind::Other, subject.empty() ? text : subject + ": " + text);
}

namespace {
// Titles are only words for the user: a model that cannot give one names
// the scene or entry by its number alone.
template <class F>
std::string titleOrNone(F&& get) {
    try {
        return get();
    } catch (ConverterException* raw) {
        delete raw;
        return {};
    }
}
}  // namespace

std::string Converter::sceneWords(IMixer* model, int scene) {
    // A KX40 model numbers its scenes x.yy, handed over as x.yy times 100.
    std::string number = std::to_string(scene);
    if (isKX40(model) && scene >= 0) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%d.%02d", scene / 100, scene % 100);
        number = shown;
    }
    return "Scene " + number + quotedTitle(titleOrNone([&] { return model->GetTitle(scene); }));
}

std::string Converter::entryWords(IMixer* model, int category, int entry, int shown) {
    return memoryWords(category) + " entry " + std::to_string(shown) +
           quotedTitle(titleOrNone([&] { return model->GetTitle(category, entry); }));
}

namespace {

// What names one file whatever the path that leads to it: another spelling,
// a symbolic link or a hard link all give the same device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// Why a target file cannot be written where it is, or empty. Checked before
// anything is converted: a folder that cannot take the file would otherwise
// be found only when the converted file is saved. A model that writes its
// own files (KX40) needs only the folder.
std::string targetProblem(const QString& path, bool folderOnly) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat folderInfo;
    if (::stat(folder.constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return "its folder does not exist";
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return "its folder cannot be written to";
    const QByteArray file = QFile::encodeName(path);
    struct stat fileInfo;
    if (folderOnly || ::lstat(file.constData(), &fileInfo) != 0)
        return {};
    // The file is replaced by a new one beside it; a link would lead the
    // converted file out of the folder, or the link itself would be lost.
    if (S_ISLNK(fileInfo.st_mode))
        return "it is a symbolic link";
    if (!S_ISREG(fileInfo.st_mode))
        return "it is not a regular file";
    if (::access(file.constData(), W_OK) != 0)
        return "the existing file cannot be written to";
    return {};
}

// Points the engine at a request for one scope and back at the one before.
class RequestInUse {
public:
    RequestInUse(IConversionDescription*& slot, IConversionDescription* request) : slot_(slot), before_(slot) {
        slot_ = request;
    }
    ~RequestInUse() { slot_ = before_; }
    RequestInUse(const RequestInUse&) = delete;
    RequestInUse& operator=(const RequestInUse&) = delete;

private:
    IConversionDescription*& slot_;
    IConversionDescription* before_;
};

}  // namespace

// A source is read, never written, and it is a plain file: a named pipe would
// hang the run and a device or folder holds no console data. Every target
// must be writable where it is. All of this is refused before anything is
// read or converted.
void Converter::CheckRequestFiles(const QString& sourcePath) {
    struct stat info;
    std::optional<FileIdentity> source;
    // A missing source is reported when it is opened.
    if (::stat(QFile::encodeName(sourcePath).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw new IOException("The source is not a regular file: " + latin1(sourcePath));
        source = FileIdentity{info.st_dev, info.st_ino};
    }
    const int targets = description->targetCount();
    for (int t = 0; t < targets; ++t) {
        IConversionTarget* target = description->target(t);
        if (!target)
            continue;
        const QString targetPath = QString::fromStdWString(target->path());
        if (source && identityOf(targetPath) == source)
            throw new IOException("The target file is the source file: " + latin1(targetPath));
        // A KX40 target is a show file its model writes into the folder.
        const bool byModel = modelIdForType(target->type()) == "KX40";
        const std::string problem = targetProblem(targetPath, byModel);
        if (!problem.empty())
            throw new IOException("Unable to open file for write" + latin1(targetPath) + ": " + problem);
    }
}

void Converter::Convert(IConversionDescription* request, IStatusReporter* statusReporter,
                        std::atomic<bool>* cancelFlag) {
    cancel = cancelFlag;
    reporter = statusReporter;
    if (!request || !statusReporter)
        return;
    description = request;
    // Every call reports its own progress and summary.
    summary = ConversionSummary{};
    lastPercent = 0;
    accumulatedPercent = 0.0;
    lossPrefix.clear();
    unknownLabels.clear();

    reportStatus("Initialising source mixer memory");
    updateProgress(2);
    IConversionSource* source = description->source();
    if (!source)
        throw new ConverterException("The request names no source file");
    const std::string sourceType = source->type();
    updateProgress(2);
    const QString sourcePath = QString::fromStdWString(source->path());
    MixerPtr sourceModel(makeMixer(sourceType));
    const ModelTraceAttachment sourceTrace(sourceModel.get());
    // The model may look at its file while it comes up; a model that cannot
    // come up is still reported before anything else.
    sourceModel->PrepareSource(sourcePath);
    sourceModel->Ready();
    updateProgress(2);
    CheckRequestFiles(sourcePath);

    if (isKX40(sourceModel.get()))
        LoadKX40Source(sourceModel.get(), sourcePath);
    else
        ReadSource(sourceModel.get(), sourcePath);
    takeModelNotes(sourceModel.get(), "Reading " + latin1(QFileInfo(sourcePath).fileName()));

    if (isCancel()) {
        summary.cancelled = true;
        return;
    }

    const int targets = description->targetCount();
    if (targets > 0) {
        const int share = (100 - lastPercent) / targets;
        for (int t = 0; t < targets; ++t) {
            reportStatus("Initialising target mixer memory");
            IConversionTarget* target = description->target(t);
            if (!target)
                throw new ConverterException("The request names no target file " + std::to_string(t + 1));
            MixerPtr targetModel(makeMixer(target->type()));
            targetModel->Ready();
            const ModelTraceAttachment targetTrace(targetModel.get());
            const QString targetPath = QString::fromStdWString(target->path());
            // The library cap and the effect numbering belong to one target file.
            effectEntry = 0;
            libraryEntries = 0;
            refused = RefusedValues{};
            refused.setSceneHundredths(isKX40(sourceModel.get()));
            lossPrefix = targets > 1 ? latin1(QFileInfo(targetPath).fileName()) + ": " : std::string();
            // The models see every option of the pair: one the request lacks
            // has the value the window starts it with.
            PairRequest pairRequest(request, pairOptions(sourceModel->GetMixerId(), targetModel->GetMixerId()));
            const RequestInUse inUse(description, &pairRequest);
            ProcessConversion(sourceModel.get(), targetModel.get(), description->fromScene(),
                              description->toScene(), share, reporter);
            if (isCancel()) {
                summary.cancelled = true;
                return;
            }
            reportStatus("Saving output file");
            if (isKX40(targetModel.get())) {
                const QFileInfo info(targetPath);
                const QString folder = info.absolutePath();
                const QString name = info.fileName();
                qCDebug(engineTrace) << folder;
                qCDebug(engineTrace) << name;
                targetModel->SaveData(folder, name);
            } else {
                WriteTarget(targetModel.get(), targetPath);
            }
            takeModelNotes(targetModel.get(), "Writing " + latin1(QFileInfo(targetPath).fileName()));
            for (const LeftOut& item : refused.items(targetModel->GetMixerId()))
                leaveOut(item.kind, item.text);
        }
    }
    reporter = nullptr;
}

void Converter::LoadKX40Source(IMixer* source, const QString& path) {
    try {
        source->LoadData(path);
    } catch (DecodeException* raw) {
        std::unique_ptr<DecodeException> refusal(raw);
        // The file of another model under a KX40 name is told for what it is.
        if (const std::optional<OtherModelFile> other = otherModelFile(path, source->GetMixerId()))
            throw new DecodeException(latin1(QFileInfo(path).fileName()) + " is not a KX40 show file: this is a " +
                                          other->modelId + " show; open it as ." + other->type,
                                      refusal->mixer());
        throw refusal.release();
    }
}

void Converter::ReadSource(IMixer* source, const QString& path) {
    // Opened without blocking and looked at through the open handle, so a
    // file replaced by a named pipe after the check cannot hang the run.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        throw new IOException("Unable to open file for read" + latin1(path));
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        throw new IOException("Unable to open file for read" + latin1(path));
    }
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
        throw new IOException("The source is not a regular file: " + latin1(path));
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    const qint64 size = file.size();
    if (size <= 0)
        throw new IOException("File has no data" + latin1(path));
    const std::string id = source->GetMixerId();
    // The file is held whole while it is read, so what it may make the
    // program hold is bounded before a byte of it is taken.
    if (size > kLargestSourceFile)
        throw new IOException("File is too large to be a console file: " + latin1(path) + " holds " +
                              std::to_string(size) + " bytes, a " + id + " file at most " +
                              std::to_string(kLargestSourceFile));
    reportStatus("Loading file");
    updateProgress(1);

    // Every byte of the buffer is read from the file before the decoder
    // sees it, and a short read ends the run.
    const std::size_t bytes = static_cast<std::size_t>(size);
    const SourceBuffer data(bytes);

    // A file that is not a console file at all is refused from its first
    // bytes, before the rest is read.
    const std::size_t headerBytes = std::min<std::size_t>(bytes, kContainerHeaderSize);
    if (file.read(data.data(), static_cast<qint64>(headerBytes)) != static_cast<qint64>(headerBytes))
        throw new IOException("Cannot read data");
    if (const std::string problem = containerHeaderProblem(data.data(), headerBytes, size); !problem.empty())
        throw new DecodeException("Not a " + id + " console file: " + latin1(path) + ": " + problem, id);

    const qint64 rest = size - static_cast<qint64>(headerBytes);
    // A short read would hand the decoder a cut file.
    if (rest > 0 && file.read(data.data() + headerBytes, rest) != rest)
        throw new IOException("Cannot read data: the file ended before its full size was read");
    file.close();

    // Both passes read the one copy of the file.
    const std::span<const char> whole(data.data(), bytes);
    std::vector<char> taken;
    ReadSourceRecords(source, whole, 0, ReadPass::Add, taken);
    ReadSourceRecords(source, whole, CurrentCopyEntry, ReadPass::Cache, taken);
    updateProgress(1);
}

void Converter::ReadSourceRecords(IMixer* model, std::span<const char> data, int libraryIndex, ReadPass pass,
                                  std::vector<char>& taken) {
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
        throw new IOException("Cannot read data");
    const int size = static_cast<int>(data.size());
    const std::string id = model->GetMixerId();
    DecoderPtr decoder(model->CreateDecoder());
    if (!decoder)
        throw new DecodeException("This model cannot read files", id);
    if (!decoder->Start(data.data(), size))
        throw new DecodeException("The file could not be read: it is not a " + id + " file this program can read", id);

    // A record stands for one memory: a category and a library index. A
    // second record for the same memory would silently replace the first.
    std::map<std::pair<int, int>, int> copies;
    std::vector<std::pair<int, int>> refusedByModel;
    int records = 0;
    std::size_t position = 0;

    // Null from Next is the end of the records; a decoder that finds damage
    // throws, so a damaged file never passes for a shorter sound one.
    std::uint16_t category = 1;
    std::int16_t index = 0;
    int recordSize = 0;
    while (const void* record = decoder->Next(&category, &index, &recordSize)) {
        qCDebug(engineTrace, "Category ID = %d, Library Index = %d, size = %d", category, index, recordSize);
        if (recordSize <= 0)
            continue;
        const std::size_t at = position++;
        switch (pass) {
        case ReadPass::Add: {
            ++records;
            const auto key = std::make_pair(int(category), int(index));
            const bool repeated = copies[key]++ > 0;
            const bool accepted =
                !repeated && model->AddCurrentData(category, index, static_cast<unsigned>(recordSize), record);
            taken.push_back(accepted ? 1 : 0);
            if (!accepted && !repeated)
                refusedByModel.push_back(key);
            if (!accepted)
                ++summary.refusedRecords;
            break;
        }
        case ReadPass::Cache:
            // A record the model refused or that came twice is not taken in
            // by the back door of the cache.
            if (index == libraryIndex && at < taken.size() && taken[at])
                model->CacheCurrentData(category, record, static_cast<unsigned>(recordSize));
            break;
        case ReadPass::Restore:
            if (index == libraryIndex)
                model->SetCurrentData(record, static_cast<unsigned>(recordSize));
            break;
        }
    }
    if (pass != ReadPass::Add)
        return;

    for (const auto& [category, index] : refusedByModel)
        leaveOut(LeftOut::Kind::Record, recordWords(category, index) + ": could not be read (the " + id +
                                            " model refused its record)");
    for (const auto& [key, count] : copies)
        if (count > 1)
            leaveOut(LeftOut::Kind::Record, recordWords(key.first, key.second) + ": the file holds " +
                                                std::to_string(count) + " records of it; the first was read, " +
                                                std::to_string(count - 1) + " left out");

    // Converting a show of which nothing could be read would write a file of
    // the target's defaults: the user is told instead.
    const auto read = std::count(taken.begin(), taken.end(), 1);
    if (read == 0) {
        if (records == 0)
            throw new DecodeException("Nothing of the file could be read: it holds no records", id);
        throw new DecodeException("Nothing of the file could be read: none of its " + std::to_string(records) +
                                      " records could be taken by the " + id + " model",
                                  id);
    }
}

namespace {

// Hands the encoder's pieces to the file being written, keeping the system's
// reason when a write fails.
class TargetWriter final : public IDataEncoder::PieceWriter {
public:
    explicit TargetWriter(int fd) : fd_(fd) {}
    bool Write(const void* data, int size) override {
        if (size < 0)
            return false;
        const char* bytes = static_cast<const char*>(data);
        std::size_t left = static_cast<std::size_t>(size);
        while (left > 0) {
            const ssize_t put = filewrites::write(fd_, bytes, left);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error_ = put < 0 ? errno : EIO;
                return false;
            }
            bytes += put;
            left -= static_cast<std::size_t>(put);
        }
        return true;
    }
    // A disk or quota that fills only when the data is flushed says so here.
    bool Sync() {
        if (::fsync(fd_) == 0 || errno == EINVAL)
            return true;
        error_ = errno;
        return false;
    }
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// "Unable to write file PATH: " and why, where a full disk or quota is the
// reason; empty otherwise.
std::string fullTargetWords(const QString& path, int error) {
    const auto full = filewrites::fullFor(error);
    if (!full)
        return {};
    return "Unable to write file " + latin1(path) + ": " +
           filewrites::fullWords(*full, latin1(QFileInfo(path).absolutePath()));
}

}  // namespace

// The file is written beside the target and moved into place only when every
// byte was written, so a failed or cancelled run leaves an existing target as
// it was and no partial file.
void Converter::WriteTarget(IMixer* target, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.handle() < 0)
        throw new IOException("Unable to open file for write" + latin1(path));
    TargetWriter writer(file.handle());
    if (!SaveData(target, writer)) {
        const std::string full = fullTargetWords(path, writer.error());
        throw new IOException(full.empty() ? std::string("Unable to write the converted file") : full);
    }
    if (!writer.Sync()) {
        const std::string full = fullTargetWords(path, writer.error());
        throw new IOException(full.empty() ? "Unable to write file " + latin1(path) + ": " +
                                                 std::strerror(writer.error())
                                           : full);
    }
    if (!file.commit())
        throw new IOException("Unable to write file " + latin1(path) + ": " + latin1(file.errorString()));
}

void Converter::AddCurrentCopy(IMixer* target, IDataEncoder* encoder, int libraryIndex) {
    const unsigned room = target->GetLibraryDataSize(libraryIndex);
    if (room == 0)
        return;
    std::vector<unsigned char> buffer(room);
    unsigned size = room;
    if (!target->GetCurrentData(libraryIndex, CurrentCopyEntry, buffer.data(), &size)) {
        // The library's current state would be missing from the file.
        ++summary.refusedRecords;
        leaveOut(LeftOut::Kind::Record,
                 recordWords(target->LibraryIndexToCategoryId(libraryIndex), CurrentCopyEntry) +
                     ": could not be written into the file");
        return;
    }
    if (size > room)
        throw new EncodeException("A library record is larger than its buffer", target->GetMixerId());
    encoder->AddLibraryData(libraryIndex, 0xFFFE, buffer.data(), static_cast<int>(size));
    qCDebug(engineTrace, ">>>>>Library Index = %d, size = %d", libraryIndex, size);
}

bool Converter::SaveData(IMixer* target, IDataEncoder::PieceWriter& writer) {
    const std::string id = target->GetMixerId();
    EncoderPtr encoder(target->CreateEncoder());
    if (!encoder)
        throw new EncodeException("This model cannot write files", id);
    if (!encoder->Start())
        throw new EncodeException("Unable to start writing the " + id + " file", id);

    const unsigned room = target->GetCollectionDataSize();
    std::vector<unsigned char> buffer(room);
    for (int collection : target->GetCollectionsToSave()) {
        // Each collection gets the whole buffer, not the size of the one before.
        unsigned size = room;
        if (!target->GetCollectionData(collection, buffer.data(), &size)) {
            ++summary.refusedRecords;
            leaveOut(LeftOut::Kind::Record,
                     "Collection " + std::to_string(collection) + ": could not be written into the file");
            continue;
        }
        if (size > room)
            throw new EncodeException("A collection record is larger than its buffer", id);
        encoder->AddCollectionData(collection, 0, buffer.data(), static_cast<int>(size));
    }

    const std::vector<int> libraries = target->GetLibrariesToSave();
    const bool tq = id == "TQ";
    if (tq) {
        for (int library : libraries)
            if (library == 0)
                AddCurrentCopy(target, encoder.get(), 0);
    }

    std::vector<unsigned char> entryData;
    for (int library : libraries) {
        const int last = target->GetLibraryMax(library);
        const unsigned entryRoom = target->GetLibraryDataSize(library);
        for (int entry = target->GetLibraryMin(library); entry <= last; ++entry) {
            if (!target->LibraryHasValidData(library, entry)) {
                encoder->AddLibraryData(library, entry, nullptr, 0);
                continue;
            }
            if (target->LibraryIsReadOnly(library, entry))
                continue;
            entryData.resize(entryRoom);
            unsigned size = entryRoom;
            if (entryRoom > 0 && target->GetLibraryData(library, entry, entryData.data(), &size)) {
                if (size > entryRoom)
                    throw new EncodeException("A library record is larger than its buffer", id);
                encoder->AddLibraryData(library, entry, entryData.data(), static_cast<int>(size));
            } else {
                // An entry with data that the model cannot hand over is lost
                // from the file.
                ++summary.refusedRecords;
                const int category = target->LibraryIndexToCategoryId(library);
                leaveOut(category == 16 ? LeftOut::Kind::Scene : LeftOut::Kind::LibraryEntry,
                         (category == 16 ? sceneWords(target, entry) : entryWords(target, category, entry, entry)) +
                             ": could not be written into the file");
            }
            qCDebug(engineTrace, "<<<<<Library Index = %d, size = %d", library, size);
        }
    }

    if (!tq) {
        for (int library : libraries) {
            const bool wanted = id == "KX3B" ? (library == 0 || library == 1 || library == 2 || library == 11)
                                             : library == 0;
            if (wanted)
                AddCurrentCopy(target, encoder.get(), library);
        }
    }

    // The encoder hands the file over as it lays it out, a piece at a time.
    switch (encoder->WriteFinished(writer)) {
    case IDataEncoder::WriteResult::Written:
        break;
    case IDataEncoder::WriteResult::NotEncoded:
        throw new EncodeException("The file could not be encoded", id);
    case IDataEncoder::WriteResult::WriterFailed:
        return false;
    }
    return true;
}
