// Stand-ins for the two models of a KX40 to TQ or TQ to KX40 conversion, for
// the converters' tests: a KX40 model whose values live in a map addressed
// as the console memory addresses them (markers and variants of a name reach
// the same value), and a TQ model that keeps its values by element,
// instance and parameter, as the TQ parameter table places them, and records
// every write.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mixport_test/NullMixer.h"

namespace kx40_test {

// The address in the console memory that a KX40 parameter name reaches at an
// index, as the KX40 model reads it: marker components end the path (the
// memory stops at the parameter: "/72-87", "/PR", "/OnOff", the variant
// number after a plug-in value, the pan markers after a relation, ...), the
// automixer takes the second address rule and every other name the first.
// Racks are addressed by their engine index (the model's packing is not
// played here).
std::string AddressOf(const std::string& name, int index);

using MakeFactory = std::function<std::unique_ptr<IParameterConverterFactory>(const std::string& otherId)>;

class FakeKx40 : public mixport_test::NullMixer {
public:
    FakeKx40();
    ~FakeKx40() override;

    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    // The write rules of the KX40 model that converters into it rely on:
    // relation 1 on the even channel of a mix or matrix pair is stored as
    // 128; the packed surround bus assignment is spread over the six buses
    // as mix channel ids; GEQ-rack PEQ values written at channel 0-31 land
    // on rack channel / 2.
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;
    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    int GetSceneLibraryMin() override { return 1; }
    int GetSceneLibraryMax() override { return 300; }
    bool SceneLibraryHasData(int) override { return true; }
    void GetSceneList(unsigned& count, unsigned* numbers) override;

    std::map<std::string, int> values;  // by address
    struct Write {
        std::string name;
        int index, value;
    };
    std::vector<Write> writes;
    MakeFactory makeFactory;  // the KX40 library's factories unless replaced

private:
    std::unique_ptr<IParameterConverterFactory> factory_;
};

class RecordingTq : public mixport_test::NullMixer {
public:
    RecordingTq();
    ~RecordingTq() override;

    IParameterConverter* GetConverter(const std::string& label, IMixer* other, IConversionDescription* description,
                                      bool libraryMode) override;
    IParameter* CreateParameter(const std::string& label) override;
    void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                               int& lastSubIndex) override;
    IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) override;
    int GetValue(IParameter* parameter, int index, int subIndex) override;
    void SetValue(IParameter* parameter, int index, int value, int subIndex) override;
    void initParameterConverterFactory(IMixer* other) override;
    IParameterConverterFactory* GetParameterConverterFactory() override { return factory_.get(); }
    int GetSceneLibraryMin() override { return 1; }
    int GetSceneLibraryMax() override { return 300; }
    bool SceneLibraryHasData(int) override { return true; }
    void ResetMixerMemory(IConversionDescription*) override { ++resets; }
    // The writes up to the first store are the setup's and the first scene's.
    void StoreCurrentSceneMemory(int scene) override {
        if (stored.empty())
            firstSceneWrites = writes;
        stored.push_back(scene);
    }
    IDataEncoder* CreateEncoder() override;
    // A file of no records: the values are set by the test.
    IDataDecoder* CreateDecoder() override;
    // The one record its decoder hands over is taken: the source is readable.
    bool AddCurrentData(std::uint16_t, std::int16_t, unsigned, const void*) override { return true; }

    // Values by element, instance and parameter.
    using Cell = std::tuple<int, int, int>;
    std::map<Cell, int> values;
    struct Write {
        std::string name;
        int index, subIndex, value;
    };
    std::vector<Write> writes;
    std::vector<Write> firstSceneWrites;
    int resets = 0;
    std::vector<int> stored;
    MakeFactory makeFactory;  // none unless set

private:
    std::unique_ptr<IParameterConverterFactory> factory_;
};

}  // namespace kx40_test
