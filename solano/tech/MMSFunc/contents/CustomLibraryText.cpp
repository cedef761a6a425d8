#include "contents/CustomLibraryText.h"

#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldData.h"
#include "FieldTables.h"
#include "contents/Results.h"
#include "filters/LibraryFilterSet.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kNotFound = 0x80000006u;
constexpr uint32_t kBadArgument = 0x80000002u;

// Reads the text line by line; never moves past its end.
class LineStream {
public:
    LineStream(const char* text, uint32_t length) : text_(text), end_(text ? strnlen(text, length) : 0) {}
    bool next(std::string* line)
    {
        if (pos_ >= end_)
            return false;
        const char* start = text_ + pos_;
        const void* lf = std::memchr(start, '\n', end_ - pos_);
        const size_t n = lf ? size_t(static_cast<const char*>(lf) - start) : end_ - pos_;
        line->assign(start, n);
        pos_ += n + (lf ? 1 : 0);
        return true;
    }

private:
    const char* text_;
    size_t end_;
    size_t pos_ = 0;
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Decimal lines exactly as the writer makes them ("%u", "%d"): anything
// else in a count or value line is a broken text.
bool parseUnsignedLine(const std::string& line, uint32_t* value)
{
    if (line.empty() || line.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : line) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    *value = uint32_t(v);
    return true;
}

bool parseSignedLine(const std::string& line, int32_t* value)
{
    const bool negative = !line.empty() && line[0] == '-';
    uint32_t magnitude = 0;
    if (!parseUnsignedLine(negative ? line.substr(1) : line, &magnitude))
        return false;
    const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = int32_t(v);
    return true;
}

bool parseFloatLine(const std::string& line, float* value)
{
    if (line.empty())
        return false;
    char* end = nullptr;
    const float f = std::strtof(line.c_str(), &end);
    if (!end || *end != '\0')
        return false;
    *value = f;
    return true;
}

bool parseCount(const std::string& line, uint32_t* count)
{
    return parseUnsignedLine(line, count);
}

// The placeholder a node block enumerates: the first "#" must begin a key
// of the map with a string value (the first such key in key order). found
// false and count 1 when the path has no "#".
uint32_t findPlaceholder(const std::string& path, const PlaceholderMap& map, std::string* key, uint32_t* count)
{
    const size_t hash = path.find('#');
    key->clear();
    *count = 1;
    if (hash == std::string::npos)
        return kResultOk;
    for (const auto& [name, value] : map) {
        if (value.getType() != OVariant::TYPE_STRING || path.compare(hash, name.size(), name) != 0)
            continue;
        uint32_t n = 0;
        if (!parseCount(value.getString() ? value.getString() : "", &n))
            return kResultFailed;
        *key = name;
        *count = n;
        return kResultOk;
    }
    return kResultFailed;
}

std::string replacedBy(const std::string& path, const std::string& key, const std::string& by)
{
    std::string out = path;
    replaceAll(&out, key, by);
    return out;
}

bool rootAndField(const std::string& path, std::string* rest, uint32_t* fieldIndex, uint32_t* result)
{
    std::string root;
    if (splitRootPath(path, &root, rest) != kResultOk) {
        *result = kResultFailed;
        return false;
    }
    const uint32_t r = getFieldIndexOfRoot(root.c_str(), fieldIndex);
    if (isFailed(r)) {
        *result = r;
        return false;
    }
    return true;
}

} // namespace

std::string escapeCustomLibraryString(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else
            out += *p;
    }
    return out;
}

