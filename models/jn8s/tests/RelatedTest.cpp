// The related-parameter rules the JN8S model carries, written the way the
// engine writes values (IMixer::SetValue).

#include <gtest/gtest.h>

#include <memory>

#include "JN8S.h"
#include "JN8SModel.h"
#include "Jn8sMemory.h"

namespace {

class RelatedTest : public ::testing::Test {
protected:
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    std::unique_ptr<IMixer, Destroy> model{JN8S::create()};
    jn8s::MemoryStore& store = static_cast<jn8s::JN8SModel&>(*model).Store();

    void Set(const char* name, int index, int sub, int value) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        model->SetValue(p.get(), index, value, sub);
    }
    int Get(const char* name, int index, int sub) {
        std::unique_ptr<IParameter> p(model->CreateParameter(name));
        return model->GetValue(p.get(), index, sub);
    }
    int Raw(uint32_t element, uint32_t channel, uint32_t parameter) {
        return store.Element(element)->GetRawValue(channel, parameter);
    }
};

TEST_F(RelatedTest, EQParameterZeroIsAFlatCommandNeverStored) {
    for (const char* eq : {"kInputEQ", "kMixEQ", "kMatrixEQ", "kStereoEQ"}) {
        Set(eq, 1, 10, 7);
        Set(eq, 1, 0, 1);  // the set reports "unchanged": no error
        EXPECT_EQ(Get(eq, 1, 10), 0) << eq;
    }
    EXPECT_EQ(Raw(60, 1, 0), 0) << "the command itself is not stored";
    EXPECT_EQ(Get("kInputEQ", 1, 0), 1) << "it reads as 1 while marked";
}

TEST_F(RelatedTest, BusTypeTwoSetsTheSendsOfTheBusAndItsPartner) {
    Set("kMixBusType/kBusType", 3, 0, 2);
    for (int input : {0, 30, 55})
        for (int mix : {2, 3}) {
            EXPECT_EQ(Raw(66, input, 3 * mix + 3), 0);
            EXPECT_EQ(Raw(66, input, 3 * mix + 4), 0);
            EXPECT_EQ(Raw(66, input, 3 * mix + 5), 823);
        }
    EXPECT_EQ(Raw(66, 0, 3 * 4 + 5), 0) << "other buses keep their sends";
    EXPECT_EQ(Raw(34, 2, 0), 2) << "the partner takes the type";
    Set("kMixBusType/kBusType", 3, 0, 0);
    EXPECT_EQ(Raw(66, 7, 3 * 3 + 3), 1);
    EXPECT_EQ(Raw(66, 7, 3 * 3 + 5), 0);
}

TEST_F(RelatedTest, ABalanceMovesOnlyAPairedNeighbour) {
    Set("kMixBalance", 4, 0, 10);
    Set("kMixBalance", 5, 0, -20);
    EXPECT_EQ(Get("kMixBalance", 4, 0), 10) << "unpaired channels keep their own balance";
    EXPECT_EQ(Get("kMixBalance", 5, 0), -20);
    store.Element(33)->SetValueForced(4, 0, 1, 0, 0);
    store.Element(33)->SetValueForced(5, 0, 1, 0, 0);
    Set("kMixBalance", 4, 0, 15);
    EXPECT_EQ(Get("kMixBalance", 4, 0), 15);
    EXPECT_EQ(Get("kMixBalance", 5, 0), -25) << "the paired neighbour moves the opposite way";
}

TEST_F(RelatedTest, FaderCopiesAndExclusiveSwitches) {
    Set("kInputFader", 9, 0, 823);
    EXPECT_EQ(Raw(422, 9, 0), 823);
    Set("kDCAFader", 2, 0, 600);
    EXPECT_EQ(Raw(426, 2, 0), 600);
    store.Element(11)->SetValueForced(3, 0, 1, 2047, 0);
    store.Element(12)->SetValueForced(3, 0, 1, 2047, 0);
    EXPECT_EQ(Raw(11, 3, 0), 0) << "switching element 12 on turns element 11 off";
}

TEST_F(RelatedTest, AHeadAmpMirrorWritesEachParameterToItsOwnAddress) {
    store.Element(138)->SetValueForced(3, 0, 5, 0, 0);  // input 3 patched to internal port 5
    jn8s::CElement* mirror = store.Element(421);
    const int32_t phantom = Raw(41, 4, 0);
    for (uint32_t p : {1u, 2u, 3u}) {
        const int32_t value = store.Element(41)->GetMax(p, 4) > 1 ? 9 : 1;
        mirror->SetValueForced(3, p, value, 2047, 0);
        EXPECT_EQ(Raw(41, 4, p), value) << "parameter " << p;
    }
    EXPECT_EQ(Raw(41, 4, 0), phantom) << "the HPF writes leave the phantom power alone";
    store.Element(138)->SetValueForced(6, 0, 0, 0, 0);  // an input without a head amp
    EXPECT_EQ(mirror->SetValueForced(6, 1, 5, 2047, 0) & 0xFFFF, 0xFFFCu);
}

}  // namespace
