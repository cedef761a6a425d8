// Runs one conversion request through the engine as the front end would and
// prints what happens, one line per event:
//   progress N | status TEXT, then done | cancelled | error TEXT, then
//   left-out TEXT for each thing not carried over, then refused VALUES RECORDS.
// Exit status: 0 done, 1 error, 2 usage error, 3 cancelled. SIGTERM, SIGINT
// and SIGHUP cancel the run.
// With --write-error ENOSPC or EDQUOT every write into a file directly inside
// a target's folder fails with that error, as on a full disk or quota.
// With MIXPORT_TRACE=1 the conversion trace goes to standard error.
// With MIXPORT_TIMING=1 every event line is written "at MS KIB LINE" instead
// (the system's monotonic clock in milliseconds, which a parent process can
// set beside its own, and the resident high-water mark in KiB), with "make TYPE" and "made TYPE" lines around the making of each
// model object (a KX40 boots its console there) and "converted" and "ended"
// lines once the conversion returned and once the program's application
// object, and the console software with it, has ended.

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include "Converter.h"
#include "PairOptions.h"
#include "support/DriverRun.h"
#include "support/Request.h"
#include "support/SignalCancel.h"
#include "utilities/FileWrites.h"

using testing_support::Reporter;
using testing_support::Request;
using testing_support::kDriverUsage;

namespace {

int usage(const char* problem) {
    std::fprintf(stderr,
                 "convert_driver: %s\n"
                 "usage: convert_driver --source PATH --target PATH [--target PATH ...] [--from N] [--to N]\n"
                 "                      [--option \"KEY=0|1\" ...] [--cancel-at \"STATUS TEXT\"]\n"
                 "                      [--write-error ENOSPC|EDQUOT]\n"
                 "an option of the conversion that is not given takes the value the window starts it with\n"
                 "exit status: 0 done, 1 error, 2 usage error, 3 cancelled (no file written for the\n"
                 "             target being converted nor any after it)\n"
                 "SIGTERM, SIGINT and SIGHUP cancel the run as --cancel-at does\n"
                 "--write-error fails every write into a file in a target's folder with that error\n"
                 "MIXPORT_TRACE=1 writes the conversion trace to standard error\n",
                 problem);
    return kDriverUsage;
}

bool parseInt(const char* text, int& value) {
    bool ok = false;
    value = QString::fromLocal8Bit(text).toInt(&ok);
    return ok;
}

// The options the request's pairs offer, one quoted text per line.
std::string offeredOptions(const QString& source, const std::vector<QString>& targets) {
    const std::string sourceId = modelIdForType(QFileInfo(source).suffix().toStdString());
    std::string text;
    for (const QString& target : targets)
        for (const PairOption& o : pairOptions(sourceId, modelIdForType(QFileInfo(target).suffix().toStdString())))
            if (text.find(std::string("\"") + o.key + "\"") == std::string::npos)
                text += std::string("  \"") + o.key + "\"\n";
    return text.empty() ? "  (none)\n" : text;
}

// Silences the engine's trace so standard output carries only the events.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

bool timing() {
    static const bool on = [] {
        const char* flag = std::getenv("MIXPORT_TIMING");
        return flag && *flag && std::strcmp(flag, "0") != 0;
    }();
    return on;
}

// The resident high-water mark of this process in KiB, 0 when unknown.
long highWaterKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

// Starts an event line: "at MS KIB " when timing, nothing otherwise.
void lineStart() {
    if (!timing())
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::printf("at %.1f %ld ", ms, highWaterKiB());
}

// The folders whose files --write-error fails, and the error.
std::vector<std::string> g_fullFolders;
int g_writeError = 0;

ssize_t failInFullFolders(int fd, const void* data, std::size_t count) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length > 0) {
        const std::string file(path, static_cast<std::size_t>(length));
        const std::string::size_type slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
        for (const std::string& full : g_fullFolders)
            if (folder == full) {
                errno = g_writeError;
                return -1;
            }
    }
    return ::write(fd, data, count);
}

int drive(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    const int status = drive(argc, argv);
    if (timing()) {
        lineStart();
        std::printf("ended\n");
    }
    return status;
}

