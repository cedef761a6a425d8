#include "ConversionFakes.h"

#include <QString>
#include <cstring>
#include <regex>

#include "ConverterFactories.h"
#include "Kx40Parameters.h"
#include "TqParamTable.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"
#include "utilities/ParameterConverterFactory.h"

namespace kx40_test {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The path the memory reads for a name: everything after the parameter node
// left out.
std::string NodePath(const std::string& name) {
    static const std::regex marker(
        R"(^(.*?)(/72-87|/PR/Q58|/PR|/OnOff|/EQType|/2-8|/0-31)$)");
    static const std::regex variant(R"(^(.*/Value:0)/\d+$)");
    static const std::regex channelOf(R"(^(.*/(?:StereoInputType|GEQLink|GEQRack2/Type:0))/\d+$)");
    static const std::regex relationPan(R"(^(.*/Signal/Relation)/To\w+$)");
    std::string path = name;
    std::smatch m;
    if (std::regex_match(path, m, marker))
        path = m[1];
    for (const std::regex* r : {&variant, &channelOf, &relationPan})
        if (std::regex_match(path, m, *r))
            path = m[1];
    return path;
}

// A value is kept in the channel the name and index address; the KX40's
// stereo-pair and automixer rules do not come into play in these tests.
bool HalvesItsIndex(const std::string& name) {
    for (const char* part : {"/Mixing/GEQRack2/AB:0/PEQ", "/Mixing/GEQRack2/AB:1/PEQ", "/Mixing/GEQRack2/AB:0/On/PEQ",
                             "/Mixing/GEQRack2/AB:1/On/PEQ", "/Mixing/GEQRack2/AB:0/NotchFilter",
                             "/Mixing/GEQRack2/AB:1/NotchFilter", "/Mixing/GEQRack2/PEQLRLink"})
        if (Contains(name, part))
            return true;
    return false;
}

const tq::TqParamRow& TqRow(const std::string& name) {
    const tq::TqParamRow* row = tq::FindTqParameter(name);
    if (!row)
        throw new ParameterNotFoundException("Parameter Id not found", name, "TQ");
    return *row;
}

class TestEncoder : public IDataEncoder {
public:
    bool Start() override { return true; }
    void AddSceneData(int, const void*, int) override {}
    void AddLibraryData(int, int, const void*, int) override {}
    void AddCollectionData(int, int, const void*, int) override {}
    const void* Finish(int* size) override {
        *size = 4;
        return "TQ\\0";
    }
    void Destroy() override { delete this; }
};

// Hands over one small scene record, so that the engine finds the source
// readable; the values themselves live in the fake's map.
class OneRecordDecoder : public IDataDecoder {
public:
    bool Start(const void*, int) override { return true; }
    const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) override {
        if (given_)
            return nullptr;
        given_ = true;
        *category = 16;
        *libraryIndex = 1;
        *size = int(sizeof(record_));
        return record_;
    }
    void Destroy() override { delete this; }

private:
    bool given_ = false;
    unsigned char record_[4] = {};
};

}  // namespace

std::string AddressOf(const std::string& name, int index) {
    // The trees read the same few names over and over.
    static thread_local std::map<std::string, QString> paths;
    auto it = paths.find(name);
    if (it == paths.end())
        it = paths.emplace(name, QString::fromStdString(NodePath(name))).first;
    const QString& path = it->second;
    if (Contains(name, "/Mixing/TollandAutomixer/"))
        return kx40::GetAddressName2(path, index).toStdString();
    return kx40::GetAddressName(path, index).toStdString();
}

FakeKx40::FakeKx40() : NullMixer("KX40"), makeFactory(kx40::MakeConverterFactory) {}
FakeKx40::~FakeKx40() = default;

IParameterConverter* FakeKx40::GetConverter(const std::string& label, IMixer* other,
                                            IConversionDescription* description, bool libraryMode) {
    return GetConverterFromFactory(factory_.get(), label, this, other, description, libraryMode);
}

