// Show files: the console reads and writes them itself; the model only asks
// and waits, and keeps a target file whole until the console reports success.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "FileAccessor.h"
#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "Kx40Parameters.h"
#include "utilities/Exceptions.h"
#include "utilities/FileWrites.h"

Q_LOGGING_CATEGORY(kx40ModelLog, "mixport.model.kx40", QtFatalMsg)

namespace kx40 {
namespace {

constexpr const char* kRecallSafe = "/Setup/RackAllocation:0/RecallSafe:0/On:0";

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

bool isBareFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A name beside the target that no user file is likely to carry and that is
// not taken now: the console writes there, and only a finished file is
// moved onto the target's name.
QString temporaryNameFor(const QString& folder, const QString& name) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QStringLiteral(".%1.%2-%3.saving")
                                      .arg(name)
                                      .arg(static_cast<qlonglong>(::getpid()))
                                      .arg(serial.fetch_add(1));
        struct stat info;
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + candidate).constData(), &info) != 0 &&
            errno == ENOENT)
            return candidate;
    }
    return {};
}

// The process of ".<name>.<process>-<n>.saving", a name temporaryNameFor
// gives; 0 for any other name.
pid_t temporaryOwner(const std::string& name) {
    constexpr std::string_view kEnd = ".saving";
    if (name.size() < 2 + kEnd.size() || name[0] != '.' || name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return 0;
    const std::string numbers = name.substr(0, name.size() - kEnd.size());
    const std::string::size_type dot = numbers.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        return 0;
    const std::string tail = numbers.substr(dot + 1);
    const std::string::size_type dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size() || dash > 9 ||
        tail.find_first_not_of("0123456789-") != std::string::npos || tail.find('-', dash + 1) != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::strtol(tail.substr(0, dash).c_str(), nullptr, 10));
}

bool isTemporaryName(const std::string& name) { return temporaryOwner(name) > 0; }

// Holds a lock on the finished temporary file until it has the target's
// name or is gone, so that another run knows it as in use.
class TemporaryLock {
public:
    explicit TemporaryLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    ~TemporaryLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;

private:
    int fd_;
};

// Only a plain file of our own temporary name is removed, never a link.
void removeTemporary(const QString& path) {
    struct stat info;
    const QByteArray bytes = QFile::encodeName(path);
    if (::lstat(bytes.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(bytes.constData());
}

// A show file that cannot be loaded is refused before the console is asked,
// in words that tell a damaged file or one of another kind from a failure of
// the program itself.
[[noreturn]] void refuseShowFile(const Kx40::ShowFileReport& report, const std::string& shown) {
    using Verdict = Kx40::ShowFileReport::Verdict;
    switch (report.verdict) {
    case Verdict::NotAShow:
        throw new DecodeException(shown + " is not a KX40 show file: " + report.problem, kMixerId);
    case Verdict::LaterVersion:
        throw new VersionException(shown + " was written by a later KX40 console software: " + report.problem,
                                   kMixerId);
    case Verdict::EarlierVersion:
        throw new VersionException(shown + " is a KX40 show file of an earlier format: " + report.problem, kMixerId);
    case Verdict::Unreadable:
        throw new IOException("Unable to open file for read " + shown);
    case Verdict::Damaged:
    case Verdict::Sound:
        break;
    }
    throw new DecodeException(shown + " is a damaged KX40 show file: " + report.problem +
                                  ". The file is incomplete or damaged: copy it from the console again.",
                              kMixerId);
}

}  // namespace

// The file at the path as it is now, or nothing when it cannot be looked
// at or is not a plain file.
std::optional<KX40Mixer::FileIdentity> KX40Mixer::identityOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    KX40Mixer::FileIdentity id;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modifiedSeconds = info.st_mtim.tv_sec;
    id.modifiedNanoseconds = info.st_mtim.tv_nsec;
    id.changedSeconds = info.st_ctim.tv_sec;
    id.changedNanoseconds = info.st_ctim.tv_nsec;
    return id;
}

