#include "DescriptorLoader.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "RootList.h"
#include "SharedMemWrapper.h"
#include "olib_OVariant.h"
#include "olib_string.h"

namespace MMS {

// ---- definition target over a root list -------------------------------------------------

Result RootListDefinitionTarget::beginDefinition()
{
    state_ = 1;
    return kOk;
}

Result RootListDefinitionTarget::defineRoot(const char* rootId, const char* name, uint32_t collections,
                                            uint32_t parameters, uint32_t stringSize)
{
    if (state_ != 1)
        return kErrState;
    return list_.addRoot(rootId, name, collections, parameters, stringSize);
}

Result RootListDefinitionTarget::setFunctionName(const char* rootId, const char* name)
{
    Root* root = list_.findOrFirst(rootId);
    return root ? root->setFunctionName(name) : kErrNotFound;
}

Result RootListDefinitionTarget::setVersion(const char* rootId, const char* version)
{
    Root* root = list_.findOrFirst(rootId);
    return root ? root->setVersion(version) : kErrNotFound;
}

Result RootListDefinitionTarget::defineCollectionById(const char* rootId, uint32_t* childNumber,
                                                      const uint32_t* parentIds, uint32_t levels,
                                                      const char* name, uint32_t arraySize)
{
    Root* root = list_.findOrFirst(rootId);
    return root ? root->defineCollectionById(childNumber, parentIds, levels, name, arraySize) : kErrNotFound;
}

Result RootListDefinitionTarget::defineParameterById(const char* rootId, uint32_t* childNumber,
                                                     const uint32_t* parentIds, uint32_t levels,
                                                     const ParameterSpec& spec)
{
    Root* root = list_.findOrFirst(rootId);
    return root ? root->defineParameterById(childNumber, parentIds, levels, spec) : kErrNotFound;
}

Result RootListDefinitionTarget::finishDefinition(bool applyDefaults)
{
    if (state_ != 1)
        return kErrState;
    bool absent = false;
    Result last = kOk;
    for (uint32_t i = 0; i < list_.getCount(); ++i) {
        last = list_.getRoot(i)->finishDefinition(applyDefaults);
        if (last == kErrAbsent)
            absent = true;
        else if (isFailure(last))
            return last;
    }
    return absent ? kErrAbsent : last;
}

Result RootListDefinitionTarget::endDefinition(bool applyDefaults)
{
    if (state_ == 2)
        return kOk;
    bool absent = false;
    for (uint32_t i = 0; i < list_.getCount(); ++i) {
        Result r = list_.getRoot(i)->endDefinition(applyDefaults);
        if (r == kErrAbsent)
            absent = true;
        else if (isFailure(r))
            return r;
    }
    state_ = 2;
    return absent ? kErrAbsent : kOk;
}

} // namespace MMS

using namespace MMS;

// ---- symbols and expressions ------------------------------------------------------------

namespace {

std::mutex g_symbolsLock;
const MmsSymbol* g_symbols = nullptr;
uint32_t g_symbolCount = 0;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Integer expressions: + - * / % and parentheses over numbers and $SYMBOLs,
// 32-bit, left-associative, no unary minus, division by 0 gives 0. The
// operand and operator stacks are bounded, so no text can exhaust memory or
// the call stack.
class Expression {
public:
    Expression(const MmsSymbol* symbols, uint32_t count) : symbols_(symbols), count_(count) {}

