#include "Converter.h"

#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "DV5.h"
#include "EngineSupport.h"
#include "JN8S.h"
#include "KX3B.h"
#include "KX40.h"
#include "PairOptions.h"
#include "PairRequest.h"
#include "TQ.h"
#include "utilities/Exceptions.h"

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
Converter::~Converter() = default;

void Converter::setCancelFlag(std::atomic<bool>* flag) { cancel = flag; }

bool Converter::isCancel() const { return cancel && cancel->load(); }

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

void Converter::reportLeftOut(const std::string& text) {
    qWarning("%s", text.c_str());
    summary.leftOut.push_back(text);
    reportStatus(text);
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
// hang the run and a device or folder holds no console data. Both are refused
// before anything is read or written.
void Converter::CheckRequestFiles(const QString& sourcePath) {
    // A missing source is reported when it is opened.
    struct stat info;
    if (::stat(QFile::encodeName(sourcePath).constData(), &info) != 0)
        return;
    if (!S_ISREG(info.st_mode))
        throw new IOException("The source is not a regular file: " + latin1(sourcePath));
    const FileIdentity source{info.st_dev, info.st_ino};
    const int targets = description->targetCount();
    for (int t = 0; t < targets; ++t) {
        IConversionTarget* target = description->target(t);
        if (!target)
            continue;
        const QString targetPath = QString::fromStdWString(target->path());
        if (identityOf(targetPath) == source)
            throw new IOException("The target file is the source file: " + latin1(targetPath));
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

    reportStatus("Initialising source mixer memory");
    updateProgress(2);
    IConversionSource* source = description->source();
    if (!source)
        throw new ConverterException("The request names no source file");
    const std::string sourceType = source->type();
    updateProgress(2);
    MixerPtr sourceModel(makeMixer(sourceType));
    updateProgress(2);
    const QString sourcePath = QString::fromStdWString(source->path());
    CheckRequestFiles(sourcePath);

    if (isKX40(sourceModel.get()))
        sourceModel->LoadData(sourcePath);
    else
        ReadSource(sourceModel.get(), sourcePath);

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
            // The library cap and the effect numbering belong to one target file.
            effectEntry = 0;
            libraryEntries = 0;
            libraryEntriesLeftOut = 0;
            effectEntriesLeftOut = 0;
            // The models see every option of the pair: one the request lacks
            // has the value the window starts it with.
            PairRequest pairRequest(request, pairOptions(sourceModel->GetMixerId(), targetModel->GetMixerId()));
            const RequestInUse inUse(description, &pairRequest);
            ProcessConversion(sourceModel.get(), targetModel.get(), description->fromScene(),
                              description->toScene(), share, reporter);
            const QString targetPath = QString::fromStdWString(target->path());
            if (isCancel()) {
                summary.cancelled = true;
                return;
            }
            reportStatus("Saving output file");
            if (isKX40(targetModel.get())) {
                const QFileInfo info(targetPath);
                const QString folder = info.absolutePath();
                const QString name = info.fileName();
                qDebug() << folder;
                qDebug() << name;
                targetModel->SaveData(folder, name);
            } else {
                WriteTarget(targetModel.get(), targetPath);
            }
        }
    }
    reporter = nullptr;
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
    QDataStream stream(&file);
    if (file.size() <= 0)
        throw new IOException("File has no data" + latin1(path));
    reportStatus("Loading file");
    updateProgress(1);
    ReadSourceRecords(source, stream, 0, ReadPass::Add);
    stream.device()->seek(0);
    ReadSourceRecords(source, stream, CurrentCopyEntry, ReadPass::Cache);
    updateProgress(1);
    file.close();
}