// The check reads and inflates the whole file and needs nothing of the
// console, so it runs here while the console boots on its own threads. It
// only reads: whatever it finds is reported by LoadData, in its place.
void KX40Mixer::PrepareSource(const QString& path) {
    earlyCheck_.reset();
    const std::string absolute = utf8(QFileInfo(path).absoluteFilePath());
    // Only a plain file is read ahead: the request's own checks refuse
    // anything else before it is opened.
    const std::optional<FileIdentity> before = identityOf(absolute);
    if (before) {
        try {
            Kx40::ShowFileReport report = console_.checkShowFile(absolute);
            // A file that changed while it was read is checked again at its load.
            if (identityOf(absolute) == before)
                earlyCheck_ = EarlyCheck{absolute, *before, std::move(report)};
        } catch (const std::exception&) {
            // Nothing is said here: the load checks the file again and
            // reports what it finds then.
            earlyCheck_.reset();
        }
    }
    ensureReady();
}

Kx40::ShowFileReport KX40Mixer::checkSourceFile(const std::string& absolutePath) {
    std::optional<EarlyCheck> early;
    early.swap(earlyCheck_);
    if (early && early->path == absolutePath && identityOf(absolutePath) == early->identity)
        return std::move(early->report);
    return console_.checkShowFile(absolutePath);
}

void KX40Mixer::loadOne(const QString& path, const std::string& shown) {
    // The scene list a load replaces takes what was written to it first.
    flushSceneInfo();
    // A load replaces the setup memory: what was switched off is gone with it.
    forgetRecallFilters();
    const QFileInfo info(path);
    console_.setFinished(Kx40::WaitProcessing::Load, false);
    const Kx40::ConsoleResult sent = console_.loadFile(utf8(info.absolutePath()), utf8(info.fileName()));
    if (!sent.ok())
        throw new IOException("The KX40 console could not load " + shown + ": " + sent.message);
    const Kx40::ConsoleResult done = console_.waitFinished(Kx40::WaitProcessing::Load);
    if (!done.ok()) {
        std::string why = done.message;
        if (done.status == Kx40::ConsoleStatus::Failed)
            if (const std::string problem = console_.lastLoadProblem(); !problem.empty())
                why += ": " + problem;
        throw new IOException("The KX40 console could not load " + shown + ": " + why);
    }
}

void KX40Mixer::LoadData(const QString& path) {
    ensureReady();
    dropResetJournal();
    libraryEntryStored_ = false;
    if (!console_.hasPlatform())
        throw new IOException("The KX40 console software is not running: " + utf8(path) + " cannot be loaded");
    const Kx40::ConsoleResult devctrl = console_.waitForDeviceControl();
    if (!devctrl.ok())
        throw new IOException("The KX40 console's device control is not running: " + devctrl.message);

    // Looked at before the console is asked: a file it cannot load is named
    // at once, and what a load would pass over without a word is known.
    const std::string shown = utf8(QFileInfo(path).fileName());
    const Kx40::ShowFileReport report = checkSourceFile(utf8(QFileInfo(path).absoluteFilePath()));
    if (report.verdict != Kx40::ShowFileReport::Verdict::Sound)
        refuseShowFile(report, shown);

    // Every kind but a complete show file fills in what it lacks from the
    // initial load data.
    const QString suffix = QFileInfo(path).fileName().section(QLatin1Char('.'), -1).toUpper();
    const bool whole = QFileInfo(path).fileName().contains(QLatin1Char('.')) && suffix == QLatin1String("KX40ALL");
    if (!whole)
        LoadInitialData();
    loadOne(path, shown);
    if (!setRackAllocationRecallSafe(0))
        note("The rack allocation's recall-safe switch could not be switched off after loading");
    // A part of a show joins the initial data's lists under numbers of
    // their own; only a whole show's scenes are known by the file's numbers.
    unreadableScenes_ = report.whole ? report.unreadableScenes : std::map<std::string, std::string>{};
    unreadableEntries_ = report.whole ? report.unreadableEntries : std::map<int, std::set<int>>{};
    for (const std::string& loss : report.losses)
        note(loss);
    if (const auto initial = unreadableScenes_.find("0.00"); initial != unreadableScenes_.end())
        note("The initial scene 0.00 cannot be read (" + initial->second +
             "): scenes and library entries are read without first resetting the memory to it");
}