    bool evaluate(const char* text, uint32_t length, int32_t* result)
    {
        const char* p = text;
        const char* end = text + length;
        bool expectOperand = true;
        while (p < end && *p && *p != '\n' && *p != '\r' && *p != '<' && *p != '>') {
            char c = *p;
            if (c == ' ' || c == '\t') {
                ++p;
                continue;
            }
            if (expectOperand) {
                if (c == '(') {
                    if (!pushOp('('))
                        return false;
                    ++p;
                    continue;
                }
                int32_t v = 0;
                if (c == '$') {
                    const char* q = ++p;
                    if (q >= end || !(isalpha(static_cast<unsigned char>(*q)) || *q == '_'))
                        return false;
                    while (q < end && (isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                        ++q;
                    v = symbol(p, static_cast<uint32_t>(q - p));
                    p = q;
                } else if (isdigit(static_cast<unsigned char>(c)) || c == '.') {
                    const char* q = p;
                    while (q < end && (isalnum(static_cast<unsigned char>(*q)) || *q == '.'))
                        ++q;
                    uint32_t bits = 0;
                    int32_t kind = 0;
                    std::string number(p, q);
                    uint32_t r = olib_parseNumber(&bits, &kind, number.c_str(), static_cast<uint32_t>(number.size()));
                    if (r & 0x80000000u)
                        return false;
                    v = kind == 2 ? 0 : static_cast<int32_t>(bits);  // a float operand counts as 0
                    p = q;
                } else {
                    return false;  // a leading '-' among them: there is no unary minus
                }
                if (!pushValue(v))
                    return false;
                expectOperand = false;
            } else {
                if (c == ')') {
                    while (!ops_.empty() && ops_.back() != '(')
                        if (!apply())
                            return false;
                    if (ops_.empty())
                        return false;
                    ops_.pop_back();
                    ++p;
                    continue;
                }
                if (c != '+' && c != '-' && c != '*' && c != '/' && c != '%')
                    return false;
                while (!ops_.empty() && ops_.back() != '(' && precedence(ops_.back()) >= precedence(c))
                    if (!apply())
                        return false;
                if (!pushOp(c))
                    return false;
                ++p;
                expectOperand = true;
            }
        }
        if (expectOperand)
            return false;
        while (!ops_.empty())
            if (ops_.back() == '(' || !apply())
                return false;
        if (values_.size() != 1)
            return false;
        *result = values_.back();
        return true;
    }

private:
    static constexpr size_t kMaxStack = 10000;
    static int precedence(char op) { return (op == '+' || op == '-') ? 1 : 2; }

    bool pushValue(int32_t v)
    {
        if (values_.size() >= kMaxStack)
            return false;
        values_.push_back(v);
        return true;
    }
    bool pushOp(char op)
    {
        if (ops_.size() >= kMaxStack)
            return false;
        ops_.push_back(op);
        return true;
    }
    bool apply()
    {
        if (values_.size() < 2 || ops_.empty())
            return false;
        char op = ops_.back();
        ops_.pop_back();
        uint32_t b = static_cast<uint32_t>(values_.back());
        values_.pop_back();
        uint32_t a = static_cast<uint32_t>(values_.back());
        int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
        int32_t r = 0;
        switch (op) {
        case '+': r = static_cast<int32_t>(a + b); break;
        case '-': r = static_cast<int32_t>(a - b); break;
        case '*': r = static_cast<int32_t>(a * b); break;
        case '/': r = (sb == 0 || (sa == INT32_MIN && sb == -1)) ? (sb == 0 ? 0 : sa) : sa / sb; break;
        default: r = (sb == 0 || (sa == INT32_MIN && sb == -1)) ? 0 : sa % sb; break;
        }
        values_.back() = r;
        return true;
    }
    int32_t symbol(const char* name, uint32_t length) const
    {
        for (uint32_t i = 0; i < count_; ++i)
            if (symbols_[i].name && strlen(symbols_[i].name) == length &&
                std::memcmp(symbols_[i].name, name, length) == 0)
                return symbols_[i].value;
        return 0;
    }

    const MmsSymbol* symbols_;
    uint32_t count_;
    std::vector<int32_t> values_;
    std::vector<char> ops_;
};

} // namespace

Result mms_setDefaultSymbols(const MmsSymbol* table, uint32_t count)
{
    if (!table && count)
        return kLoadBadArgument;
    std::lock_guard<std::mutex> lock(g_symbolsLock);
    g_symbols = table;
    g_symbolCount = count;
    return kOk;
}

Result mms_evaluateDescriptorValue(OVariant* value, int32_t* kind, const char* text, uint32_t length,
                                   const MmsSymbol* symbols, uint32_t symbolCount)
{
    if (!value || !kind || !text)
        return kLoadBadArgument;
    uint32_t n = static_cast<uint32_t>(strnlen(text, length));
    uint32_t b = 0, e = n;
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    if (e > b) {
        std::string trimmed(text + b, text + e);
        if (!(olib_stringToVariant(value, kind, trimmed.c_str(), static_cast<uint32_t>(trimmed.size())) & 0x80000000u))
            return kOk;
    }
    int32_t r = 0;
    Expression expression(symbols, symbolCount);
    if (!expression.evaluate(text, n, &r))
        r = 0;  // a syntax error makes the whole value 0
    if (r > 0) {
        value->setUInt(static_cast<uint32_t>(r));
        *kind = 0;
    } else {
        value->setInt(r);
        *kind = 1;
    }
    return kOk;
}

// ---- the XML loader ----------------------------------------------------------------------------

namespace {

enum State { kOutside = 0, kInFunction = 1, kInCollections = 2, kInParameter = 3, kInAttribute = 4 };
enum Attribute { kMin = 0, kMax, kDef, kStep, kNom, kUnit, kScaling, kKind, kNameFormat, kAttributeCount };
const char* const kAttributeNames[kAttributeCount] = {"minimum", "maximum", "default", "step", "nominal",
                                                      "unit", "scaling", "kind", "nameformat"};

struct TypeEntry {
    const char* text;
    uint32_t code;
};
const TypeEntry kTypes[] = {
    {"uint8_t", kTypeUInt8}, {"uint16_t", kTypeUInt16}, {"uint32_t", kTypeUInt32}, {"int8_t", kTypeInt8},
    {"int16_t", kTypeInt16}, {"int32_t", kTypeInt32},   {"string", kTypeString},   {"float", kTypeFloat},
    {"double", kTypeFloat},  {"bit", kTypeBit},
};

// A name after trimming spaces and tabs at both ends: 1 to 23 characters,
// no space, tab or "/" inside.
bool validName(const char* text, std::string* out)
{
    if (!text)
        return false;
    std::string s(text);
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return false;
    size_t e = s.find_last_not_of(" \t");
    s = s.substr(b, e - b + 1);
    if (s.empty() || s.size() > kMaxNameLength || s.find_first_of(" \t/") != std::string::npos)
        return false;
    *out = s;
    return true;
}

// "NN.NN.NN" after leading blanks, optionally " X" with one letter.
bool validVersion(const char* text, std::string* out)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t n = strlen(text);
    if (n != 8 && n != 10)
        return false;
    for (size_t i = 0; i < 8; ++i) {
        bool digit = i % 3 != 2;
        if (digit ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != '.')
            return false;
    }
    if (n == 10 && (text[8] != ' ' || !isalpha(static_cast<unsigned char>(text[9]))))
        return false;
    *out = std::string(text, n);
    return true;
}

struct Loader {
    IDefinitionTarget* target = nullptr;
    std::string functionName;
    std::string rootId;
    uint32_t mode = 0;
    const MmsSymbol* symbols = nullptr;
    uint32_t symbolCount = 0;
    DescriptorLoadReport* report = nullptr;
    XML_Parser parser = nullptr;

