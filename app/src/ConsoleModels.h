#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The console model families the window offers, how a source file's
// extension selects one, which targets each may be converted to, and how the
// output file is named.
namespace mixport {

// One bit per model; the same bits form a model's allowed-target mask.
enum ModelCode : int {
    kNoModel = -1,
    kModelKX3B = 2,
    kModelJN8S = 4,
    kModelDV5 = 8,
    kModelTQ = 16,
    kModelKX40 = 32,
};

struct ConsoleModel {
    int code;
    const char* name;
    int allowedTargets;         // mask of model codes
    const char* targetExtension;  // extension written for this model as a target
    const char* picture;          // resource path of its picture
};

// The five models in code order (2, 4, 8, 16, 32): the order in which the
// destination list offers them.
const std::array<ConsoleModel, 5>& consoleModels();

// Null for a code that is not one of the five.
const ConsoleModel* modelByCode(int code);

// The model whose files carry this extension (exact, upper case as stored);
// kNoModel when the extension is not one of the nine known ones.
int modelForExtension(const QString& extension);

// The model written with this target extension ("KX3", "JN8", "D5A", "TQF",
// "KX40ALL"); kNoModel otherwise.
int modelForTargetExtension(const QString& extension);

// The nine extensions the Open command and drag and drop accept.
const QStringList& acceptedExtensions();

// True when the file's suffix (text after the last dot of its name) is one
// of the accepted extensions, compared case-sensitively.
bool isAcceptedSourceFile(const QString& path);

// Filter text of the file-open dialog.
QString openDialogFilter();

// The file a conversion of `sourcePath` to `targetExtension` writes: beside
// the source, with the same name up to its last dot and the target extension.
QString outputPathFor(const QString& sourcePath, const QString& targetExtension);

inline constexpr char kPlaceholderPicture[] = ":/Mixport/images/select_device.PNG";
inline constexpr char kNoSourcePicture[] = ":/Mixport/images/none_device.PNG";
inline constexpr char kArrowPicture[] = ":/Mixport/images/bottom_arrow_enabled.png";
inline constexpr char kApplicationIcon[] = ":/Mixport/Icons/MixportFinal_512.png";

}  // namespace mixport
