// The DV5 model: the JN8S console geometry and memory under the id "DV5",
// with a file format and converter factories of its own.
//
// DV5 takes the JN8S memory revision's settings (the three buffers, eleven
// change planes, its procedures), whose element, layout and library data it
// borrows; a memory of the framework's other revision would need DV5 data the
// project does not have.
//
// Every DV5 record layout is designed, so DV5 files are not known to load on
// a real DV5 console. The files this program writes carry a mark in the root
// name; a DV5 file without it (one from a console) is refused rather than
// read through layouts that may not be its own.

#include "DV5.h"

#include <new>

#include "JN8SModel.h"
#include "TQParameterConverterFactory.h"
#include "mixport/OptionKeys.h"
#include "utilities/ParameterConverterFactory.h"

namespace {

IParameterConverterFactory* DV5FactoryFor(const std::string& otherId) {
    // Towards JN8S, whose names DV5 shares: plain copies.
    if (otherId == "JN8S")
        return new ParameterConverterFactory;
    // Towards TQ: the JN8S rules, with the DV5 attenuator option, without a
    // matrix option, and an option set only when it is 1.
    if (otherId == "TQ")
        return new TQParameterConverterFactory(
            {nullptr, OptionKeys::DV5AttenuatorTQDigitalGain, jn8s::OptionPolicy::OnlyOneCountsAsSet});
    return nullptr;
}

const jn8s::FileFormat& DV5FileFormat() {
    static const jn8s::FileFormat format{vega::Dv5ContainerSettings(), "DV5", std::string("DV5\0Mixport", 11), true};
    return format;
}

const jn8s::ModelFamily& DV5Family() {
    static const jn8s::ModelFamily family{"DV5", DV5FileFormat(), &DV5FactoryFor};
    return family;
}

}  // namespace

IMixer* DV5::create() { return new (std::nothrow) jn8s::JN8SModel(DV5Family()); }