void Converter::ReadSourceRecords(IMixer* model, QDataStream& stream, int libraryIndex, ReadPass pass) {
    const qint64 size = stream.device()->size();
    if (size > INT_MAX)
        throw new IOException("File is too large to be a console file");
    std::vector<char> data(static_cast<std::size_t>(size));
    const int read = size > 0 ? stream.readRawData(data.data(), static_cast<int>(size)) : 0;
    if (read <= 0)
        throw new IOException("Cannot read data");
    // A short read would hand the decoder a cut file.
    if (read < size)
        throw new IOException("Cannot read data: the file ended before its full size was read");

    const std::string id = model->GetMixerId();
    DecoderPtr decoder(model->CreateDecoder());
    if (!decoder)
        throw new DecodeException("This model cannot read files", id);
    if (!decoder->Start(data.data(), read))
        throw new DecodeException("The file could not be read: it is not a " + id + " file this program can read", id);

    // Null from Next is the end of the records; a decoder that finds damage
    // throws, so a damaged file never passes for a shorter sound one.
    std::uint16_t category = 1;
    std::int16_t index = 0;
    int recordSize = 0;
    while (const void* record = decoder->Next(&category, &index, &recordSize)) {
        qDebug("Category ID = %d, Library Index = %d, size = %d", category, index, recordSize);
        if (recordSize <= 0)
            continue;
        switch (pass) {
        case ReadPass::Add:
            if (!model->AddCurrentData(category, index, static_cast<unsigned>(recordSize), record)) {
                ++summary.refusedRecords;
                qWarning("Record refused by %s: Category ID = %d, Library Index = %d, size = %d", id.c_str(),
                         category, index, recordSize);
            }
            break;
        case ReadPass::Cache:
            if (index == libraryIndex)
                model->CacheCurrentData(category, record, static_cast<unsigned>(recordSize));
            break;
        case ReadPass::Restore:
            if (index == libraryIndex)
                model->SetCurrentData(record, static_cast<unsigned>(recordSize));
            break;
        }
    }
}

// The file is written beside the target and moved into place only when every
// byte was written, so a failed or cancelled run leaves an existing target as
// it was and no partial file.
void Converter::WriteTarget(IMixer* target, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw new IOException("Unable to open file for write" + latin1(path));
    QDataStream stream(&file);
    SaveData(target, stream);
    if (stream.status() != QDataStream::Ok || !file.commit())
        throw new IOException("Unable to write file " + latin1(path) + ": " + latin1(file.errorString()));
}

void Converter::AddCurrentCopy(IMixer* target, IDataEncoder* encoder, int libraryIndex) {
    const unsigned room = target->GetLibraryDataSize(libraryIndex);
    if (room == 0)
        return;
    std::vector<unsigned char> buffer(room);
    unsigned size = room;
    if (!target->GetCurrentData(libraryIndex, CurrentCopyEntry, buffer.data(), &size)) {
        // The library's current state would be missing from the file: count
        // it, so the user is told.
        ++summary.refusedRecords;
        qWarning("Current copy not written: Library Index = %d", libraryIndex);
        return;
    }
    if (size > room)
        throw new EncodeException("A library record is larger than its buffer", target->GetMixerId());
    encoder->AddLibraryData(libraryIndex, 0xFFFE, buffer.data(), static_cast<int>(size));
    qDebug(">>>>>Library Index = %d, size = %d", libraryIndex, size);
}

void Converter::SaveData(IMixer* target, QDataStream& stream) {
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
            qWarning("Collection not written: Collection = %d", collection);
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

    for (int library : libraries) {
        const int last = target->GetLibraryMax(library);
        for (int entry = target->GetLibraryMin(library); entry <= last; ++entry) {
            if (!target->LibraryHasValidData(library, entry)) {
                encoder->AddLibraryData(library, entry, nullptr, 0);
                continue;
            }
            if (target->LibraryIsReadOnly(library, entry))
                continue;
            const unsigned entryRoom = target->GetLibraryDataSize(library);
            std::vector<unsigned char> entryData(entryRoom);
            unsigned size = entryRoom;
            if (entryRoom > 0 && target->GetLibraryData(library, entry, entryData.data(), &size)) {
                if (size > entryRoom)
                    throw new EncodeException("A library record is larger than its buffer", id);
                encoder->AddLibraryData(library, entry, entryData.data(), static_cast<int>(size));
            } else {
                // An entry with data that the model cannot hand over is lost
                // from the file: count it, so the user is told.
                ++summary.refusedRecords;
                qWarning("Library entry not written: Library Index = %d, entry = %d", library, entry);
            }
            qDebug("<<<<<Library Index = %d, size = %d", library, size);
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

    int size = 0;
    const void* bytes = encoder->Finish(&size);
    if (!bytes || size <= 0)
        throw new EncodeException("The file could not be encoded", id);
    if (stream.writeRawData(static_cast<const char*>(bytes), size) != size)
        throw new IOException("Unable to write the converted file");
}