    uint32_t stack[4] = {};
    uint32_t depth = 0;
    int state = kOutside;
    int savedState = kOutside;
    uint32_t skipDepth = 0;
    Result error = kOk;

    // The parameter being collected.
    std::string prmName;
    uint32_t prmType = 0;
    uint32_t prmArraySize = 1;
    OVariant values[5];
    bool present[kAttributeCount] = {};
    std::string unit;
    std::string nameFormat;
    uint32_t scaling = 1;
    uint32_t kind = 0;
    int attribute = -1;
    std::string text;

    void count(uint32_t DescriptorLoadReport::*field)
    {
        if (report)
            ++(report->*field);
    }

    void skip()
    {
        savedState = state;
        skipDepth = 1;
    }

    bool countValue(const char* textValue, uint32_t* out)
    {
        OVariant v;
        int32_t k = 0;
        if (!textValue)
            return false;
        mms_evaluateDescriptorValue(&v, &k, textValue, static_cast<uint32_t>(strlen(textValue)), symbols, symbolCount);
        if (k != 0) {
            *out = 0;
            return false;
        }
        *out = v.getInteger();
        return true;
    }

    static const char* attr(const XML_Char** atts, const char* name)
    {
        for (int i = 0; atts && atts[i]; i += 2)
            if (std::strcmp(atts[i], name) == 0)
                return atts[i + 1];
        return nullptr;
    }

