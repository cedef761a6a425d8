#include "ConversionOptions.h"

#include "ConsoleModels.h"

#include <mixport/OptionKeys.h>

namespace mixport {
namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Boxes 1 to 4: the channel mapping options of the pair.
void setChannelOptions(OptionCaptions& c, int source, int target) {
    const QString outputDefaults = key(OptionKeys::OutputChannelEQDefault);
    switch (source) {
    case kModelKX3B:
        if (target == kModelJN8S) {
            c = {outputDefaults, key(OptionKeys::KX3BMix17To24ToJN8SMatrix), key(OptionKeys::KX3BFxRtnToJN8SStIn)};
        } else if (target == kModelTQ) {
            c[0] = outputDefaults;
            c[3] = key(OptionKeys::KX3BAttenuatorTQDigitalGain);
        }
        break;
    case kModelJN8S:
        if (target == kModelKX3B) {
            c = {outputDefaults, key(OptionKeys::JN8SMatrixToKX3BMix17To24), key(OptionKeys::JN8SStInToKX3BFxRtn)};
        } else if (target == kModelDV5) {
            c[0] = outputDefaults;
        } else if (target == kModelTQ) {
            c[0] = outputDefaults;
            c[1] = key(OptionKeys::JN8SMatrixToTQMix17To24);
            c[3] = key(OptionKeys::JN8SAttenuatorTQDigitalGain);
        }
        break;
    case kModelDV5:
        if (target == kModelJN8S) {
            c[0] = outputDefaults;
        } else if (target == kModelTQ) {
            c[0] = outputDefaults;
            c[3] = key(OptionKeys::DV5AttenuatorTQDigitalGain);
        }
        break;
    case kModelTQ:
        if (target == kModelKX3B || target == kModelDV5) {
            c[0] = outputDefaults;
        } else if (target == kModelJN8S) {
            c[0] = outputDefaults;
            c[1] = key(OptionKeys::TQMix17To24ToJN8SMatrix);
        }
        break;
    default:
        // A KX40 source has no channel mapping options.
        break;
    }
}

// Boxes 5 and 6: the library options, decided by the models alone.
void setLibraryOptions(OptionCaptions& c, int source, int target) {
    if (target == kModelKX3B)
        c[4] = key(OptionKeys::ToGateLibrary);
    else if (source == kModelKX3B)
        c[4] = key(OptionKeys::FromGateLibrary);

    if (source == kModelTQ && (target == kModelKX3B || target == kModelKX40))
        c[5] = key(OptionKeys::From8BandPEQLibrary);
    else if (target == kModelTQ && (source == kModelKX3B || source == kModelKX40))
        c[5] = key(OptionKeys::To8BandPEQLibrary);
}

}  // namespace

OptionCaptions optionCaptions(int sourceModel, const QString& targetExtension) {
    OptionCaptions captions;
    const int target = modelForTargetExtension(targetExtension);
    setChannelOptions(captions, sourceModel, target);
    setLibraryOptions(captions, sourceModel, target);
    return captions;
}

QMap<QString, int> buildOptionMap(const std::array<OptionBoxState, kOptionBoxCount>& boxes) {
    QMap<QString, int> map;
    for (const OptionBoxState& box : boxes)
        if (box.enabled)
            map.insert(box.caption, box.checked ? 1 : 0);
    return map;
}

}  // namespace mixport
