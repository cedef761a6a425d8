// The section lists of the rules are designed data: the console names its
// sections coarsely (see the comments at the lists); the per-send rows are
// laid out from the send parameter numbering (bus n: on 3n+3, position 3n+4,
// level 3n+5).
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqRecallRules.h"
#include "TqSoloCue.h"

namespace vega::tq {
using namespace detail;
namespace {

List Sends(int16_t element, uint32_t buses, int16_t from, int16_t to)
{
    List l;
    for (uint32_t n = 0; n < buses; ++n) l.push_back({element, int16_t(3 * n + 3 + from), int16_t(3 * n + 3 + to)});
    return l;
}
List Join(std::initializer_list<List> parts)
{
    List l;
    for (const List& p : parts) l.insert(l.end(), p.begin(), p.end());
    return l;
}
List W(std::initializer_list<int16_t> elements)
{
    List l;
    for (int16_t e : elements) l.push_back({e, -1, -1});
    return l;
}

std::vector<List> InputSections()
{
    std::vector<List> s(25);
    s[0] = Join({W({47, 48, 50, 51, 68, 69, 70, 71, 72}), {{54, 0, 0}}, Sends(73, 24, 0, 0), Sends(75, 8, 0, 0)});
    s[1] = W({58, 67, 862});
    s[2] = W({61});
    s[3] = W({64});
    s[4] = W({55});
    s[5] = W({53});
    s[6] = Join({Sends(73, 24, 0, 2), W({74})});
    s[7] = {{73, 0, 2}};
    s[8] = Join({Sends(75, 8, 0, 2), W({76})});
    s[9] = {{75, 0, 2}};
    s[12] = W({57});
    s[13] = W({148});
    s[14] = W({50});
    s[15] = W({149, 755});
    s[16] = W({51});
    s[18] = W({66});
    s[19] = W({56});
    s[20] = Join({W({71}), {{54, 1, 1}}});
    s[21] = W({72});
    s[22] = W({157, 158});
    s[23] = W({70});
    s[24] = W({69});
    return s;
}
std::vector<List> MixSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = Join({W({78, 79, 81, 83}), Sends(91, 8, 0, 0)});
    s[1] = W({85, 90, 863});
    s[2] = W({88});
    s[4] = W({84});
    s[5] = W({82});
    s[8] = Join({Sends(91, 8, 1, 2), W({92})});
    s[9] = {{91, 0, 2}};
    s[14] = W({81});
    if (safeRow) s[15] = W({150, 756});
    s[20] = W({93, 83});
    s[21] = W({94});
    s[22] = W({167, 170});
    return s;
}
std::vector<List> MatrixSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = W({98, 100, 108, 109});
    s[1] = W({102, 107, 864});
    s[2] = W({105});
    s[4] = W({101});
    s[5] = W({99});
    s[14] = W({98});
    if (safeRow) s[15] = W({151, 757});
    s[20] = W({100});
    s[22] = W({168, 171});
    return s;
}
std::vector<List> StereoSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = Join({W({112, 114}), Sends(122, 8, 0, 0)});
    s[1] = W({116, 121, 865});
    s[2] = W({119});
    s[4] = W({115});
    s[5] = W({113});
    s[8] = Join({Sends(122, 8, 1, 2), W({123})});
    s[9] = {{122, 0, 2}};
    if (safeRow) s[12] = W({116});
    s[14] = W({112});
    if (safeRow) s[15] = W({152, 758});
    s[20] = W({114});
    s[22] = W({169, 172});
    return s;
}
std::vector<List> MixSendLists()
{
    std::vector<List> s;
    for (int16_t n = 0; n < 24; ++n) s.push_back({{73, int16_t(3 * n + 3), int16_t(3 * n + 5)}, {74, int16_t(n / 2), int16_t(n / 2)}});
    return s;
}
std::vector<List> MatrixSendLists()
{
    std::vector<List> s;
    for (int16_t n = 0; n < 8; ++n) {
        List l;
        for (int16_t e : {75, 91, 122}) l.push_back({e, int16_t(3 * n + 3), int16_t(3 * n + 5)});
        for (int16_t e : {76, 92, 123}) l.push_back({e, int16_t(n / 2), int16_t(n / 2)});
        s.push_back(l);
    }
    return s;
}

}  // namespace

