// The small mixing layout the import fuzz targets load: a scene number and
// title, and four input channels, each with an element of every kind and a
// bank of two.
#pragma once

namespace mmsfuzz {

inline constexpr char kMixingLayout[] = R"(<function name="Mixing" stringsize="64"><collections>
  <parameter name="Scene" type="uint16_t"><maximum>999</maximum><default>1</default></parameter>
  <parameter name="Title" type="string"><maximum>16</maximum><default>Untitled</default></parameter>
  <collection name="InputChannel" arraysize="4">
    <parameter name="Level" type="int16_t"><minimum>-9600</minimum><maximum>1000</maximum><default>0</default></parameter>
    <parameter name="On" type="bit"><default>1</default></parameter>
    <parameter name="Solo" type="bit" arraysize="3"><default>0</default></parameter>
    <parameter name="Name" type="string"><maximum>8</maximum><default>ch</default></parameter>
    <parameter name="Pan" type="float"><minimum>-1</minimum><maximum>1</maximum><default>0</default></parameter>
    <collection name="Bank" arraysize="2">
      <parameter name="Freq" type="uint32_t"><default>1000</default></parameter>
      <parameter name="Q" type="int8_t"><default>0</default></parameter>
    </collection>
  </collection>
</collections></function>)";

} // namespace mmsfuzz
