#include "Kx40Parameters.h"

#include <QStringList>
#include <unordered_map>

#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace kx40 {
namespace {

// The engine asks for parameters by name for every label of every scene, so
// the rows are found through an index built once; the table never changes.
const std::unordered_map<std::string_view, const ParameterRow*>& RowIndex() {
    static const auto index = [] {
        std::unordered_map<std::string_view, const ParameterRow*> map;
        map.reserve(data::kParameterRowCount);
        for (const ParameterRow& row : ParameterRows())
            map.emplace(row.name, &row);  // names are unique; the first row would win
        return map;
    }();
    return index;
}

const ParameterRow& RowOrThrow(const std::string& name) {
    const ParameterRow* row = FindParameterRow(name);
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found", name, kMixerId);
    return *row;
}

QString Numbered(const QString& element, int number) { return QStringLiteral("%1:%2").arg(element).arg(number); }

}  // namespace

std::span<const ParameterRow> ParameterRows() { return {data::kParameterRows, data::kParameterRowCount}; }

const ParameterRow* FindParameterRow(std::string_view name) {
    const auto& index = RowIndex();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

int ParameterIdStringToMixerId(std::string_view name) {
    const ParameterRow* row = FindParameterRow(name);
    return row ? row->id : -1;
}

IParameter* CreateParameter(IMixer* model, const std::string& name) {
    const ParameterRow& row = RowOrThrow(name);
    Parameter::Traits traits;
    // The stereo bus's labels: the model's stereo test reads the same id.
    traits.stereo = row.id == 172;
    return new Parameter(model, row.id, name, row.firstIndex, row.lastIndex, row.subIndex, row.subIndex, traits);
}

void LookupParameterRanges(const std::string& name, int& firstIndex, int& lastIndex, int& firstSubIndex,
                           int& lastSubIndex) {
    const ParameterRow& row = RowOrThrow(name);
    firstIndex = row.firstIndex;
    lastIndex = row.lastIndex;
    firstSubIndex = row.subIndex;
    lastSubIndex = row.subIndex;
}

// Every value a conversion reads or writes names its address through here:
// the number goes in place, without taking the path apart.
QString GetAddressName(const QString& name, int index) {
    const int first = name.indexOf(QLatin1Char('/'));
    const int second = first < 0 ? -1 : name.indexOf(QLatin1Char('/'), first + 1);
    if (second < 0)
        return name;
    const int third = name.indexOf(QLatin1Char('/'), second + 1);
    const int end = third < 0 ? name.size() : third;
    const QString number = QString::number(index);
    QString address;
    address.reserve(name.size() + 1 + number.size());
    address.append(QStringView(name).left(end)).append(QLatin1Char(':')).append(number).append(
        QStringView(name).mid(end));
    return address;
}

std::string GetAddressText(const std::string& name, int index) {
    // A '/' is never part of a longer UTF-8 sequence, so its places in the
    // bytes are those in the text; a name beyond ASCII still goes the QString
    // way, which decides how bytes that are no UTF-8 come out.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return GetAddressName(QString::fromStdString(name), index).toStdString();
    const std::size_t first = name.find('/');
    const std::size_t second = first == std::string::npos ? std::string::npos : name.find('/', first + 1);
    if (second == std::string::npos)
        return name;
    const std::size_t third = name.find('/', second + 1);
    const std::size_t end = third == std::string::npos ? name.size() : third;
    const std::string number = std::to_string(index);
    std::string address;
    address.reserve(name.size() + 1 + number.size());
    address.append(name, 0, end).append(1, ':').append(number).append(name, end, std::string::npos);
    return address;
}

QString GetAddressName2(const QString& name, int index) {
    QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() < 4)
        return name;
    parts[2] = Numbered(parts[2], 0);
    parts[3] = Numbered(parts[3], index);
    return parts.join(QLatin1Char('/'));
}

QString GetAddressNamePlugin(const QString& name, int rack, int slot) {
    QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() < 4)
        return name;
    parts[2] = Numbered(parts[2], rack);
    parts[3] = Numbered(QStringLiteral("PlugIn"), slot);
    return parts.join(QLatin1Char('/'));
}

}  // namespace kx40