    void resetParameter()
    {
        prmName.clear();
        prmType = 0;
        prmArraySize = 1;
        for (OVariant& v : values)
            v.clear();
        for (bool& p : present)
            p = false;
        unit.clear();
        nameFormat.clear();
        scaling = 1;
        kind = 0;
        attribute = -1;
        text.clear();
    }

    uint32_t arraySizeOf(const XML_Char** atts)
    {
        uint32_t n = 0;
        if (!countValue(attr(atts, "arraysize"), &n) || n == 0 || n > kMaxArraySize)
            n = 1;
        return n;
    }

    void start(const char* name, const XML_Char** atts)
    {
        if (skipDepth) {
            ++skipDepth;
            return;
        }
        switch (state) {
        case kOutside: {
            if (std::strcmp(name, "function") != 0) {
                count(&DescriptorLoadReport::skippedElements);
                skip();
                return;
            }
            std::string topName;
            if (!validName(attr(atts, "name"), &topName)) {
                error = kLoadParseFailed;
                skip();
                return;
            }
            uint32_t collections = 0, parameters = 0, datasize = 0, stringSize = 0;
            countValue(attr(atts, "collections"), &collections);
            countValue(attr(atts, "parameters"), &parameters);
            countValue(attr(atts, "datasize"), &datasize);  // read, not used
            countValue(attr(atts, "stringsize"), &stringSize);
            Result r = kOk;
            if (mode != kFinishNoBegin)
                r = target->beginDefinition();
            if (!isFailure(r))
                r = target->defineRoot(rootId.c_str(), topName.c_str(), collections, parameters, stringSize);
            if (!isFailure(r))
                r = target->setFunctionName(rootId.c_str(), functionName.empty() ? topName.c_str() : functionName.c_str());
            std::string version;
            if (!isFailure(r) && validVersion(attr(atts, "version"), &version))
                r = target->setVersion(rootId.c_str(), version.c_str());
            if (isFailure(r)) {
                mms_log("MMS descriptor: function \"%s\" cannot be defined (0x%08x)\n", topName.c_str(), r);
                error = kLoadParseFailed;
                skip();
                return;
            }
            state = kInFunction;
            return;
        }
        case kInFunction:
            if (std::strcmp(name, "collections") == 0) {
                state = kInCollections;
                depth = 0;
            } else {
                count(&DescriptorLoadReport::skippedElements);
                skip();
            }
            return;
        case kInCollections:
            if (std::strcmp(name, "collection") == 0) {
                std::string cname;
                uint32_t id = 0;
                if (depth >= 4 || !validName(attr(atts, "name"), &cname) ||
                    isFailure(target->defineCollectionById(rootId.c_str(), &id, stack, depth, cname.c_str(),
                                                           arraySizeOf(atts)))) {
                    mms_log("MMS descriptor: collection \"%s\" skipped\n", attr(atts, "name") ? attr(atts, "name") : "");
                    count(&DescriptorLoadReport::skippedCollections);
                    skip();
                    return;
                }
                stack[depth++] = id;
            } else if (std::strcmp(name, "parameter") == 0) {
                resetParameter();
                const char* type = attr(atts, "type");
                size_t tl = type ? strlen(type) : 0;
                for (const TypeEntry& t : kTypes) {
                    if (tl && std::strncmp(t.text, type, tl) == 0 && strlen(t.text) >= tl) {
                        prmType = t.code;
                        break;
                    }
                }
                if (!validName(attr(atts, "name"), &prmName) || prmType == 0) {
                    mms_log("MMS descriptor: parameter \"%s\" skipped\n", attr(atts, "name") ? attr(atts, "name") : "");
                    count(&DescriptorLoadReport::skippedParameters);
                    skip();
                    return;
                }
                prmArraySize = arraySizeOf(atts);
                state = kInParameter;
            } else {
                count(&DescriptorLoadReport::skippedElements);
                skip();
            }
            return;
        case kInParameter:
            for (int i = 0; i < kAttributeCount; ++i) {
                if (std::strcmp(name, kAttributeNames[i]) == 0) {
                    attribute = i;
                    text.clear();
                    state = kInAttribute;
                    return;
                }
            }
            count(&DescriptorLoadReport::skippedElements);
            skip();
            return;
        default:
            skip();  // nested elements inside an attribute
            return;
        }
    }

