// Channel library entries across mono and stereo channels: a channel of a
// stereo pair is stored with its partner, and an entry is reshaped for the
// channel it is recalled onto (a pair onto a mono channel pans as "PAN" with
// no gangs; a mono channel onto a pair balances on both channels).
#pragma once
#include <cstdint>
#include <string>

#include "contents/ParameterSetTables.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldCollection;
class FieldData;

enum ChannelRelation : uint32_t { kMonoChannel = 0, kFirstOfPair = 1, kSecondOfPair = 2 };

// The relation of channel c of a channel kind ("InputChannel", "Mix", ...):
// "Stereo" channels are pairs by index, others read "<kind>/Signal/Relation"
// (0 mono, 128 first, 1 second). 0x80000000 for a path that does not resolve
// or another value; relation is then left as it was.
uint32_t readChannelRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel, uint32_t* relation);
uint32_t partnerChannel(uint32_t channel, uint32_t relation);

// The map for another channel: "#Ch" and the channel keys that follow it.
PlaceholderMap mapForChannel(const PlaceholderMap& map, uint32_t channel);
// The channel the map names ("#Ch"); false when it names none.
bool channelOfMap(const PlaceholderMap& map, uint32_t* channel);

// "<kind>/ToStereo/PanType" set to name and "<kind>/Out/Balance" to 0.
uint32_t setPanType(MMS::IField* mixing, const std::string& kind, uint32_t channel, const char* name);
// "<kind>/Signal/Relation" set to mono for channel, or to a pair for the
// two channels (the lower one heads it), where the kind keeps relations.
uint32_t setMonoRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel);
uint32_t setPairRelation(MMS::IField* mixing, const std::string& kind, uint32_t channel, uint32_t partner);
// "<kind>/GainGang" and "<kind>/DelayGang" set to 0 where the kind has them.
uint32_t clearGangs(MMS::IField* mixing, const std::string& kind, uint32_t channel);

// The sends of a channel entry (the entry's mixing data, at the channel it
// is recalled onto) made to fit the console's buses, mixes then matrices:
// a send to a fixed mix bus is recalled at level 0; a mono bus takes no
// pan; the first bus of a pair hands its send settings to the second; and
// a bus whose pan is linked takes the channel's stereo pan. Only values the
// entry holds are changed; the console's buses are read from live.
uint32_t adjustSends(FieldData* entry, MMS::IField* live, const std::string& kind, uint32_t channel);
uint32_t adjustBusSends(FieldData* entry, MMS::IField* live, const std::string& kind, const std::string& bus,
                        uint32_t channel);

} // namespace MMSFUNC
