#include "ConversionOptions.h"

#include "ConsoleModels.h"

#include <mixport/OptionKeys.h>

#include <cstring>

#include "PairOptions.h"

namespace mixport {
namespace {

// The box (0 to 5) that shows an option: the output channel defaults, the
// mix and matrix mapping, the stereo input and effect return mapping, the
// attenuator mapping, the gate library and the eight-band EQ library.
int boxOf(const char* key) {
    using namespace OptionKeys;
    static const struct {
        const char* key;
        int box;
    } boxes[] = {
        {OutputChannelEQDefault, 0},      {KX3BMix17To24ToJN8SMatrix, 1},   {JN8SMatrixToKX3BMix17To24, 1},
        {JN8SMatrixToTQMix17To24, 1},     {TQMix17To24ToJN8SMatrix, 1},     {KX3BFxRtnToJN8SStIn, 2},
        {JN8SStInToKX3BFxRtn, 2},         {KX3BAttenuatorTQDigitalGain, 3}, {JN8SAttenuatorTQDigitalGain, 3},
        {DV5AttenuatorTQDigitalGain, 3},  {ToGateLibrary, 4},               {FromGateLibrary, 4},
        {To8BandPEQLibrary, 5},           {From8BandPEQLibrary, 5},
    };
    for (const auto& b : boxes)
        if (std::strcmp(b.key, key) == 0)
            return b.box;
    return -1;
}

}  // namespace

OptionBoxes optionBoxes(int sourceModel, const QString& targetExtension) {
    OptionBoxes boxes;
    const ConsoleModel* source = modelByCode(sourceModel);
    const ConsoleModel* target = modelByCode(modelForTargetExtension(targetExtension));
    if (!source || !target)
        return boxes;
    // The engine holds each pair's options and their starting values.
    for (const PairOption& option : pairOptions(source->name, target->name)) {
        const int box = boxOf(option.key);
        if (box >= 0)
            boxes[static_cast<std::size_t>(box)] = {QString::fromLatin1(option.key), option.defaultValue == 1};
    }
    return boxes;
}

OptionCaptions optionCaptions(int sourceModel, const QString& targetExtension) {
    OptionCaptions captions;
    const OptionBoxes boxes = optionBoxes(sourceModel, targetExtension);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        captions[i] = boxes[i].caption;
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