namespace detail {

const std::vector<Rule>& Rules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> r(42);
        auto one = [](List l) { return std::vector<List>{std::move(l)}; };
        r[0] = {InputSections(), 314, 0, 393, 0, Kind::Strip};
        r[1] = {InputSections(), 0, 6, 0, 0, Kind::Strip};
        r[2] = {one(W({70})), 820, 803, 393, 0, Kind::ChannelFlag};
        r[3] = {MixSendLists(), 315, 7, 0, 0, Kind::Send};
        r[4] = {MixSections(true), 315, 0, 394, 0, Kind::Strip};
        r[5] = {MixSections(false), 0, 7, 0, 0, Kind::Strip};
        r[6] = {one(W({96})), 821, 804, 394, 0, Kind::ChannelFlag};
        r[7] = {one(W({802})), 315, 7, 394, 0, Kind::Surround};
        r[8] = {MatrixSections(true), 316, 0, 395, 0, Kind::Strip};
        r[9] = {MatrixSections(false), 0, 8, 0, 0, Kind::Strip};
        r[10] = {one(W({109})), 822, 805, 395, 0, Kind::ChannelFlag};
        r[11] = {MatrixSendLists(), 316, 8, 0, 0, Kind::Send};
        r[12] = {StereoSections(true), 317, 0, 396, 0, Kind::Strip};
        r[13] = {StereoSections(false), 0, 9, 0, 0, Kind::Strip};
        r[14] = {one(W({125})), 823, 806, 396, 0, Kind::ChannelFlag};
        r[15] = {one(W({132, 134, 137, 752, 753, 809, 866})), 318, 10, 0, 0, Kind::Rack};
        r[16] = {one(W({133, 136, 135, 809, 866})), 319, 11, 0, 0, Kind::Rack};
        r[17] = {one(W({130, 131})), 824, 807, 397, 0, Kind::Dca};
        r[18] = {one(W({126, 128, 751})), 321, 13, 397, 0, Kind::Dca};
        r[19] = {one(W({126, 128, 130, 131, 751})), 322, 14, 397, 0, Kind::Dca};
        r[20] = {one(W({37})), 323, 15, 0, 0, Kind::Whole};
        r[21] = {one(W({157, 158})), 325, 16, 0, 0, Kind::Whole};
        r[22] = {one(W({167, 168, 169, 170, 171, 172})), 326, 17, 0, 0, Kind::Whole};
        r[23] = {one(W({159, 160, 161, 162, 163, 164, 165, 166})), 314, 6, 0, 0, Kind::OutputPort};
        r[24] = {one(W({148, 149, 150, 151, 152, 755, 756, 757, 758, 153, 154, 155, 156})), 314, 6, 0, 0, Kind::PatchRows};
        r[25] = {one(Join({W({46, 52, 175, 759, 730}), {{178, 4, 51}}})), 324, 5, 0, 0, Kind::HeadAmp};
        r[26] = {one(W({179, 733})), 330, 21, 0, 0, Kind::Monitor};
        r[27] = {one(W({731, 732})), 330, 21, 0, 0, Kind::Oscillator};
        r[28] = {one(W({754})), 765, 728, 0, 0, Kind::Whole};
        r[29] = {one(W({143, 22, 810, 811})), 329, 20, 0, 0, Kind::Whole};
        {
            List keys;
            for (int16_t e = 734; e <= 750; ++e) keys.push_back({e, -1, -1});
            r[30] = {one(keys), 766, 729, 0, 0, Kind::Whole};
        }
        r[31] = {one(W({159, 161, 160, 165})), 768, 760, 0, 0, Kind::ExternalPort};
        r[32] = {one(W({159, 161, 160, 165})), 768, 760, 0, 0, Kind::ExternalHeadAmp};
        r[33] = {one({{808, 0, 0}}), 314, 6, 0, 0, Kind::MonoSelect};
        r[34] = {one(W({153, 154, 155, 156, 844, 845, 846, 847})), 850, 848, 0, 0, Kind::Whole};
        r[35] = {one(W({161, 159, 160})), 851, 849, 0, 0, Kind::NetworkPort};
        r[36] = {one(W({69})), 875, 869, 393, 0, Kind::ChannelFlag};
        r[37] = {one(W({95})), 876, 870, 394, 0, Kind::ChannelFlag};
        r[38] = {one(W({108})), 877, 871, 395, 0, Kind::ChannelFlag};
        r[39] = {one(W({124})), 878, 872, 396, 0, Kind::ChannelFlag};
        r[40] = {one(W({843})), 314, 6, 393, 0, Kind::PatchLock};
        r[41] = {{}, 874, 868, 0, 0, Kind::None};
        return r;
    }();
    return rules;
}

}  // namespace detail
}  // namespace vega::tq
