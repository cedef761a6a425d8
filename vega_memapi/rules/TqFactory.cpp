// Factory settings and initial values of the TQ memory: the routines that put
// the console's factory state in place after a clear, and those that derive
// the values kept as consequences of others after Init and every clear.
#include <cstdio>
#include <cstring>

#include "DefaultProcs.h"
#include "TqAccess.h"

namespace vega::tq {
namespace {

constexpr uint32_t kAll = kAllPlanes;
constexpr uint32_t k11 = 0xB;

void Defaults(const Tq& t, uint32_t id)
{
    CElement* e = t.E(id);
    if (!e) return;
    for (uint32_t p = 0; p < e->GetParamCount(); ++p)
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c) e->WriteRawValue(c, p, e->GetDefaultValue(c, p), 0);
}
void DefaultsSetOther(const Tq& t, uint32_t id, uint32_t planes)
{
    // Runs on every clear over some of the largest elements: the element and
    // its sizes are looked up once, as writing values never changes them.
    CElement* e = t.E(id);
    if (!e) return;
    const uint32_t params = e->GetParamCount(), channels = e->GetChannelCount();
    for (uint32_t p = 0; p < params; ++p)
        for (uint32_t c = 0; c < channels; ++c) t.Put(id, c, p, e->GetDefaultValue(c, p), planes);
}
void SetAll(const Tq& t, uint32_t id, uint32_t ch, uint32_t p, int32_t v) { t.SetPlain(id, ch, p, v, kAll); }

// Designed factory key and bank tables (the console's own tables are not
// known): a 16-wide table walks the input channels in blocks of 16, an
// 8-wide one starts on the stereo inputs and then walks the inputs by 8.
// The first rows match what the console is known to hold.
uint8_t KeyTableValue(uint32_t width, uint32_t row, uint32_t column)
{
    if (width == 16) return uint8_t((row * 16 + column) % 88);
    static const uint8_t kFirst8[3] = {123, 131, 88};
    if (row < 3) return uint8_t(kFirst8[row] + column);
    return uint8_t(((row - 3) * 8 + column) % 88);
}

void FactoryKeyTables(const Tq& t)
{
    struct Group {
        std::initializer_list<uint32_t> elements;
        uint32_t width;
    };
    const Group groups[] = {
        {{362, 366, 370, 537, 546, 554, 542, 550, 558}, 8}, {{359, 534, 539}, 16}, {{360, 535, 540}, 8},
        {{361, 536, 541}, 8}, {{365, 545, 549}, 8}, {{368, 552, 556}, 8}, {{369, 553, 557}, 8}, {{364, 544, 548}, 16},
    };
    for (const Group& g : groups)
        for (uint32_t id : g.elements)
            for (uint32_t row = 0; row < 9; ++row)
                for (uint32_t col = 0; col < g.width; ++col) t.Put(id, row, col, KeyTableValue(g.width, row, col), kAll);
    for (uint32_t id : {363u, 367u, 371u, 538u, 547u, 555u, 543u, 551u, 559u, 528u, 533u}) {
        t.Put(id, 0, 0, 150, kAll);
        t.Put(id, 0, 1, 122, kAll);
    }
}

// Designed default network devices: two 32-in/16-out I/O racks of the maker
// ("Trn3216 ", units "RK1 " and "RK2 ") and the virtual sound card.
void FactoryDevices(const Tq& t)
{
    for (uint32_t i = 0; i < 24; ++i) {
        if (i < 2) {
            t.Put(216, i, 0, int32_t(33 + i), kAll);
            t.Put(216, i, 13, 24, kAll);
            t.Put(216, i, 14, 32, kAll);
            t.Put(216, i, 1, FourCC("Trn3"), kAll);
            t.Put(216, i, 2, FourCC("216 "), kAll);
            t.Put(216, i, 3, i == 0 ? FourCC("RK1 ") : FourCC("RK2 "), kAll);
            for (uint32_t p = 4; p <= 10; ++p) t.Put(216, i, p, 0, kAll);
        } else if (i == 2) {
            t.Put(216, i, 0, 35, kAll);
            t.Put(216, i, 13, 64, kAll);
            t.Put(216, i, 14, 64, kAll);
            t.Put(216, i, 1, FourCC("DVS "), kAll);
            t.Put(216, i, 2, FourCC("    "), kAll);
            for (uint32_t p = 3; p <= 10; ++p) t.Put(216, i, p, 0, kAll);
        } else {
            for (uint32_t p = 3; p <= 10; ++p) t.Put(216, i, p, 0, kAll);
        }
    }
}

uint32_t NextPortWord(uint32_t w, bool sixteen)
{
    if ((w & 0xFF) == '9') return w + 0x10F7;
    if (sixteen && (w & 0xFFFF) == 0x3136) return w + 0xEEFB;
    return w + 1;
}

void FactoryPortNames(const Tq& t)
{
    const int32_t spaces = FourCC("    ");
    const uint32_t n248 = t.Channels(248);
    uint32_t w = 0x41442031;
    for (uint32_t c = 0; c + 8 < n248; ++c) {
        t.Put(248, c, 0, int32_t(w), kAll);
        t.Put(248, c, 1, spaces, kAll);
        w = (w & 0xFF) == '9' ? w + (c < 10 ? 0x10F7 : 0xF7) : w + 1;
    }
    for (uint32_t k = 0; k < 8 && n248 >= 8; ++k) {
        const uint32_t base = 0x5354314C + 0x100 * (k / 2);
        t.Put(248, n248 - 8 + k, 0, int32_t(base + (k & 1) * 6), kAll);
        t.Put(248, n248 - 8 + k, 1, spaces, kAll);
    }
    for (uint32_t id : {249u, 250u}) {
        uint32_t s = 0x53312031;
        for (uint32_t c = 0; c < t.Channels(id); ++c) {
            t.Put(id, c, 0, int32_t(s), kAll);
            t.Put(id, c, 1, spaces, kAll);
            s = NextPortWord(s, true);
        }
    }
    for (uint32_t c = 0; c < t.Channels(251); ++c) {
        t.Put(251, c, 0, int32_t(0x3244314C + 0x100 * (c / 2) + (c & 1) * 6), kAll);
        t.Put(251, c, 1, spaces, kAll);
    }
}

void FactoryOutputPortMap(const Tq& t)
{
    const int32_t model = t.Model() ? t.Model()->GetModelIndex() : -1;
    for (uint32_t ch = 0; ch < 2; ++ch)
        for (uint32_t j = 0; j < 24; ++j) {
            uint32_t n;
            if (model == 3 || model == 4) n = j <= 13 || (j >= 16 && j <= 21) ? j : j <= 15 ? j + 10 : j + 2;
            else if (model >= 0 && model <= 2) n = j <= 13 ? j : j <= 15 ? j + 18 : j <= 21 ? j + 8 : j + 10;
            else return;
            t.Put(219, ch, j, int32_t(0xC100 + n), kAll);
        }
}

void Factory(const Tq& t)
{
    CMixerMemory& m = *t.mem;
    for (uint32_t c = 0; c < t.Channels(173); ++c)
        for (uint32_t p : {1u, 2u}) t.Put(173, c, p, t.StaticDefault(173, p), kAll);             // 0
    for (uint32_t c = 0; c < t.Channels(174); ++c) t.Put(174, c, 2, t.Default(174, c, 2), kAll);  // 1
    Defaults(t, 777);                                                                            // 3
    for (uint32_t c = 0; c < t.Channels(485); ++c)                                               // 4
        for (uint32_t p : {0u, 1u}) t.SetPlain(485, c, p, t.Raw(54, c, p), 0xA);
    if (t.Has(384)) SelectStripBank(t.el, uint32_t(t.Raw(384, 0, 51)), 0xA);  // 5
    for (uint32_t c = 0; c < t.Channels(415); ++c) {                          // 6
        for (uint32_t p : {0u, 1u, 5u, 6u, 9u, 12u}) SetAll(t, 415, c, p, t.Min(415, c, p));
        for (uint32_t p : {2u, 3u}) SetAll(t, 415, c, p, 0);
    }
    const char* name = m.ConsoleModel().GetModelName();  // 7
    if (!name || !*name || m.ConsoleModel().GetModelIndex() < 0) {
        memErrorHook(kUtilitySource);
    } else {
        uint8_t four[4];
        std::memcpy(four, name, 4);
        SetAll(t, 496, 0, 0, int32_t(LoadBE32(four)));
    }
    {  // 8
        uint8_t title[17] = {};
        const int32_t series = m.ConsoleModel().GetModelSeries();
        if (series == 10 || series == 11) std::snprintf(reinterpret_cast<char*>(title), 17, "Orbalt %s", series == 10 ? "TQ" : "WB");
        for (uint32_t w = 0; w < 4; ++w) SetAll(t, 884, 0, 1 + w, int32_t(LoadBE32(title + 4 * w)));
    }
    for (uint32_t id : {770u, 762u, 774u, 772u, 764u, 776u, 769u, 761u, 773u, 771u, 763u, 775u})  // 9-20
        if (memResetElement(id, t.el, 0) != 0 && t.E(id)) memErrorHook(kUtilitySource);
    if (t.Has(136))  // 21
        for (uint32_t u = 0; u < t.Channels(136) && u < 8; ++u) memResetEffectUnit(t.el, u, 0);
    DefaultsSetOther(t, 73, kAll);   // 22
    DefaultsSetOther(t, 157, kAll);  // 23
    for (uint32_t c = 0; c <= 8; ++c) SetAll(t, 398, c, 0, int32_t(8 * c));  // 24
    SetAll(t, 398, 16, 0, 72);
    for (uint32_t c = 11; c <= 15; ++c) SetAll(t, 398, c, 0, int32_t(88 + 8 * (c - 11)));
    for (uint32_t id : {184u, 185u, 186u, 187u}) SetAll(t, id, 0, 0, 1);  // 25
    for (uint32_t id : {148u, 160u, 159u, 163u, 161u}) Defaults(t, id);  // 26-30
    FactoryPortNames(t);                                                  // 31
    {                                                                     // 32
        const int32_t v[8] = {1, m.ConsoleModel().IsWBSeries() ? 2 : 1, 5, 2, 2, 0, 0, 0};
        for (uint32_t c = 0; c < 8; ++c) SetAll(t, 181, c, 0, v[c]);
        for (uint32_t id : {510u, 512u})
            for (uint32_t c = 0; c < t.Channels(id); ++c) SetAll(t, id, c, 0, t.Raw(181, c, 0));
    }
    {  // 33
        static const uint8_t kOptions[54] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1,
                                             0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1};
        for (uint32_t c = 0; c < 54; ++c) SetAll(t, 180, c, 0, kOptions[c]);
        for (uint32_t id : {509u, 511u})
            for (uint32_t c = 0; c < t.Channels(id); ++c) SetAll(t, id, c, 0, t.Raw(180, c, 0));
    }
    for (uint32_t c = 0; c < 6; ++c) SetAll(t, 220, c, 0, int32_t(c + 1));  // 34
    if (t.Has(351)) {                                                      // 35
        for (uint32_t p : {0u, 1u, 2u, 5u}) t.SetPlain(351, 0, p, t.Max(351, 0, p), k11);
        for (uint32_t p : {6u, 7u}) t.SetPlain(351, 0, p, t.Default(351, 0, p), k11);
        t.SetPlain(351, 1, 0, t.Min(351, 1, 0) + 2, k11);
        for (uint32_t p : {1u, 2u, 5u, 7u}) t.SetPlain(351, 1, p, t.Min(351, 1, p), k11);
        t.SetPlain(351, 1, 6, t.Default(351, 1, 6), k11);
    }
    for (uint32_t i = 0; i < 64; ++i) SetAll(t, 218, 0, i, int32_t(i < 32 ? 0x2100 + i : 0x2200 + (i - 32)));  // 36
    FactoryKeyTables(t);                                                                                      // 37
    {                                                                                                         // 38
        static const int32_t kStarts[6] = {25, 33, 41, 65, 73, 81};
        for (uint32_t c = 0; c < 6; ++c)
            for (uint32_t p = 0; p < 8; ++p) SetAll(t, 196, c, p, kStarts[c] + int32_t(p));
    }
    for (uint32_t id : {816u, 815u})  // 40, 41
        for (uint32_t c = 0; c < t.Channels(id); ++c) {
            if (CElement* e = t.E(id)) e->WriteRawValue(c, 0, e->GetDefaultValue(c, 0), 0);
        }
    t.Put(217, 0, 0, 33, kAll);  // 42
    t.Put(217, 1, 0, 34, kAll);
    FactoryDevices(t);        // 43
    FactoryOutputPortMap(t);  // 44
    {                         // 46
        static const int32_t kP[3][8] = {{0, 1, 2, 3, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 0}};
        for (uint32_t p = 0; p < 3; ++p)
            for (uint32_t c = 0; c < 8; ++c) SetAll(t, 307, c, p, kP[p][c]);
    }
    SetAll(t, 570, 0, 0, 80);  // 47
    SetAll(t, 570, 0, 1, 1791);
    SetAll(t, 570, 0, 2, 0);
    SetAll(t, 570, 1, 0, 104);
    SetAll(t, 570, 1, 1, 1567);
    SetAll(t, 570, 1, 2, 0);
    for (uint32_t id : {513u, 211u, 514u, 562u, 213u, 563u}) Defaults(t, id);  // 48-53
}

