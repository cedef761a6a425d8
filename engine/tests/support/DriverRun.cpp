#include "DriverRun.h"

#include <exception>
#include <memory>

#include <QString>

#include "utilities/Exceptions.h"
#include "utilities/ThreadStatus.h"

namespace testing_support {

int RunAndReport(Converter& converter, Request& request, Reporter& reporter, std::FILE* out) {
    int status = kDriverDone;
    // A model that must wait for its turn says so among the run's statuses.
    const ThreadStatusScope statuses(&reporter);
    try {
        converter.Convert(&request, &reporter, &reporter.cancel);
        // A cancel that came too late to stop the run leaves a written file:
        // that run is done.
        if (converter.Summary().cancelled) {
            std::fprintf(out, "cancelled\n");
            status = kDriverCancelled;
        } else {
            std::fprintf(out, "done\n");
        }
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        std::fprintf(out, "error %s\n", QString::fromLatin1(e->what()).toLocal8Bit().constData());
        status = kDriverError;
    } catch (const std::exception& e) {
        std::fprintf(out, "error %s\n", e.what());
        status = kDriverError;
    } catch (...) {
        std::fprintf(out, "error Unexpected error\n");
        status = kDriverError;
    }
    // What was not carried over, each item on a line; the counts come last.
    const ConversionSummary summary = converter.Summary();
    for (const std::string& text : summary.leftOutTexts())
        std::fprintf(out, "left-out %s\n", QString::fromLatin1(text.c_str()).toLocal8Bit().constData());
    std::fprintf(out, "refused %d %d\n", summary.refusedValues, summary.refusedRecords);
    return status;
}

}  // namespace testing_support