    void refuse(const char* what)
    {
        mms_log("MMS descriptor: %s of \"%s\" refused\n", what, prmName.c_str());
        count(&DescriptorLoadReport::refusedValues);
    }

    // Converts the collected text of one attribute element.
    void takeAttribute()
    {
        int i = attribute;
        if (present[i])
            return;  // the first occurrence counts
        bool isString = prmType == kTypeString;
        if (i == kUnit || i == kNameFormat) {
            std::string t = text.substr(0, i == kUnit ? kMaxNameLength : 64);
            (i == kUnit ? unit : nameFormat) = t;
            present[i] = true;
            return;
        }
        if (isString && (i == kDef || i == kNom)) {
            values[i].setString(text.c_str(), static_cast<uint32_t>(text.size()));
            present[i] = true;
            return;
        }
        if (isString && (i == kMin || i == kStep))
            return;  // ignored for strings
        OVariant v;
        int32_t k = 0;
        mms_evaluateDescriptorValue(&v, &k, text.c_str(), static_cast<uint32_t>(text.size()), symbols, symbolCount);
        if (i == kScaling || i == kKind || (isString && i == kMax)) {
            if (k != 0) {
                refuse(kAttributeNames[i]);
                return;
            }
            if (i == kScaling)
                scaling = v.getInteger();
            else if (i == kKind)
                kind = v.getInteger();
            else
                values[i] = v;
            present[i] = true;
            return;
        }
        // Values of the parameter's kind. Float parameters take any number.
        uint32_t cls = valueClassOf(prmType);
        bool ok = prmType == kTypeFloat ? true
                  : cls == kClassSigned ? (k == 0 || k == 1)
                                        : k == 0;
        if (i == kStep && prmType != kTypeFloat)
            ok = k == 0;
        if (!ok) {
            refuse(kAttributeNames[i]);
            return;
        }
        values[i] = v;
        present[i] = true;
    }

    void end(const char* name)
    {
        if (skipDepth) {
            if (--skipDepth == 0)
                state = savedState;
            return;
        }
        switch (state) {
        case kInFunction:
            if (std::strcmp(name, "collections") == 0)
                state = kOutside;
            return;
        case kInCollections:
            if (std::strcmp(name, "collection") == 0) {
                if (depth > 0)
                    --depth;
            } else if (std::strcmp(name, "collections") == 0 && depth == 0) {
                // One tree per descriptor: what follows is not read.
                state = kOutside;
            }
            return;
        case kInParameter:
            if (std::strcmp(name, "parameter") == 0) {
                ParameterSpec spec;
                spec.name = prmName.c_str();
                spec.arraySize = prmArraySize;
                spec.type = prmType;
                spec.minimum = present[kMin] ? &values[kMin] : nullptr;
                spec.maximum = present[kMax] ? &values[kMax] : nullptr;
                spec.defaultValue = present[kDef] ? &values[kDef] : nullptr;
                spec.step = present[kStep] ? &values[kStep] : nullptr;
                spec.nominal = present[kNom] ? &values[kNom] : nullptr;
                if (!unit.empty()) {
                    spec.unit = unit.c_str();
                    spec.unitLength = static_cast<uint32_t>(unit.size() + 1);
                }
                if (!nameFormat.empty()) {
                    spec.nameFormat = nameFormat.c_str();
                    spec.nameFormatLength = static_cast<uint32_t>(nameFormat.size() + 1);
                }
                spec.scaling = scaling;
                spec.kind = kind;
                uint32_t refused = 0;
                spec.refusedAttributes = &refused;
                uint32_t id = 0;
                Result r = target->defineParameterById(rootId.c_str(), &id, stack, depth, spec);
                if (isFailure(r)) {
                    mms_log("MMS descriptor: parameter \"%s\" refused (0x%08x)\n", prmName.c_str(), r);
                    count(&DescriptorLoadReport::skippedParameters);
                } else if (report) {
                    report->refusedValues += refused;
                }
                resetParameter();
                state = kInCollections;
            }
            return;
        case kInAttribute:
            takeAttribute();
            attribute = -1;
            state = kInParameter;
            return;
        default:
            return;
        }
    }