void CopyInto(const Tq& t, uint32_t from, uint32_t to) { t.Copy(from, to, k11); }

void Initial(const Tq& t)
{
    CMixerMemory& m = *t.mem;
    t.SetPlain(173, 0, 0, 1, k11);  // 0
    for (uint32_t p = 0; p < t.Params(174); ++p)  // 1
        for (uint32_t c = 0; c < t.Channels(174); ++c) t.SetPlain(174, c, p, t.Raw(220, c, p), k11);
    for (uint32_t c = 0; c < t.Channels(175); ++c) t.SetPlain(175, c, 0, t.Raw(221, c, 0), k11);
    static const uint32_t kOn[4][2] = {{486, 53}, {488, 99}, {487, 82}, {489, 113}};  // 2-5
    for (auto& row : kOn)
        for (uint32_t c = 0; c < t.Channels(row[0]); ++c) t.Put(row[0], c, 0, memIsChannelOn(t.el, row[1], c), k11);
    for (uint32_t c = 0; c < t.Channels(969); ++c) t.Put(969, c, 0, t.StaticDefault(969, 0), 0);  // 6
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(t.el, kAll);                          // 8
    if (t.Has(384) && t.Raw(384, 0, 44) == 0) t.Put(384, 0, 0, 0, k11);                         // 9
    for (uint32_t c = 0; c < t.Channels(415); ++c) t.SetPlain(415, c, 0, t.Raw(415, c, 1), k11);  // 10
    for (uint32_t id : {769u, 773u, 761u, 771u, 775u, 763u}) {                                  // 18-23
        if (!t.E(id) || t.Channels(id) < 12) continue;
        memResetChannels(id, t.el, 0, 3, 0);
        memResetChannels(id, t.el, 8, 11, 0);
    }
    CopyInto(t, 128, 484);  // 24
    for (uint32_t c : {65u, 66u, 67u}) t.SetPlain(355, c, 0, 0, 3);  // 25
    {                                                                // 26
        for (uint32_t c = 0; c < t.Channels(494); ++c) t.SetPlain(494, c, 0, 0, k11);
        bool lcr = false, mixLcr = false;
        for (uint32_t c = 0; c < t.Channels(48); ++c) lcr = lcr || t.Raw(48, c, 0) != 0;
        for (uint32_t c = 0; c < t.Channels(79); ++c) mixLcr = mixLcr || t.Raw(79, c, 0) != 0;
        if (lcr) t.SetPlain(494, 0, 0, 1, k11);
        if (mixLcr) t.SetPlain(494, 1, 0, 1, k11);
    }
    CopyInto(t, 55, 480);  // 27
    for (uint32_t c = 0; c < t.Channels(759); ++c) {  // 28
        CElement* e = t.E(759);
        e->WriteRawValue(c, 0, m.ConsoleModel().IsWBSeries() ? 1 : 0, 0);
        if (!m.ConsoleModel().IsWBSeries()) {
            e->WriteRawValue(c, 1, 0, 0);
            e->WriteRawValue(c, 2, 0, 0);
        }
    }
    CopyInto(t, 54, 485);                    // 29
    memRebuildInsertFlags(t.el, 2);          // 30
    t.Put(406, 0, 2, 1282, 0);               // 31
    for (uint32_t c = 30; c < t.Channels(403); ++c)  // 32
        for (uint32_t p = 0; p < t.Params(403); ++p) t.SetPlain(403, c, p, FourCC("    "), k11);
    {  // 33
        static const uint8_t kRows[][2] = {{0, 6},  {3, 5},  {5, 2},  {20, 1}, {21, 3}, {4, 2},  {6, 1},  {22, 1}, {37, 2},
                                           {38, 1}, {39, 1}, {40, 1}, {53, 1}, {56, 2}, {57, 3}, {55, 8}, {61, 2}, {67, 1},
                                           {68, 1}, {72, 3}, {69, 1}, {70, 1}, {71, 1}, {62, 2}, {63, 2}, {64, 2}};
        for (auto& r : kRows) t.SetPlain(404, r[0], 0, r[1], k11);
    }
    CopyInto(t, 101, 482);  // 34
    CopyInto(t, 84, 481);   // 35
    t.Mark(495, 0, 0, k11);  // 36
    if (t.Has(490)) {        // 37
        for (uint32_t c = 0; c < t.Channels(490); ++c) t.SetPlain(490, c, 0, 0, k11);
        for (uint32_t id : {148u, 149u})
            for (uint32_t c = 0; c < t.Channels(id); ++c) {
                const int32_t v = t.Raw(id, c, 0);
                if (v >= 0 && uint32_t(v) < t.Channels(490)) t.SetPlain(490, uint32_t(v), 0, t.Raw(490, uint32_t(v), 0) + 1, k11);
            }
    }
    if (t.Has(491)) {  // 38
        for (uint32_t c = 0; c < t.Channels(491); ++c) t.SetPlain(491, c, 0, 0, k11);
        for (uint32_t id : {159u, 161u, 162u, 165u})
            for (uint32_t p = 0; p < t.Params(id); ++p)
                for (uint32_t c = 0; c < t.Channels(id); ++c) {
                    const int32_t v = t.Raw(id, c, p);
                    if (v >= 0 && uint32_t(v) < t.Channels(491)) t.Put(491, uint32_t(v), 0, t.Raw(491, uint32_t(v), 0) + 1, k11);
                }
    }
    for (uint32_t id : {519u, 520u, 521u, 522u, 523u}) {  // 39
        const uint32_t source = FindPairedElement(m, id, 2);
        if (source == 0 || !t.E(source)) continue;
        for (uint32_t p = 0; p < t.Params(id); ++p)
            for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, p, t.Raw(source, c, p), kAll);
    }
    if (t.Has(818) && t.Raw(818, 0, 9) != 0) {  // 40
        for (uint32_t p = 3; p <= 8; ++p) t.Put(818, 0, p, 1, kAll);
        t.Put(818, 0, 9, 0, kAll);
    }
    for (uint32_t p = 0; p < t.Params(716); ++p) t.SetPlain(716, 0, p, t.Raw(215, 0, p), kAll);  // 41
    CopyInto(t, 115, 483);                                                                        // 42
    if (t.Has(303) && t.Raw(303, 0, 4) != 0) t.SetPlain(303, 0, 2, 0, k11);                       // 43
    t.Put(466, 0, 0, 0x47756573, kAll);                                                           // 44
    t.Put(466, 0, 1, 0x74000000, kAll);
    if (t.Has(910) && memUpdateMonitorSource(t.el, 0) < 0) memErrorHook(kUtilitySource);  // 45
    if (t.Tag() == 0) {                                                                    // 46
        DefaultsSetOther(t, 788, 256);
        memInitPortFlagsWB(t.el, 256);
    }
    DefaultsSetOther(t, 789, 256);  // 47
}

}  // namespace

void RunFactoryProcs(CMixerMemory& memory)
{
    Tq t(memory.GetElements());
    if (!t.mem) return;
    Factory(t);
    for (uint32_t c = 0; c < t.Channels(415); ++c) t.SetPlain(415, c, 2, 0, kAll);
}

void RunInitialProcs(CMixerMemory& memory)
{
    Tq t(memory.GetElements());
    if (!t.mem) return;
    const uint32_t n = t.Channels(415);
    std::vector<uint8_t> edited(n);
    for (uint32_t c = 0; c < n; ++c) edited[c] = t.Raw(415, c, 2) != 0;
    Initial(t);
    for (uint32_t c = 0; c < n; ++c) t.SetPlain(415, c, 2, edited[c], kAll);
}

}  // namespace vega::tq
