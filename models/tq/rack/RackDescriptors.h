// The three parameter-tree descriptors of the Coral rack memory, embedded in
// the library: the rack ("CoralRack", the live Mixing field and its copy),
// one plug-in slot ("KestrelPlugin20120214", the staging tree) and the
// meters ("CoralRack20110427").
#pragma once

namespace tq::rack {

extern const char kCoralRackDescriptor[];
extern const char kPluginSlotDescriptor[];
extern const char kMeterDescriptor[];

} // namespace tq::rack