    void characters(const char* s, int len)
    {
        if (skipDepth || state != kInAttribute)
            return;
        size_t room = 255 - std::min<size_t>(text.size(), 255);
        text.append(s, std::min<size_t>(room, static_cast<size_t>(len)));
    }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** atts)
    {
        static_cast<Loader*>(self)->start(name, atts);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) { static_cast<Loader*>(self)->end(name); }
    static void XMLCALL onText(void* self, const XML_Char* s, int len)
    {
        static_cast<Loader*>(self)->characters(s, len);
    }
};

Result mapFieldResult(Result r)
{
    if (!isFailure(r))
        return kOk;
    switch (r & 0xFF) {
    case 2: return kLoadBadArgument;
    case 3: return kLoadNoMemory;
    default: return kLoadFieldFailed;
    }
}

Result finish(Loader& l)
{
    if (l.mode != kFinishLayout && l.mode != kFinishReady)
        return kOk;
    uint8_t state = l.target->definitionState();
    if (state == 2)
        return kOk;  // ready: left as it is
    if (state != 1)
        return kLoadFieldFailed;
    Result r = l.mode == kFinishLayout ? l.target->finishDefinition(true) : l.target->endDefinition(true);
    if (r == kErrAbsent)
        return kOk;
    return mapFieldResult(r);
}

// Common set-up; feed() pushes the text through the parser.
template <typename Feed>
Result load(IDefinitionTarget* target, const char* functionName, uint32_t functionNameLength, const char* rootId,
            uint32_t rootIdLength, uint32_t mode, const MmsSymbol* symbols, uint32_t symbolCount,
            DescriptorLoadReport* report, Feed feed)
{
    Loader l;
    l.target = target;
    if (functionName)
        l.functionName.assign(functionName, strnlen(functionName, std::min<uint32_t>(functionNameLength, kMaxNameLength)));
    l.rootId.assign(rootId, strnlen(rootId, std::min<uint32_t>(rootIdLength, kMaxNameLength)));
    bool strict = (mode & kLoadStrict) != 0;
    l.mode = mode & ~kLoadStrict;
    DescriptorLoadReport local;
    if (!report)
        report = &local;
    if (symbols) {
        l.symbols = symbols;
        l.symbolCount = symbolCount;
    } else {
        std::lock_guard<std::mutex> lock(g_symbolsLock);
        l.symbols = g_symbols;
        l.symbolCount = g_symbolCount;
    }
    l.report = report;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return kLoadNoMemory;
    l.parser = parser;
    XML_SetUserData(parser, &l);
    XML_SetElementHandler(parser, &Loader::onStart, &Loader::onEnd);
    XML_SetCharacterDataHandler(parser, &Loader::onText);
    Result readResult = feed(parser);
    if (!isFailure(readResult) && isFailure(l.error))
        readResult = l.error;
    Result finishResult = finish(l);
    XML_ParserFree(parser);
    if (isFailure(readResult))
        return readResult;
    if (!isFailure(finishResult) && strict &&
        (report->skippedCollections || report->skippedParameters || report->refusedValues || report->skippedElements))
        return kLoadValueRefused;
    return finishResult;
}

} // namespace