IParameter* FakeKx40::CreateParameter(const std::string& label) { return kx40::CreateParameter(this, label); }

void FakeKx40::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                     int& lastSubIndex) {
    kx40::LookupParameterRanges(label, firstIndex, lastIndex, firstSubIndex, lastSubIndex);
}

IConverterIterator* FakeKx40::CreateIterator(IParameter* parameter, IConversionDescription* description) {
    return factory_ ? factory_->CreateIterator(parameter, description) : nullptr;
}

int FakeKx40::GetValue(IParameter* parameter, int index, int) {
    const auto it = values.find(AddressOf(parameter->GetIdString(), index));
    return it == values.end() ? 0 : it->second;
}

void FakeKx40::SetValue(IParameter* parameter, int index, int value, int) {
    const std::string& name = parameter->GetIdString();
    writes.push_back({name, index, value});
    if (name == "/Mixing/Surround/BusAssign/Assign:0") {
        for (int bus = 0; bus < 6; ++bus)
            values[kx40::GetAddressName2(QString::fromStdString(name), bus).toStdString()] =
                0x02000000 + ((value >> (3 * bus)) & 7);
        return;
    }
    if ((name == "/Mixing/Matrix/Signal/Relation" || name == "/Mixing/Mix/Signal/Relation") && index % 2 == 0 &&
        value == 1)
        value = 128;
    if (HalvesItsIndex(name))
        index /= 2;
    values[AddressOf(name, index)] = value;
}

void FakeKx40::initParameterConverterFactory(IMixer* other) {
    factory_ = makeFactory && other ? makeFactory(other->GetMixerId()) : nullptr;
}

void FakeKx40::GetSceneList(unsigned& count, unsigned* numbers) {
    if (count > 0) {
        numbers[0] = 100;
        count = 1;
    }
}

RecordingTq::RecordingTq() : NullMixer("TQ") {}
RecordingTq::~RecordingTq() = default;

IParameterConverter* RecordingTq::GetConverter(const std::string& label, IMixer* other,
                                               IConversionDescription* description, bool libraryMode) {
    return GetConverterFromFactory(factory_.get(), label, this, other, description, libraryMode);
}

IParameter* RecordingTq::CreateParameter(const std::string& label) {
    const tq::TqParamRow& row = TqRow(label);
    return new Parameter(this, row.element, label, row.firstInstance, row.lastInstance, row.firstParameter,
                         row.lastParameter);
}

void RecordingTq::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex,
                                        int& firstSubIndex, int& lastSubIndex) {
    const tq::TqParamRow& row = TqRow(label);
    firstIndex = row.firstInstance;
    lastIndex = row.lastInstance;
    firstSubIndex = row.firstParameter;
    lastSubIndex = row.lastParameter;
}

IConverterIterator* RecordingTq::CreateIterator(IParameter* parameter, IConversionDescription* description) {
    return factory_ ? factory_->CreateIterator(parameter, description) : nullptr;
}

int RecordingTq::GetValue(IParameter* parameter, int index, int subIndex) {
    const auto it = values.find({parameter->GetId(), index, subIndex});
    return it == values.end() ? 0 : it->second;
}

void RecordingTq::SetValue(IParameter* parameter, int index, int value, int subIndex) {
    const tq::TqParamRow& row = TqRow(parameter->GetIdString());
    if (index < row.firstInstance || index > row.lastInstance || subIndex < row.firstParameter ||
        subIndex > row.lastParameter)
        throw new MixerException("Setting value error", "TQ", 0);
    writes.push_back({parameter->GetIdString(), index, subIndex, value});
    values[{parameter->GetId(), index, subIndex}] = value;
}

void RecordingTq::initParameterConverterFactory(IMixer* other) {
    factory_ = makeFactory && other ? makeFactory(other->GetMixerId()) : nullptr;
}

IDataEncoder* RecordingTq::CreateEncoder() { return new TestEncoder; }

IDataDecoder* RecordingTq::CreateDecoder() { return new OneRecordDecoder; }

}  // namespace kx40_test
