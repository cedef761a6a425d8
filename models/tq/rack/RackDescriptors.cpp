#include "RackDescriptors.h"

namespace tq::rack {

// One slot's plug-in: its name and two sides of library name, bypass and 64
// values (565 bytes). The rack and the one-slot staging tree both hold it.
#define TQ_RACK_PLUGIN_SUBTREE \
    "   <collection name=\"Plugin\" datasize=\"565\" arraysize=\"1\">\n" \
    "    <parameter name=\"PluginName\" type=\"string\" arraysize=\"1\"><minimum>0</minimum><maximum>17</maximum><default></default></parameter>\n" \
    "    <collection name=\"LR\" datasize=\"274\" arraysize=\"2\">\n" \
    "     <parameter name=\"LibraryName\" type=\"string\" arraysize=\"1\"><minimum>0</minimum><maximum>17</maximum><default></default></parameter>\n" \
    "     <parameter name=\"Bypass\" type=\"uint8_t\" arraysize=\"1\"><minimum>0</minimum><maximum>1</maximum><default>0</default></parameter>\n" \
    "     <collection name=\"Parameter\" datasize=\"4\" arraysize=\"64\">\n" \
    "      <parameter name=\"Value\" type=\"int32_t\" arraysize=\"1\"><minimum>-2147483648</minimum><maximum>2147483647</maximum><default>0</default></parameter>\n" \
    "     </collection>\n" \
    "    </collection>\n" \
    "   </collection>\n"

// Eight slots of 8 + 17 + 2 x (17 + 1 + 64 x 4) = 573 bytes.
const char kCoralRackDescriptor[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<function name="CoralRack" collections="6" parameters="6" datasize="4584" stringsize="2">
 <collections>
  <collection name="Slot" datasize="573" arraysize="8">
   <collection name="DebugInfo" datasize="8" arraysize="1">
    <parameter name="Command1" type="uint32_t" arraysize="1"><minimum>0</minimum><maximum>4294967295</maximum><default>0</default></parameter>
    <parameter name="Command2" type="uint32_t" arraysize="1"><minimum>0</minimum><maximum>4294967295</maximum><default>0</default></parameter>
   </collection>
)" TQ_RACK_PLUGIN_SUBTREE R"(  </collection>
 </collections>
</function>
)";

const char kPluginSlotDescriptor[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<function name="KestrelPlugin20120214" collections="5" parameters="4" datasize="565" stringsize="2">
 <collections>
  <collection name="Slot" datasize="565" arraysize="1">
)" TQ_RACK_PLUGIN_SUBTREE R"(  </collection>
 </collections>
</function>
)";

const char kMeterDescriptor[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<function name="CoralRack20110427" collections="4" parameters="1" datasize="1024" stringsize="0">
 <collections>
  <collection name="Slot" datasize="128" arraysize="8">
   <collection name="Plugin" datasize="128" arraysize="1">
    <collection name="Meter" datasize="4" arraysize="32">
     <parameter name="Meter" type="uint32_t" arraysize="1"><minimum>0</minimum><maximum>4294967295</maximum><default>0</default></parameter>
    </collection>
   </collection>
  </collection>
 </collections>
</function>
)";

#undef TQ_RACK_PLUGIN_SUBTREE

} // namespace tq::rack