Result mms_loadDefinitionXml(IDefinitionTarget* target, const char* functionName, uint32_t functionNameLength,
                             const char* rootId, uint32_t rootIdLength, const char* folder, uint32_t folderLength,
                             const char* file, uint32_t fileLength, uint32_t finishingMode, const MmsSymbol* symbols,
                             uint32_t symbolCount, DescriptorLoadReport* report)
{
    if (!target || !rootId || !rootIdLength || !folder || !folderLength || !file || !fileLength ||
        strnlen(rootId, rootIdLength) == 0)
        return kLoadBadArgument;
    std::string path;
    try {
        path.assign(folder, strnlen(folder, folderLength));
        path += '/';
        path.append(file, strnlen(file, fileLength));
    } catch (const std::bad_alloc&) {
        return kLoadNoMemory;
    }
    return load(target, functionName, functionNameLength, rootId, rootIdLength, finishingMode, symbols, symbolCount,
                report, [&](XML_Parser parser) -> Result {
                    MmsFile* handle = nullptr;
                    if (mms_fileOpen(&handle, path.c_str(), 3) != 0 || !handle)
                        return kLoadCannotOpen;
                    Result result = kOk;
                    char buffer[256];
                    for (;;) {
                        uint32_t got = 0;
                        if (mms_fileRead(buffer, &got, sizeof buffer, handle) != 0) {
                            result = kLoadParseFailed;
                            break;
                        }
                        bool last = got < sizeof buffer;
                        if (XML_Parse(parser, buffer, static_cast<int>(got), last) == XML_STATUS_ERROR) {
                            result = kLoadParseFailed;
                            break;
                        }
                        if (last)
                            break;
                    }
                    mms_fileClose(handle);
                    return result;
                });
}

Result mms_loadDefinitionXmlText(IDefinitionTarget* target, const char* functionName, uint32_t functionNameLength,
                                 const char* rootId, uint32_t rootIdLength, const char* text, uint32_t textLength,
                                 uint32_t finishingMode, const MmsSymbol* symbols, uint32_t symbolCount,
                                 DescriptorLoadReport* report)
{
    if (!target || !rootId || !rootIdLength || !text || !textLength || strnlen(rootId, rootIdLength) == 0)
        return kLoadBadArgument;
    uint32_t length = static_cast<uint32_t>(strnlen(text, textLength));
    return load(target, functionName, functionNameLength, rootId, rootIdLength, finishingMode, symbols, symbolCount,
                report, [&](XML_Parser parser) -> Result {
                    uint32_t pos = 0;
                    do {
                        uint32_t n = std::min<uint32_t>(256, length - pos);
                        bool last = pos + n >= length;
                        if (XML_Parse(parser, text + pos, static_cast<int>(n), last) == XML_STATUS_ERROR)
                            return kLoadParseFailed;
                        pos += n;
                    } while (pos < length);
                    return kOk;
                });
}

// ---- definition records ----------------------------------------------------------------------