std::string unescapeCustomLibraryString(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

uint32_t readCustomLibraryLeafValue(const std::string& path, FieldCollection* collection, std::string* type,
                                    std::string* value, bool useDefaults)
{
    type->clear();
    value->clear();
    std::string rest;
    uint32_t fieldIndex = kNoField, result = kResultOk;
    if (!rootAndField(path, &rest, &fieldIndex, &result))
        return result;
    MMS::IField* field = collection && fieldIndex < kNoField ? collection->getField(fieldIndex) : nullptr;
    if (!field)
        return kResultOk;
    uint32_t ids[5], indices[5], levels = 0;
    const uint32_t resolved = resolveIndexedPath(ids, indices, &levels, 5, field, rest, nullptr);
    if (resolved == kNotFound)
        return kResultOk;
    if (isFailed(resolved))
        return kResultFailed;
    OVariant v;
    const uint32_t read = useDefaults ? field->getPrmDefaultById(&v, nullptr, ids, indices, levels)
                                      : field->getPrmById(&v, nullptr, nullptr, ids, indices, levels, false, 0);
    if (read == kNotFound || read == kBadArgument)
        return kResultOk;
    if (isFailed(read))
        return read;
    char number[1024];
    switch (v.getType()) {
    case OVariant::TYPE_INT:
        std::snprintf(number, sizeof number, "%d", int32_t(v.getInteger()));
        *type = "Int";
        *value = number;
        break;
    case OVariant::TYPE_UINT:
        std::snprintf(number, sizeof number, "%u", v.getInteger());
        *type = "UInt";
        *value = number;
        break;
    case OVariant::TYPE_STRING:
        *type = "Str";
        *value = escapeCustomLibraryString(v.getString());
        break;
    case OVariant::TYPE_FLOAT:
        // Floats travel as text too: an "Unknown" line would lose them.
        std::snprintf(number, sizeof number, "%.9g", double(v.getFloat()));
        *type = "Float";
        *value = number;
        break;
    default:
        *type = "Unknown";
        break;
    }
    return kResultOk;
}

uint32_t writeCustomLibraryNode(std::string* text, FieldCollection* collection, const std::string& path,
                                const PlaceholderMap& map, uint32_t depth, bool useDefaults)
{
    if (depth > kCustomLibraryDepthLimit)
        return kResultFailed;
    std::string key;
    uint32_t count = 1;
    if (findPlaceholder(path, map, &key, &count) != kResultOk || count > kCustomLibraryCountLimit)
        return kResultFailed;
    const bool leaf = key.empty() || replacedBy(path, key, "0").find('#') == std::string::npos;
    *text += leaf ? "<LEAF>\n" : "<NODE>\n";
    *text += key + "\n";
    *text += decimalText(count) + "\n";
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string element = key.empty() ? path : replacedBy(path, key, decimalText(i));
        if (!leaf) {
            result = writeCustomLibraryNode(text, collection, element, map, depth + 1, useDefaults);
        } else {
            std::string type, value;
            result = readCustomLibraryLeafValue(element, collection, &type, &value, useDefaults);
            if (i == 0)
                *text += type + "\n";
            *text += value + "\n";
        }
        if (isFailed(result))
            return result;
    }
    *text += leaf ? "</LEAF>\n" : "</NODE>\n";
    return result;
}

uint32_t writeCustomLibraryText(std::string* text, uint32_t kind, const char* firstPattern, const char* secondPattern,
                                const PlaceholderMap& map, FieldCollection* collection, bool useDefaults)
{
    if (!text)
        return kResultFailed;
    text->clear();
    uint32_t textCount = 0, copyCount = 0;
    const char* const* texts = nullptr;
    const char* const* copies = nullptr;
    if (isFailed(selectParameterSetRow(kind, firstPattern, secondPattern, &textCount, &texts, &copyCount, &copies))
        || !texts || textCount == 0 || textCount > kCustomLibraryCountLimit)
        return kResultFailed;
    uint32_t pairCount = 0;
    const SubstitutionPair* pairs = nullptr;
    selectSubstitutionRow(kind, firstPattern, &pairCount, &pairs);
    *text = decimalText(textCount) + "\n";
    for (uint32_t i = 0; i < textCount; ++i) {
        *text += "<PRM>\n";
        std::string templ = texts[i];
        applySubstitution(&templ, pairCount, pairs);
        std::string path;
        const uint32_t expanded = expandTemplate(&path, templ, firstPattern, map);
        // An entry that does not apply, or the empty entry of the kinds that
        // carry no parameter, leaves an empty section.
        if (expanded == kTemplateNotApplicable || (expanded == kResultOk && path.empty())) {
            *text += "</PRM>\n";
            continue;
        }
        if (isFailed(expanded))
            return expanded;
        *text += std::string(texts[i]) + "\n";
        const uint32_t r = writeCustomLibraryNode(text, collection, path, map, 0, useDefaults);
        if (isFailed(r))
            return r;
        *text += "</PRM>\n";
    }
    return kResultOk;
}

uint32_t applyCustomLibraryValue(LibraryFilterSet* filters, const std::string& valueText, FieldCollection* collection,
                                 std::vector<FieldData>* fieldData, const std::string& path,
                                 const std::string& typeText, AddressFilterCallback addressFilter)
{
    std::string rest;
    uint32_t fieldIndex = kNoField, result = kResultOk;
    if (!rootAndField(path, &rest, &fieldIndex, &result))
        return kResultFailed;
    MMS::IField* field = collection && fieldIndex < kNoField ? collection->getField(fieldIndex) : nullptr;
    if (!field || !fieldData || fieldIndex >= fieldData->size())
        return kResultOk;
    OVariant value;
    uint32_t unsignedValue = 0;
    int32_t signedValue = 0;
    float floatValue = 0;
    if (typeText == "Str") {
        const std::string text = unescapeCustomLibraryString(valueText);
        value.setString(text.c_str(), uint32_t(text.size()));
    } else if (typeText == "Int" && parseSignedLine(valueText, &signedValue)) {
        value.setInt(signedValue);
    } else if (typeText == "UInt" && parseUnsignedLine(valueText, &unsignedValue)) {
        value.setUInt(unsignedValue);
    } else if (typeText == "Float" && parseFloatLine(valueText, &floatValue)) {
        value.setFloat(floatValue);
    } else {
        return kResultFailed;
    }
    uint32_t ids[5], indices[5], levels = 0;
    if (isFailed(resolveIndexedPath(ids, indices, &levels, 5, field, rest, nullptr)))
        return kResultFailed;
    MMSAddress address(field, nullptr, ids, levels);
    if (isFailed(address.setIndices(indices, levels)))
        return kCustomLibraryOutsideArray;
    if (addressFilter && !addressFilter(address))
        return kResultOk;
    const uint32_t written = (*fieldData)[fieldIndex].setValue(address, value);
    if (isFailed(written))
        return written;
    if (filters) {
        const uint32_t cleared = filters->clearWritten(fieldIndex, toFilterAddress(address));
        if (isFailed(cleared))
            return cleared;
    }
    return kResultOk;
}