void KX40Mixer::LoadInitialData() {
    const std::filesystem::path file = console_.initialLoadDataFile();
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        throw new IOException("The KX40 initial load data is not installed" +
                              (file.empty() ? std::string() : ": " + file.string() + " is missing"));
    if (!console_.hasPlatform())
        throw new IOException("The KX40 console software is not running: the initial load data cannot be loaded");
    const std::string absolute = std::filesystem::absolute(file, error).string();
    // The program's own data: whatever is wrong with it is the installation's
    // fault, never the user's file's, and nothing of it may be left out.
    const Kx40::ShowFileReport report = console_.checkShowFile(absolute);
    std::string problem = report.problem;
    if (problem.empty() && !report.losses.empty())
        problem = report.losses.front();
    if (problem.empty() && !report.unreadableScenes.empty())
        problem = "scene " + report.unreadableScenes.begin()->first + ": " + report.unreadableScenes.begin()->second;
    if (!problem.empty())
        throw new MixerException("The KX40 initial load data that comes with this program (" + absolute +
                                     ") is damaged: " + problem + "; the program needs to be installed again",
                                 kMixerId, 0);
    loadOne(QString::fromStdString(absolute), "the program's KX40 initial load data (" + absolute + ")");
    if (!setRackAllocationRecallSafe(0))
        note("The rack allocation's recall-safe switch could not be switched off after loading");
    unreadableScenes_.clear();
    unreadableEntries_.clear();
}

void KX40Mixer::SaveData(const QString& folder, const QString& fileName) {
    ensureReady();
    closeWrites();
    dropResetJournal();
    libraryEntryStored_ = false;
    const std::string shown = utf8(fileName);
    if (!console_.hasPlatform())
        throw new IOException("The KX40 console software is not running: " + shown + " cannot be written");
    if (!isBareFileName(fileName))
        throw new IOException("Not a file name the KX40 console can write: " + shown);
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    const QString temporary = temporaryNameFor(absoluteFolder, fileName);
    if (temporary.isEmpty())
        throw new IOException("Unable to open file for write" + utf8(absoluteFolder + QLatin1Char('/') + fileName) +
                              ": no temporary name is free in its folder");
    // What the console was writing there for a run that was killed is of
    // no use to anyone; its lock tells that its run has ended.
    FILECACHE::removeAbandonedParts(QFile::encodeName(absoluteFolder).constData(), isTemporaryName);
    // So is a file the console finished for such a run before it was given
    // the target's name.
    FILECACHE::removeAbandonedFiles(QFile::encodeName(absoluteFolder).constData(), temporaryOwner);
    const QString temporaryPath = absoluteFolder + QLatin1Char('/') + temporary;
    const QString targetPath = absoluteFolder + QLatin1Char('/') + fileName;
    std::string notRestored;
    if (!restoreRecallFilters(&notRestored))
        throw new IOException("The KX40 console could not write " + shown +
                              ": the show's recall filters could not be put back (" + notRestored + ")");

    console_.setFinished(Kx40::WaitProcessing::Save, false);
    const Kx40::ConsoleResult sent = console_.saveFile(utf8(absoluteFolder), utf8(temporary));
    if (!sent.ok()) {
        removeTemporary(temporaryPath);
        throw new IOException("The KX40 console could not write " + shown + ": " + sent.message);
    }
    const Kx40::ConsoleResult done = console_.waitFinished(Kx40::WaitProcessing::Save);
    if (done.status == Kx40::ConsoleStatus::DiskFull) {
        // The console's file layer does not tell a full disk from a used-up
        // quota.
        removeTemporary(temporaryPath);
        throw new IOException("The KX40 console could not write " + shown + ": " +
                              filewrites::fullWords(filewrites::Full::DiskOrQuota, utf8(absoluteFolder)));
    }
    if (!done.ok()) {
        // A console that stalled may still finish the temporary file later;
        // it never reaches the target's name.
        removeTemporary(temporaryPath);
        throw new IOException("The KX40 console could not write " + shown + ": " + done.message);
    }
    const TemporaryLock inUse(temporaryPath);
    struct stat info;
    if (::lstat(QFile::encodeName(temporaryPath).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        removeTemporary(temporaryPath);
        throw new IOException("The KX40 console reported " + shown + " as written, but no file was made");
    }
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        const std::string why = std::strerror(errno);
        removeTemporary(temporaryPath);
        throw new IOException("Unable to write file " + utf8(targetPath) + ": " + why);
    }
}

bool KX40Mixer::setRackAllocationRecallSafe(int on) {
    return writeValue(QString::fromLatin1(kRecallSafe), OVariant(static_cast<int>(on & 0xFF)), nullptr);
}

}  // namespace kx40