namespace MMS {

Result StructArrayParser::defineRoot(IDefinitionTarget* target, const char* rootId, const Record* first,
                                     uint32_t firstCount, const Record* second, uint32_t secondCount)
{
    if (!target || !rootId || (firstCount && !first) || (secondCount && !second))
        return kLoadBadArgument;
    if (isFailure(target->beginDefinition()))
        return kLoadFieldFailed;
    uint32_t collections = 0, parameters = 0, strings = 0;
    auto tally = [&](const Record* recs, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const Record& r = recs[i];
            if (r.nodeKind == kCollection) {
                ++collections;
                continue;
            }
            ++parameters;
            if (r.type == kTypeString && r.maximum && r.defaultValue) {
                uint32_t mx = static_cast<uint32_t>(strtoul(r.maximum, nullptr, 0));
                strings += static_cast<uint32_t>(strnlen(r.defaultValue, mx)) + 1;
            }
            if (r.unit && *r.unit)
                strings += static_cast<uint32_t>(strnlen(r.unit, 4)) + 1;
        }
    };
    tally(first, firstCount);
    tally(second, secondCount);
    Result r = target->defineRoot(rootId, rootId, collections + 1, parameters, strings);
    uint32_t lastCollection = 0;
    bool haveCollection = false;
    auto number = [](const char* text, OVariant* v, int32_t* kind) -> bool {
        if (!text)
            return false;
        uint32_t n = static_cast<uint32_t>(strnlen(text, 24));
        return n && !(olib_stringToVariant(v, kind, text, n) & 0x80000000u);
    };
    auto define = [&](const Record* recs, uint32_t n) -> Result {
        for (uint32_t i = 0; i < n; ++i) {
            const Record& rec = recs[i];
            if (rec.nodeKind == kCollection) {
                Result c = target->defineCollectionById(rootId, &lastCollection, nullptr, 0, rec.name, rec.arraySize);
                if (isFailure(c))
                    return c;
                haveCollection = true;
                continue;
            }
            if (!haveCollection)
                return kErrArgument;
            ParameterSpec spec;
            spec.name = rec.name;
            spec.arraySize = rec.arraySize;
            spec.type = rec.type;
            OVariant mn, mx, df, st;
            if (rec.type == kTypeString) {
                int32_t k = 0;
                if (!number(rec.maximum, &mx, &k))
                    return kLoadParseFailed;
                if (k != 0 || (rec.defaultValue && strlen(rec.defaultValue) > mx.getInteger()))
                    return kLoadValueRefused;
                if (rec.defaultValue)
                    df.setString(rec.defaultValue, static_cast<uint32_t>(strlen(rec.defaultValue)));
                spec.maximum = &mx;
                spec.defaultValue = rec.defaultValue ? &df : nullptr;
            } else {
                int64_t lo = 0, hi = 0;
                switch (rec.type) {
                case kTypeInt8: lo = -128; hi = 127; break;
                case kTypeInt16: lo = -32768; hi = 32767; break;
                case kTypeInt32: lo = INT32_MIN; hi = INT32_MAX; break;
                case kTypeUInt8: hi = 255; break;
                case kTypeUInt16: hi = 65535; break;
                case kTypeUInt32: hi = UINT32_MAX; break;
                default: return kLoadValueRefused;
                }
                OVariant* cells[4] = {&mn, &mx, &df, &st};
                const char* texts[4] = {rec.minimum, rec.maximum, rec.defaultValue, rec.step};
                bool isUnsigned = valueClassOf(rec.type) == kClassUnsigned;
                for (int j = 0; j < 4; ++j) {
                    int32_t k = 0;
                    if (!number(texts[j], cells[j], &k))
                        return kLoadParseFailed;
                    if (k == 2 || (isUnsigned && k != 0) || (j == 3 && (k != 0 || cells[j]->getInteger() == 0)))
                        return kLoadValueRefused;
                    int64_t v = k == 0 ? int64_t(cells[j]->getInteger()) : int64_t(int32_t(cells[j]->getInteger()));
                    if (v < lo || v > hi)
                        return kLoadValueRefused;
                }
                spec.minimum = &mn;
                spec.maximum = &mx;
                spec.defaultValue = &df;
                spec.step = &st;
            }
            if (rec.unit && *rec.unit) {
                spec.unit = rec.unit;
                spec.unitLength = 4;
            }
            uint32_t parent[1] = {lastCollection};
            uint32_t id = 0;
            Result p = target->defineParameterById(rootId, &id, parent, 1, spec);
            if (isFailure(p))
                return p;
        }
        return kOk;
    };
    if (!isFailure(r))
        r = define(first, firstCount);
    if (!isFailure(r))
        r = define(second, secondCount);
    if (!isFailure(r)) {
        r = target->endDefinition(true);
        if (r == kErrAbsent)
            r = kOk;
    }
    if (!isFailure(r) || (r & 0xFFFF0000u) == 0x80010000u)
        return r;
    switch (r & 0xFF) {
    case 1: case 3: case 4: return kLoadFieldFailed;
    case 2: case 8: case 9: return kLoadValueRefused;
    default: return r;
    }
}

} // namespace MMS