namespace {

struct ReadContext {
    LineStream* lines;
    FieldCollection* collection;
    std::vector<FieldData>* fieldData;
    LibraryFilterSet* filters;
    AddressFilterCallback addressFilter;
    CustomLibraryReadReport* report;
};

// 1 when the text ended before a block began; kCustomLibraryMalformed for a
// broken structure; otherwise the last element's result.
uint32_t readCustomLibraryNode(ReadContext& ctx, const std::string& path, uint32_t depth)
{
    if (depth > kCustomLibraryDepthLimit)
        return kCustomLibraryMalformed;
    std::string line;
    bool leaf = false;
    for (;;) {
        if (!ctx.lines->next(&line))
            return 1;
        if (line == "<NODE>" || line == "<LEAF>") {
            leaf = line == "<LEAF>";
            break;
        }
    }
    std::string placeholder, countLine;
    if (!ctx.lines->next(&placeholder) || !ctx.lines->next(&countLine) || startsWith(placeholder, "</")
        || startsWith(countLine, "</"))
        return kCustomLibraryMalformed;
    uint32_t count = 0;
    // A count beyond the limit would leave the stream inside the block:
    // the rest of the text cannot be trusted.
    if (!parseCount(countLine, &count) || count > kCustomLibraryCountLimit)
        return kCustomLibraryMalformed;
    uint32_t result = kResultOk;
    std::string type;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string element = placeholder.empty() ? path : replacedBy(path, placeholder, decimalText(i));
        if (leaf) {
            if (i == 0 && !ctx.lines->next(&type))
                return kCustomLibraryMalformed;
            std::string value;
            if (!ctx.lines->next(&value))
                return kCustomLibraryMalformed;
            result = applyCustomLibraryValue(ctx.filters, value, ctx.collection, ctx.fieldData, element, type,
                                             ctx.addressFilter);
            if (ctx.report) {
                ++(isFailed(result) ? ctx.report->refused : ctx.report->applied);
                if (result == kCustomLibraryOutsideArray)
                    ctx.report->outsideArrays.push_back(element);
            }
        } else {
            result = readCustomLibraryNode(ctx, element, depth + 1);
            if (result == kCustomLibraryMalformed || result == 1)
                return result == 1 ? kCustomLibraryMalformed : result;
        }
    }
    return result;
}

} // namespace

uint32_t readCustomLibraryText(const char* text, uint32_t length, uint32_t kind, FieldCollection* collection,
                               std::vector<FieldData>* fieldData, LibraryFilterSet* filters,
                               const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                               bool useKindFilter, CustomLibraryReadReport* report)
{
    uint32_t textCount = 0, copyCount = 0;
    const char* const* texts = nullptr;
    const char* const* copies = nullptr;
    if (isFailed(selectParameterSetRow(kind, firstPattern, secondPattern, &textCount, &texts, &copyCount, &copies))
        || !texts)
        return kResultFailed;
    if (!text || length == 0)
        return kResultFailed;
    LineStream lines(text, length);
    std::string line;
    uint32_t sections = 0;
    if (!lines.next(&line) || !parseCount(line, &sections) || sections > kCustomLibraryCountLimit)
        return kResultFailed;
    uint32_t pairCount = 0;
    const SubstitutionPair* pairs = nullptr;
    selectSubstitutionRow(kind, firstPattern, &pairCount, &pairs);
    const bool setupRoot = useSetupRoot(kind, firstPattern, map);
    ReadContext ctx{&lines, collection, fieldData, filters,
                    useKindFilter && kind < kParameterSetTableCount ? kParameterSetTables[kind].addressFilter
                                                                    : nullptr,
                    report};
    for (uint32_t s = 0; s < sections; ++s) {
        do {
            if (!lines.next(&line))
                return kResultFailed;
        } while (line != "<PRM>");
        std::string templ;
        if (!lines.next(&templ))
            return kResultFailed;
        if (startsWith(templ, "</"))
            continue;
        applySubstitution(&templ, pairCount, pairs);
        if (setupRoot)
            replaceAll(&templ, "Mixing", "Setup");
        std::string path;
        if (expandTemplate(&path, templ, firstPattern, map) != kResultOk)
            continue;
        const uint32_t r = readCustomLibraryNode(ctx, path, 0);
        if (r == kCustomLibraryMalformed)
            return r;
        if (r == 1)
            return kResultFailed;
    }
    return kResultOk;
}

} // namespace MMSFUNC
