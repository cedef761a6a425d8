// The three conversions of the "ConsoleSetup" memory that the older-data
// converter runs on data of older product versions: preference fixes, the
// course-link reset, and the rewrite of user-key and GPI port settings. Each
// exports the memory, changes values in the export and imports it back; a
// memory of another name is left alone (0).
#pragma once

#include <cstdint>

namespace MMS {
class IField;
}

namespace DeviceControl {

uint32_t convertConsoleSetupPreferences(MMS::IField* field, const char* name);
uint32_t convertConsoleSetupCourseLink(MMS::IField* field, const char* name);
uint32_t convertConsoleSetupUserDefineAndGpi(MMS::IField* field, const char* name);

// Makes them known to the older-data converter.
void registerConsoleSetupConversions();

} // namespace DeviceControl