namespace {

int drive(int argc, char** argv) {
    // Before the application object and the console start their threads.
    testing_support::SignalCancel interrupts;
    QCoreApplication app(argc, argv);
    const char* trace = std::getenv("MIXPORT_TRACE");
    if (trace && *trace && std::strcmp(trace, "0") != 0)
        QLoggingCategory::setFilterRules(QStringLiteral("mixport.*=true"));
    else
        qInstallMessageHandler(quietMessages);

    QString source;
    std::vector<QString> targets;
    int from = 1;
    int to = 999;
    std::vector<std::pair<QString, int>> options;
    std::string cancelAt;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (i + 1 >= argc)
            return usage((std::string("missing value after ") + arg).c_str());
        const char* value = argv[++i];
        if (std::strcmp(arg, "--source") == 0) {
            source = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--target") == 0) {
            targets.push_back(QString::fromLocal8Bit(value));
        } else if (std::strcmp(arg, "--from") == 0) {
            if (!parseInt(value, from))
                return usage("--from needs a whole number");
        } else if (std::strcmp(arg, "--to") == 0) {
            if (!parseInt(value, to))
                return usage("--to needs a whole number");
        } else if (std::strcmp(arg, "--option") == 0) {
            const QString option = QString::fromLocal8Bit(value);
            const int equals = option.lastIndexOf(QLatin1Char('='));
            const QString flag = equals < 0 ? QString() : option.mid(equals + 1);
            if (equals <= 0 || (flag != QLatin1String("0") && flag != QLatin1String("1")))
                return usage("--option needs \"KEY=0\" or \"KEY=1\"");
            options.emplace_back(option.left(equals), flag.toInt());
        } else if (std::strcmp(arg, "--cancel-at") == 0) {
            cancelAt = value;
        } else if (std::strcmp(arg, "--write-error") == 0) {
            if (std::strcmp(value, "ENOSPC") == 0)
                g_writeError = ENOSPC;
            else if (std::strcmp(value, "EDQUOT") == 0)
                g_writeError = EDQUOT;
            else
                return usage("--write-error needs ENOSPC or EDQUOT");
        } else {
            return usage((std::string("unknown argument ") + arg).c_str());
        }
    }
    if (source.isEmpty())
        return usage("--source is required");
    if (targets.empty())
        return usage("at least one --target is required");

    // A misspelt key would leave the option at its default without a word.
    for (const auto& [key, flag] : options)
        if (!isOptionKey(key.toStdString())) {
            const int status = usage(("unknown option \"" + key.toLocal8Bit().toStdString() + "\"").c_str());
            std::fprintf(stderr, "options of this conversion:\n%s", offeredOptions(source, targets).c_str());
            return status;
        }

    if (g_writeError != 0) {
        for (const QString& target : targets)
            g_fullFolders.push_back(QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath().toStdString());
        filewrites::setWriteCall(failInFullFolders);
    }

    Request request(source, targets, from, to);
    for (const auto& [key, flag] : options)
        request.setOption(key, flag);
    Reporter reporter;
    reporter.cancelAt = cancelAt;
    reporter.onEvent = [](const Reporter::Event& e) {
        lineStart();
        if (e.isProgress)
            std::printf("progress %d\n", e.percent);
        else
            std::printf("status %s\n", QString::fromLatin1(e.text.c_str()).toLocal8Bit().constData());
        std::fflush(stdout);
    };

    Converter converter;
    if (timing())
        converter.setMixerFactory([](const std::string& type) {
            lineStart();
            std::printf("make %s\n", type.c_str());
            IMixer* model = createMixer(type);
            lineStart();
            std::printf("made %s\n", type.c_str());
            std::fflush(stdout);
            return model;
        });
    interrupts.watch(&reporter.cancel);
    const int status = testing_support::RunAndReport(converter, request, reporter, stdout);
    interrupts.watch(nullptr);
    if (timing()) {
        lineStart();
        std::printf("converted\n");
        std::fflush(stdout);
    }
    return status;
}

}  // namespace
