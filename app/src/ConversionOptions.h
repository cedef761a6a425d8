#pragma once

#include <QMap>
#include <QString>

#include <array>

// The six option boxes of the window: their captions for a source and target
// pair, and the option map a request carries. A caption is itself the key the
// engine and the model libraries look the option up by.
namespace mixport {

inline constexpr int kOptionBoxCount = 6;

// Captions of boxes 1 to 6 (index 0 to 5); an empty caption is a hidden box.
using OptionCaptions = std::array<QString, kOptionBoxCount>;

// How a box starts for a pair: its caption and whether it is checked.
struct OptionBoxStart {
    QString caption;
    bool checked = false;
};
using OptionBoxes = std::array<OptionBoxStart, kOptionBoxCount>;

// The boxes for a source model (ModelCode) and a target extension: the
// options the engine gives the pair, each in its box with its starting value.
OptionBoxes optionBoxes(int sourceModel, const QString& targetExtension);

// The captions alone.
OptionCaptions optionCaptions(int sourceModel, const QString& targetExtension);

// What the request needs of one box when Convert is pressed.
struct OptionBoxState {
    QString caption;
    bool checked = false;
    bool enabled = false;
};

// Every enabled box adds its caption with 1 (checked) or 0 (unchecked), in box
// order, so a later box with the same caption replaces an earlier one; a
// hidden box adds the empty caption with 0. Disabled boxes add nothing.
QMap<QString, int> buildOptionMap(const std::array<OptionBoxState, kOptionBoxCount>& boxes);

}  // namespace mixport
