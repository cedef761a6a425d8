#include "ConsoleModels.h"

#include <QDir>
#include <QFileInfo>

namespace mixport {

const std::array<ConsoleModel, 5>& consoleModels() {
    static const std::array<ConsoleModel, 5> models = {{
        {kModelKX3B, "KX3B", 0x14, "KX3", ":/Mixport/images/KX3BConsole.png"},
        {kModelJN8S, "JN8S", 0x1A, "JN8", ":/Mixport/images/JN8SConsole.png"},
        {kModelDV5, "DV5", 0x14, "D5A", ":/Mixport/images/DV5Console.png"},
        {kModelTQ, "TQ", 0x2E, "TQF", ":/Mixport/images/TQConsole.png"},
        {kModelKX40, "KX40", 0x10, "KX40ALL", ":/Mixport/images/KX40Console.png"},
    }};
    return models;
}

const ConsoleModel* modelByCode(int code) {
    for (const ConsoleModel& m : consoleModels())
        if (m.code == code)
            return &m;
    return nullptr;
}

int modelForExtension(const QString& extension) {
    struct Entry {
        const char* extension;
        int model;
    };
    static const Entry map[] = {
        {"KX3", kModelKX3B},      {"JN8", kModelJN8S},     {"D5A", kModelDV5},
        {"TQF", kModelTQ},        {"KX40ALL", kModelKX40}, {"KX40PART", kModelKX40},
        {"KX2ALL", kModelKX40},   {"KX2PART", kModelKX40}, {"HALDENKX", kModelKX40},
    };
    for (const Entry& e : map)
        if (extension == QLatin1String(e.extension))
            return e.model;
    return kNoModel;
}

int modelForTargetExtension(const QString& extension) {
    for (const ConsoleModel& m : consoleModels())
        if (extension == QLatin1String(m.targetExtension))
            return m.code;
    return kNoModel;
}

const QStringList& acceptedExtensions() {
    static const QStringList list = {
        QStringLiteral("KX3"),     QStringLiteral("JN8"),    QStringLiteral("D5A"),
        QStringLiteral("TQF"),     QStringLiteral("KX40ALL"), QStringLiteral("KX40PART"),
        QStringLiteral("KX2ALL"),  QStringLiteral("KX2PART"), QStringLiteral("HALDENKX"),
    };
    return list;
}

bool isAcceptedSourceFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return !suffix.isEmpty() && acceptedExtensions().contains(suffix, Qt::CaseSensitive);
}

QString openDialogFilter() {
    QStringList patterns;
    for (const QString& e : acceptedExtensions())
        patterns << QStringLiteral("*.") + e;
    return QStringLiteral("Orbalt Console Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString outputPathFor(const QString& sourcePath, const QString& targetExtension) {
    const QFileInfo info(sourcePath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') +
           targetExtension;
}

}  // namespace mixport
