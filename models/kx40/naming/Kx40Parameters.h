// KX40 parameter names: the table that gives every name the engine uses for
// the KX40 model its numeric id and its index and sub-index ranges, and the
// rules that turn a name and an index into the address of the console's
// parameter memory.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <QString>

#include "Kx40NamingData.h"

class IMixer;
class IParameter;

namespace kx40 {

using data::ParameterRow;

// The model id the KX40 model reports and its exceptions carry.
inline constexpr const char* kMixerId = "KX40";

std::span<const ParameterRow> ParameterRows();

// The row of a name: exact, case-sensitive, the whole name; null for none.
const ParameterRow* FindParameterRow(std::string_view name);

// The id of a name, -1 for a name with no row.
int ParameterIdStringToMixerId(std::string_view name);

// A new parameter object of the model for a name (the caller owns it).
// A name with no row throws ParameterNotFoundException* ("Parameter Id not
// found", the name, "KX40").
IParameter* CreateParameter(IMixer* model, const std::string& name);

// The ranges of a name's row. A name with no row throws the same
// ParameterNotFoundException* as CreateParameter and leaves the outputs as
// they were.
void LookupParameterRanges(const std::string& name, int& firstIndex, int& lastIndex, int& firstSubIndex,
                           int& lastSubIndex);

// The three address rules. They rewrite text only: element 2 of the name
// (the first collection after the root) gets the index; the second rule puts
// ":0" there and the index on element 3; the plug-in rule puts the rack on
// element 2 and replaces element 3 by "PlugIn:<slot>". A name with too few
// elements comes back as it is.
QString GetAddressName(const QString& name, int index);
QString GetAddressName2(const QString& name, int index);
QString GetAddressNamePlugin(const QString& name, int rack, int slot);

// The first rule on UTF-8 text, without the round trip through QString that
// a reader building many addresses would pay; the same text as
// GetAddressName gives.
std::string GetAddressText(const std::string& name, int index);

}  // namespace kx40
