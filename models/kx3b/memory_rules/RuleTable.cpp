// The KX3B model table: which related rule each element names and which
// limit rule each parameter names, laid over the reconstructed description
// data, and the rule tables by index.
#include <map>
#include <vector>

#include "Rules.h"

namespace kx3b::rules {

namespace {

struct RelatedRow {
    uint16_t index;
    std::initializer_list<uint16_t> elements;
};

// Related rules by index and the elements that name them.
const RelatedRow kRelatedRows[] = {
    {1, {145}}, {5, {302}}, {7, {319}}, {10, {61, 80, 94}}, {11, {1, 180}}, {15, {111}}, {17, {395}},
    {18, {355}}, {20, {2}}, {21, {49, 68, 87, 101}}, {22, {291}}, {23, {118}}, {27, {114}}, {28, {115}},
    {30, {160}}, {31, {154}}, {32, {156}}, {33, {155}}, {34, {40}}, {35, {44}}, {36, {43}}, {37, {45}},
    {38, {52}}, {39, {46}}, {40, {48}}, {41, {39}}, {42, {41}}, {43, {42}}, {44, {47}}, {45, {32}},
    {46, {51}}, {47, {37, 225}}, {48, {33, 34, 35, 53}}, {49, {38}}, {51, {55}}, {52, {54}}, {54, {230, 231}},
    {55, {232}}, {56, {83}}, {57, {82}}, {58, {84}}, {59, {89}}, {60, {85}}, {61, {86}}, {62, {81}},
    {63, {88}}, {64, {79, 227}}, {65, {77, 78}}, {66, {64}}, {67, {63}}, {68, {65}}, {69, {75}}, {70, {66}},
    {71, {67}}, {72, {62}}, {73, {74}}, {74, {57}}, {76, {60, 226}}, {77, {56, 58, 59, 69, 70, 73}},
    {78, {140}}, {79, {71}}, {80, {29}}, {82, {268, 270}}, {83, {267}}, {84, {27}}, {86, {328}}, {87, {321}},
    {88, {276}}, {89, {275}}, {90, {277}}, {91, {116}}, {92, {30, 31, 28, 76, 90}}, {93, {150, 152}},
    {94, {151, 153}}, {96, {332}}, {97, {119}}, {98, {147}}, {100, {289, 366, 192, 165}}, {101, {10, 255}},
    {102, {11, 256}}, {103, {6}}, {104, {5}}, {105, {7, 8, 9}}, {106, {169}}, {107, {167}}, {108, {168}},
    {115, {199, 200}}, {119, {266}}, {120, {250}}, {121, {251}}, {122, {252, 253, 254}}, {123, {179}},
    {124, {202, 203, 204, 205}}, {134, {97}}, {135, {96}}, {136, {98}}, {137, {108}}, {138, {99}},
    {139, {100}}, {140, {95}}, {141, {107}}, {142, {93, 228}}, {143, {91, 92, 102, 103, 106}}, {144, {142}},
    {145, {104}}, {146, {233}}, {148, {171}}, {149, {260, 261, 262, 263, 264}}, {150, {327}}, {153, {272}},
    {2, {368}}, {3, {350}}, {4, {279}}, {8, {326}}, {9, {325}}, {12, {312}}, {13, {131, 139}}, {14, {157}},
    {16, {357}}, {19, {354}}, {24, {129, 137}}, {25, {367}}, {29, {130, 138}}, {50, {50}}, {53, {287}},
    {75, {290}}, {81, {352}}, {85, {127, 135}}, {95, {125, 126, 133, 134}}, {99, {146}}, {109, {213}},
    {110, {214}}, {111, {212}}, {112, {207, 208, 209, 210, 211}}, {113, {206}}, {114, {198}}, {116, {197}},
    {118, {174}}, {125, {247}}, {126, {246}}, {127, {223}}, {128, {221}}, {129, {242}}, {130, {245}},
    {131, {170}}, {132, {166}}, {133, {128, 136}}, {147, {23}}, {152, {271}},
};

struct MinMaxRow {
    uint8_t index;
    uint16_t element;
    uint8_t first, last;
};

// Limit rules by element parameter.
const MinMaxRow kMinMaxRows[] = {
    {6, 354, 4, 5},   {9, 395, 4, 5},   {7, 354, 1, 1},   {12, 354, 8, 8},   {8, 393, 0, 0},  {10, 354, 9, 9},
    {11, 355, 0, 1},  {11, 356, 0, 1},  {15, 2, 0, 0},    {16, 302, 12, 12}, {32, 302, 6, 6}, {34, 302, 5, 5},
    {17, 118, 11, 42}, {18, 367, 0, 0}, {19, 164, 1, 2},  {20, 193, 0, 0},   {21, 193, 1, 1}, {22, 115, 4, 15},
    {23, 160, 2, 2},  {24, 42, 12, 12}, {25, 294, 0, 0},  {26, 302, 0, 1},   {27, 292, 0, 0}, {28, 176, 0, 1},
    {28, 176, 3, 3},  {29, 147, 0, 0},  {30, 146, 0, 0},  {31, 302, 7, 7},   {33, 302, 8, 8}, {35, 242, 6, 7},
    {36, 242, 4, 4},  {37, 166, 1, 2},  {13, 358, 0, 0},  {14, 357, 1, 1},
};

struct Built {
    std::vector<uint32_t> elements;
    std::vector<data::ParamInfoRow> info;
    ModelTable table;
};

Built Build()
{
    Built b;
    const ModelTable& base = DefaultModelTable();
    const uint32_t count = base.elements[0];
    // The descriptor table: the count, then per element 3 + p words.
    std::vector<size_t> start(count);
    size_t at = 1;
    for (uint32_t id = 0; id < count; ++id) {
        start[id] = at;
        at += 3 + (base.elements[at + 2] & 0xFFFF);
    }
    b.elements.assign(base.elements, base.elements + at);
    b.info.assign(base.paramInfo, base.paramInfo + data::kParamInfoCount);
    for (const RelatedRow& row : kRelatedRows)
        for (uint16_t id : row.elements)
            if (id < count)
                b.elements[start[id] + 1] = (b.elements[start[id] + 1] & 0xFFFF) | (uint32_t(row.index) << 16);
    for (const MinMaxRow& row : kMinMaxRows) {
        if (row.element >= count)
            continue;
        const size_t d = start[row.element];
        const uint32_t params = b.elements[d + 2] & 0xFFFF;
        for (uint32_t p = row.first; p <= row.last && p < params; ++p) {
            // A row of its own, so that parameters sharing information keep theirs.
            uint32_t& word = b.elements[d + 3 + p];
            data::ParamInfoRow info = b.info[word & 0xFFFF];
            info.minMaxProc = row.index;
            word = (word & 0xFFFF0000u) | uint32_t(b.info.size());
            b.info.push_back(info);
        }
    }
    b.table = base;
    b.table.elements = b.elements.data();
    b.table.paramInfo = b.info.data();
    b.table.minMax = {MinMaxProcTable(), kMinMaxProcCount};
    b.table.related = {RelatedProcTable(), kRelatedProcCount};
    b.table.preStore = {PreStoreTable(), kPreStoreCount};
    b.table.postStore = {PostStoreTable(), kPostStoreCount};
    b.table.preRecall = {PreRecallTable(), kPreRecallCount};
    b.table.postRecall = {PostRecallTable(), kPostRecallCount};
    return b;
}

const Built& Table()
{
    static const Built built = Build();
    return built;
}

} // namespace

const ModelTable& Kx3bModelTable() { return Table().table; }

uint32_t RelatedProcIndex(uint32_t element)
{
    for (const RelatedRow& row : kRelatedRows)
        for (uint16_t id : row.elements)
            if (id == element)
                return row.index;
    return 0;
}

uint32_t MinMaxProcIndex(uint32_t element, uint32_t parameter)
{
    for (const MinMaxRow& row : kMinMaxRows)
        if (row.element == element && parameter >= row.first && parameter <= row.last)
            return row.index;
    return 0;
}

const RelatedProc* RelatedProcTable()
{
    static const RelatedProc* table = [] {
        static RelatedProc t[kRelatedProcCount] = {};
        const std::map<uint32_t, RelatedProc> procs = {
            {1, HeadAmpProc}, {5, LibraryStateProc}, {6, AcceptProc}, {7, MuteMasterProc}, {10, BalanceProc},
            {11, TitleProc}, {15, FaderProc}, {17, Element395Proc}, {18, Copy355Proc}, {20, DateProc},
            {21, DelayProc}, {22, LibraryTitleProc}, {23, EffectProc}, {26, AcceptProc}, {27, Geq114Proc},
            {28, Geq115Proc}, {30, Element160Proc}, {31, InputRangeFollowProc}, {32, AcceptProc},
            {33, OutputRangeFollowProc}, {34, InputAttenuatorProc}, {35, DynamicsLinkProc},
            {36, DynamicsPairProc}, {37, CompressorProc}, {38, DcaAssignProc}, {39, EqLinkProc}, {40, EqProc},
            {41, FaderProc}, {42, GatePairProc}, {43, GateProc}, {44, InputFilterProc}, {45, LcrProc},
            {46, OnSwitchProc}, {47, OnSwitchProc}, {48, PairFollowProc<30>}, {49, InputPanProc},
            {51, InputSendPanProc}, {52, InputToMixProc}, {54, AssignmentProc}, {55, AssignmentProc},
            {56, DynamicsLinkProc}, {57, DynamicsPairProc}, {58, CompressorProc}, {59, DcaAssignProc},
            {60, EqLinkProc}, {61, EqProc}, {62, FaderProc}, {63, OutputGroupProc}, {64, OnSwitchProc},
            {65, PairFollowProc<76>}, {66, DynamicsLinkProc}, {67, DynamicsPairProc}, {68, CompressorProc},
            {69, DcaAssignProc}, {70, EqLinkProc}, {71, EqProc}, {72, FaderProc}, {73, OutputGroupProc},
            {74, LcrProc}, {76, OnSwitchProc}, {77, PairFollowProc<28>}, {78, AcceptProc}, {79, MixToMatrixProc},
            {80, MixTypeProc}, {82, SharedValueProc}, {83, RadioGroup267Proc}, {84, MuteMasterProc},
            {86, Mark328Proc}, {87, Clear322Proc}, {88, PairFollowProc<76>}, {89, PairFollowProc<28>},
            {90, PairFollowProc<90>}, {91, Geq116Proc}, {92, PairSwitchProc}, {93, SelectorProc},
            {94, SelectorProc}, {96, Shared332Proc}, {97, EffectReturnProc}, {98, MonitorLinkProc},
            {100, AcceptProc}, {101, AcceptProc}, {102, AcceptProc}, {103, FocusSafeProc}, {104, FocusAllProc},
            {105, FocusSafeProc}, {106, Reset176Proc}, {107, HeadAmpMirrorProc}, {108, HeadAmpTypeMirrorProc},
            {115, PartnerMirrorProc}, {117, AcceptProc}, {119, Copy266Proc}, {120, SafeChannelProc},
            {121, FocusSafeProc}, {122, FocusSafeProc}, {123, Exclusive179Proc}, {124, OnGroupProc},
            {134, DynamicsLinkProc}, {135, DynamicsPairProc}, {136, CompressorProc}, {137, DcaAssignProc},
            {138, EqLinkProc}, {139, EqProc}, {140, FaderProc}, {141, OutputGroupProc}, {142, OnSwitchProc},
            {143, PairFollowProc<90>}, {144, AcceptProc}, {145, StereoToMatrixProc}, {146, AssignmentProc},
            {148, Summary171Proc}, {149, FaderOffsetProc}, {150, Exclusive327Proc}, {151, AcceptProc},
            {153, UniqueValueProc}, {2, InsertSlotMapProc}, {3, CueIndicatorProc}, {4, PageProc},
            {8, MomentaryKeyBProc}, {9, MomentaryKeyAProc}, {12, Element312Proc}, {13, PairedPatchProc},
            {14, MonitorPresetProc}, {16, Element357Proc}, {19, Element354Proc}, {24, InsertSlotAssignProc},
            {25, AssignmentCommandProc}, {29, InsertSlotDestinationProc}, {50, SurroundPannerProc}, {53, SetupProc},
            {75, InputMixSetupProc}, {81, IdentityProc}, {85, PairedPatchProc}, {95, PatchPortProc},
            {99, MonitorSwitchProc}, {109, GroupOneCueProc}, {110, GroupOneCueProc}, {111, GroupOneCueProc},
            {112, CueProc}, {113, CueSettingsProc}, {114, Element198Proc}, {116, ConsoleModeProc},
            {118, Monitor174Proc}, {125, SurroundBusProc}, {126, SurroundStartProc}, {127, SurroundMonitorChannelProc},
            {128, SurroundMonitorProc}, {129, FrameRateProc}, {130, Mark244Proc}, {131, Element170Proc},
            {132, EventProc}, {133, PairedPatchProc}, {147, SurroundModeProc}, {152, WordClockProc},
        };
        t[0] = AcceptProc;
        for (const auto& [index, proc] : procs)
            t[index] = proc;
        return t;
    }();
    return table;
}

} // namespace kx3b::rules
