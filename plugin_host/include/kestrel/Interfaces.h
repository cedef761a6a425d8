// The interfaces spoken between the plug-in host and the effect plug-in
// libraries. Both sides are built from this one header, so each interface is
// an abstract struct whose declaration order is its operation order: the
// first operation is an ordinary virtual destroy(flags), never a C++ virtual
// destructor (a virtual destructor takes two table entries and would shift
// every later position). Objects are destroyed only through Release.
//
// A "word" is a value the host passes through unchanged (an integer, or a
// pointer to a caller's buffer); it is pointer-sized so that pointers keep
// their full width on 64-bit builds.
#pragma once

#include <cstdint>
#include <cstring>

namespace Foundation {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// Field by field, as the ids are laid out.
inline bool isEqualGuid(const Guid& a, const Guid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

struct IUnknown {
    virtual void destroy(uint32_t flags) = 0;
    // The object's pointer for that interface with one reference added, or null.
    virtual void* QueryInterface(const Guid* iid) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
};

inline constexpr Guid IUnknown_iid{0xCECA0CA0, 0xC351, 0x40A7, {0x88, 0xB0, 0x45, 0xB9, 0x9D, 0x6F, 0xB2, 0x86}};

} // namespace Foundation

namespace Kestrel {

using Foundation::Guid;
using Word = std::uintptr_t;

// Result codes: 0 or positive succeeds. A level that passes a callee's
// failure on shifts it left by four bits and adds its own step number.
inline constexpr int32_t kNotProvided = int32_t(0x80000000u);
inline constexpr int32_t code(uint32_t c) { return int32_t(c); }
inline constexpr int32_t compose(int32_t rc, uint32_t step) { return int32_t((uint32_t(rc) << 4) | step); }

inline constexpr Guid IKestrelPlugin_203_iid{0xA309F5FB, 0xA211, 0x4B34, {0x94, 0x74, 0xC8, 0x38, 0x68, 0x21, 0x95, 0x21}};
inline constexpr Guid IConstParameterInfoProvider_203_iid{0x1C898788, 0x31D2, 0x474B, {0x8D, 0x50, 0xE0, 0x66, 0xAA, 0x37, 0x92, 0x26}};
inline constexpr Guid IConstParameterInfoProvider_214_iid{0xCCD9E666, 0x5A01, 0x4063, {0x91, 0x92, 0x72, 0x5A, 0x63, 0x54, 0x37, 0x4E}};
inline constexpr Guid IParameterInfoProvider_203_iid{0x3CCBCD51, 0xAD9B, 0x4C8B, {0x83, 0xE6, 0xAC, 0xEE, 0x47, 0x50, 0x0C, 0xF7}};
inline constexpr Guid IParameterInfoProvider_214_iid{0x1B447AE9, 0x64C1, 0x489A, {0xAA, 0xA5, 0x48, 0x32, 0xAB, 0xC0, 0xD0, 0x42}};
inline constexpr Guid IParameterInfoProvider_216_iid{0x0E6C783B, 0xD0D3, 0x4AC1, {0xB9, 0x38, 0x16, 0x40, 0x55, 0x3D, 0x57, 0x4D}};
inline constexpr Guid IParameterInfoProviderInternal_203_iid{0x3BE57C82, 0x6F73, 0x4D74, {0x8A, 0xC1, 0x59, 0x5A, 0xC5, 0xC3, 0xC0, 0xB6}};
inline constexpr Guid IParameterInfoProviderInternal_217_iid{0xE2B445A3, 0xCB88, 0x4B30, {0x99, 0x28, 0x77, 0x18, 0x58, 0x00, 0x05, 0x8A}};
inline constexpr Guid IPluginDescriptor_203_iid{0x475B2AF9, 0xC112, 0x440F, {0x82, 0x38, 0x18, 0x38, 0xBF, 0x9D, 0x61, 0xAF}};
inline constexpr Guid IChannelProperty_203_iid{0xA5869770, 0xCC27, 0x4DBA, {0x9D, 0x73, 0x76, 0x1A, 0x24, 0x79, 0x74, 0x2F}};
inline constexpr Guid IPresetData_203_iid{0xD379BB36, 0xD3F7, 0x4E92, {0xB2, 0x28, 0x5A, 0xAC, 0xD3, 0x44, 0x40, 0xFF}};
inline constexpr Guid IPresetData_214_iid{0x40254DFC, 0x5F95, 0x4DDA, {0x8C, 0xE9, 0xFC, 0xBA, 0x3E, 0x06, 0x6D, 0x3A}};
inline constexpr Guid IEncoderAssign_203_iid{0xC764B044, 0x9A0F, 0x4AE9, {0xBE, 0x90, 0x97, 0x6F, 0xA0, 0xB8, 0x8C, 0x66}};
inline constexpr Guid IKestrelSystem_203_iid{0xF330A10B, 0x9EFE, 0x4904, {0xA6, 0x1C, 0x98, 0x0E, 0x74, 0x26, 0xB6, 0x28}};
inline constexpr Guid IKestrelSystem_213_iid{0x6568525F, 0x65BE, 0x44AE, {0xB9, 0x01, 0x13, 0x14, 0x99, 0xF2, 0x9A, 0xAD}};
inline constexpr Guid IKestrelSystemGui_203_iid{0x3F80E82E, 0x9498, 0x4DCD, {0x83, 0x7F, 0x8C, 0xBA, 0x1B, 0xB6, 0x58, 0xFF}};
inline constexpr Guid IKestrelSystemGui_212_iid{0x685BD851, 0x9D00, 0x43DB, {0x9A, 0xEB, 0x8E, 0xBD, 0x24, 0x4A, 0x33, 0x0C}};
inline constexpr Guid IKestrelPluginGui_203_iid{0x81C189F6, 0xFA0B, 0x4FBC, {0xA1, 0xBC, 0xA2, 0xC3, 0x38, 0xEC, 0x45, 0x30}};
inline constexpr Guid IKestrelPluginGui_212_iid{0xD73F0B44, 0x720F, 0x46BF, {0x9C, 0x93, 0x1E, 0x17, 0x35, 0x0C, 0x19, 0x18}};
inline constexpr Guid IKestrelPluginGui_213_iid{0x4304B698, 0x0C59, 0x4849, {0x82, 0x26, 0x58, 0x66, 0xD9, 0x23, 0xDD, 0x6B}};
inline constexpr Guid IKestrelPluginGui_216_iid{0x7508BB12, 0xD38A, 0x49A8, {0x93, 0x0C, 0x54, 0x83, 0xD2, 0xE3, 0xD8, 0x18}};
inline constexpr Guid IKestrelPluginGui_218_iid{0x91042DA5, 0x1A43, 0x46A6, {0x88, 0x3B, 0x9E, 0x4A, 0x35, 0x53, 0xD7, 0x17}};
inline constexpr Guid IKestrelPluginGui_224_iid{0x657DB3A2, 0x3FB1, 0x4544, {0x8D, 0x38, 0x8E, 0x7C, 0x56, 0xF2, 0x88, 0xBF}};

// The system object handed to a plug-in's entry point (#0-#14).
struct IKestrelSystem_213 : Foundation::IUnknown {
    virtual int32_t systemOp4(Word, Word, Word) = 0;
    virtual int32_t systemOp5(Word, Word, Word) = 0;
    virtual int32_t getInstanceKey() = 0;
    virtual int32_t getExtraValue() = 0;
    virtual int32_t systemOp8(Word, Word) = 0;
    virtual int32_t systemOp9() = 0;
    virtual int32_t systemOp10(Word) = 0;
    virtual int32_t getFigures(int32_t* first, int32_t* second, int32_t* highRate) = 0;
    virtual int32_t getReservedValues(int32_t* a, int32_t* b, int32_t* c) = 0;
    virtual int32_t callSystemFunction(Word, Word, Word) = 0;
    virtual int32_t getSamplingRate(int32_t* rate) = 0;
};
// The older revision is the same table.
using IKestrelSystem_203 = IKestrelSystem_213;

} // namespace Kestrel

namespace KestrelPlugin {
using Kestrel::Word;

// The plug-in object proper (#4-#24); the host calls none of these itself.
struct IKestrelPlugin_203 : Foundation::IUnknown {
    // Named pluginOpN so that one object can implement every interface.
    virtual int32_t pluginOp4(Word) = 0;
    virtual int32_t pluginOp5(Word, Word, Word, Word) = 0;
    virtual int32_t pluginOp6(Word) = 0;
    virtual int32_t pluginOp7(Word) = 0;
    virtual int32_t pluginOp8(Word, Word) = 0;
    virtual int32_t pluginOp9(Word) = 0;
    virtual int32_t pluginOp10(Word, Word) = 0;
    virtual int32_t pluginOp11(Word) = 0;
    virtual int32_t pluginOp12(Word, Word) = 0;
    virtual int32_t pluginOp13(Word) = 0;
    virtual int32_t pluginOp14(Word, Word) = 0;
    virtual int32_t pluginOp15(Word) = 0;
    virtual int32_t pluginOp16(Word, Word, Word) = 0;
    virtual int32_t pluginOp17(Word, Word, Word) = 0;
    virtual int32_t pluginOp18(Word) = 0;
    virtual int32_t pluginOp19(Word, Word) = 0;
    virtual int32_t pluginOp20() = 0;
    virtual int32_t pluginOp21() = 0;
    virtual int32_t pluginOp22(Word, Word, Word, Word, Word, Word, Word, Word) = 0;
    virtual int32_t pluginOp23(Word, Word, Word, float, Word) = 0;
    virtual int32_t pluginOp24() = 0;
};

} // namespace KestrelPlugin

namespace KVP {
using Kestrel::Word;

// Parameter information, revision 203: #4-#60. "param" is the plug-in's
// parameter number; the integer form is what #4 and #5 convert from and to.
struct IParameterInfoProvider_203 : Foundation::IUnknown {
    virtual int32_t toFloat(int32_t param, uint32_t integerForm, float* out) = 0;  // 4
    virtual int32_t toInteger(int32_t param, float value, uint32_t* out) = 0;      // 5
    virtual int32_t op6(int32_t param, Word, Word) = 0;
    virtual int32_t op7(int32_t param, float, Word) = 0;
    virtual int32_t op8(int32_t param, Word, Word, Word) = 0;
    virtual int32_t op9(int32_t param, Word, Word) = 0;
    virtual int32_t getCount(uint32_t* count) = 0;                                 // 10
    virtual int32_t getSubCount(uint32_t* count) = 0;                              // 11
    virtual int32_t op12(int32_t param, Word) = 0;
    virtual int32_t getName(int32_t param, char* buffer, Word size) = 0;           // 13
    virtual int32_t op14(int32_t param, Word, Word) = 0;
    virtual int32_t getValueFloat(int32_t param, float* out) = 0;                  // 15
    virtual int32_t getMinFloat(int32_t param, float* out) = 0;                    // 16
    virtual int32_t getMaxFloat(int32_t param, float* out) = 0;                    // 17
    virtual int32_t op18(int32_t param, float* out) = 0;
    virtual int32_t op19(int32_t param, float* out) = 0;
    virtual int32_t op20(int32_t param, Word, Word) = 0;
    virtual int32_t op21(int32_t param, Word) = 0;
    virtual int32_t op22(int32_t param, Word, Word, Word) = 0;
    virtual int32_t op23(int32_t param, Word, Word) = 0;
    virtual int32_t op24(int32_t param, Word) = 0;
    virtual int32_t op25(int32_t param, Word, Word) = 0;
    virtual int32_t op26(int32_t param, Word, Word) = 0;
    virtual int32_t op27(int32_t param, Word) = 0;
    virtual int32_t op28(int32_t param, Word, Word) = 0;
    virtual int32_t op29(int32_t param, Word, Word) = 0;
    virtual int32_t op30(int32_t param, Word, Word) = 0;
    virtual int32_t op31(int32_t param, Word, Word) = 0;
    virtual int32_t op32(int32_t param, Word) = 0;
    virtual int32_t op33(int32_t param, Word) = 0;
    virtual int32_t op34(int32_t param, Word) = 0;
    virtual int32_t op35(int32_t param, Word) = 0;
    virtual int32_t op36(int32_t param, Word) = 0;
    virtual int32_t op37(int32_t param, Word) = 0;
    virtual int32_t op38(int32_t param, Word) = 0;
    virtual int32_t setValueFloat(int32_t param, float value) = 0;                 // 39
    virtual int32_t op40(int32_t param, float) = 0;
    virtual int32_t op41(int32_t param, float) = 0;
    virtual int32_t op42(int32_t param, float) = 0;
    virtual int32_t op43(int32_t param, float) = 0;
    virtual int32_t op44(int32_t param, Word) = 0;
    virtual int32_t op45(int32_t param, Word) = 0;
    virtual int32_t op46(int32_t param, Word) = 0;
    virtual int32_t op47(int32_t param, Word) = 0;
    virtual int32_t op48(int32_t param, Word) = 0;
    virtual int32_t op49(int32_t param, Word) = 0;
    virtual int32_t op50(int32_t param, Word) = 0;
    virtual int32_t op51(int32_t param, Word) = 0;
    virtual int32_t op52(int32_t param, Word) = 0;
    virtual int32_t op53(int32_t param, Word) = 0;
    virtual int32_t op54(int32_t param, Word) = 0;
    virtual int32_t op55(Word, Word, Word) = 0;
    virtual int32_t op56(Word, Word) = 0;
    virtual int32_t op57(Word, Word, Word) = 0;
    virtual int32_t op58(Word, Word, Word) = 0;
    virtual int32_t op59(Word, Word) = 0;
    virtual int32_t op60(Word, Word, Word) = 0;
};

// Revision 214 adds #61-#75.
struct IParameterInfoProvider_214 : IParameterInfoProvider_203 {
    virtual int32_t op61(int32_t param, Word) = 0;
    virtual int32_t getValue(int32_t param, uint32_t* out) = 0;                    // 62
    virtual int32_t getMin(int32_t param, uint32_t* out) = 0;                      // 63
    virtual int32_t getMax(int32_t param, uint32_t* out) = 0;                      // 64
    virtual int32_t op65(int32_t param, int32_t* out) = 0;
    virtual int32_t op66(int32_t param, int32_t* out) = 0;
    virtual int32_t op67(int32_t param, int32_t* out) = 0;
    virtual int32_t op68(int32_t param, Word, Word) = 0;
    virtual int32_t setValue(int32_t param, uint32_t integerForm) = 0;             // 69
    virtual int32_t op70(int32_t param, uint32_t) = 0;
    virtual int32_t op71(int32_t param, uint32_t) = 0;
    virtual int32_t op72(int32_t param, Word) = 0;
    virtual int32_t op73(int32_t param, uint32_t) = 0;
    virtual int32_t op74(int32_t param, uint32_t) = 0;
    virtual int32_t op75(int32_t param, Word) = 0;
};

// Revision 216 adds #76-#80.
struct IParameterInfoProvider_216 : IParameterInfoProvider_214 {
    virtual int32_t op76(int32_t param, Word) = 0;
    virtual int32_t op77(int32_t param, Word, Word) = 0;
    virtual int32_t op78(int32_t param, Word, Word) = 0;
    virtual int32_t op79(int32_t param, Word, Word, Word) = 0;
    virtual int32_t op80(int32_t param, Word, Word, Word) = 0;
};

// The read-only view: #4, #5, #16, #17, #23-#28, #55-#60, then #61, #63, #64.
struct IConstParameterInfoProvider_214 : Foundation::IUnknown {
    virtual int32_t toFloat(int32_t param, uint32_t integerForm, float* out) = 0;
    virtual int32_t toInteger(int32_t param, float value, uint32_t* out) = 0;
    virtual int32_t getMinFloat(int32_t param, float* out) = 0;
    virtual int32_t getMaxFloat(int32_t param, float* out) = 0;
    virtual int32_t op23(int32_t param, Word, Word) = 0;
    virtual int32_t op24(int32_t param, Word) = 0;
    virtual int32_t op25(int32_t param, Word, Word) = 0;
    virtual int32_t op26(int32_t param, Word, Word) = 0;
    virtual int32_t op27(int32_t param, Word) = 0;
    virtual int32_t op28(int32_t param, Word, Word) = 0;
    virtual int32_t op55(Word, Word, Word) = 0;
    virtual int32_t op56(Word, Word) = 0;
    virtual int32_t op57(Word, Word, Word) = 0;
    virtual int32_t op58(Word, Word, Word) = 0;
    virtual int32_t op59(Word, Word) = 0;
    virtual int32_t op60(Word, Word, Word) = 0;
    virtual int32_t op61(int32_t param, Word) = 0;
    virtual int32_t getMin(int32_t param, uint32_t* out) = 0;
    virtual int32_t getMax(int32_t param, uint32_t* out) = 0;
};

// #4 apply (committed values, new values, kind), #5 changed flag, #6; 217 adds
// #7, the change counter.
struct IParameterInfoProviderInternal_203 : Foundation::IUnknown {
    virtual int32_t apply(const uint32_t* current, const uint32_t* values, Word kind) = 0;
    virtual int32_t getChanged(int32_t param, int32_t* changed) = 0;
    virtual int32_t internalOp6() = 0;
};
struct IParameterInfoProviderInternal_217 : IParameterInfoProviderInternal_203 {
    virtual int32_t getChangeCounter(int32_t param, uint32_t* counter) = 0;
};

struct IPluginDescriptor_203 : Foundation::IUnknown {
    virtual int32_t getPropertyCount(uint32_t* count) = 0;                              // 4
    virtual int32_t getKeyLength(uint32_t index, uint32_t* length) = 0;                 // 5
    virtual int32_t getKey(uint32_t index, char* buffer, uint32_t length) = 0;          // 6
    virtual int32_t getPropertyLength(const char* key, uint32_t* length) = 0;           // 7
    virtual int32_t getProperty(const char* key, char* buffer, uint32_t length) = 0;    // 8
};

struct IChannelProperty_203 : Foundation::IUnknown {
    virtual int32_t getItemCount(uint32_t group, uint32_t* count) = 0;
    virtual int32_t getStringCount(uint32_t group, uint32_t item, uint32_t* count) = 0;
    virtual int32_t getStringLength(uint32_t group, uint32_t item, uint32_t n, uint32_t* length) = 0;
    virtual int32_t getString(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length) = 0;
};

struct IPresetData_203 : Foundation::IUnknown {
    virtual int32_t presetOp4(Word) = 0;
    virtual int32_t presetOp5(Word, Word) = 0;
    virtual int32_t presetOp6(Word, Word, Word) = 0;
    virtual int32_t presetOp7(Word, Word) = 0;
    virtual int32_t getPresetFloat(Word, Word, float* out) = 0;                          // 8
};
struct IPresetData_214 : IPresetData_203 {
    virtual int32_t getPresetInteger(Word, Word, int32_t* out) = 0;                       // 9
};

struct IEncoderAssign_203 : Foundation::IUnknown {
    virtual int32_t getAssignCount(uint32_t* count) = 0;
    virtual int32_t getAssignSize(uint32_t entry, uint32_t* size) = 0;
    virtual int32_t getAssignValue(uint32_t entry, uint32_t n, uint32_t* value) = 0;
};

} // namespace KVP

namespace Kestrel {

// What an editor asks of its host (#4-#14; the older revision is the same
// table).
struct IKestrelSystemGui_212 : Foundation::IUnknown {
    virtual int32_t setParameter(int32_t param, Word value) = 0;                       // 4
    virtual int32_t getParameter(int32_t param, uint32_t* value) = 0;                  // 5
    virtual int32_t setParameters(const uint32_t* values, int32_t first, Word bytes) = 0; // 6
    virtual int32_t systemGuiOp7(float) = 0;
    virtual int32_t systemGuiOp8(Word, Word, Word) = 0;
    virtual int32_t systemGuiOp9(Word, Word, Word) = 0;
    virtual int32_t getMeters(float* values, Word bytes) = 0;                          // 10
    virtual int32_t systemGuiOp11() = 0;
    virtual int32_t systemGuiOp12(int32_t param, Word, Word, Word, Word) = 0;
    virtual int32_t systemGuiOp13(int32_t param) = 0;
    virtual int32_t systemGuiOp14(Word, Word, Word) = 0;
};
using IKestrelSystemGui_203 = IKestrelSystemGui_212;

namespace tq {
// The TQ library's system GUI, under the same ids: #4-#13 as above, a #14
// with two outputs of its own, and the table above's #14 as #15.
struct IKestrelSystemGui_212 : Foundation::IUnknown {
    virtual int32_t setParameter(int32_t param, Word value) = 0;
    virtual int32_t getParameter(int32_t param, uint32_t* value) = 0;
    virtual int32_t setParameters(const uint32_t* values, int32_t first, Word bytes) = 0;
    virtual int32_t systemGuiOp7(float) = 0;
    virtual int32_t systemGuiOp8(Word, Word, Word) = 0;
    virtual int32_t systemGuiOp9(Word, Word, Word) = 0;
    virtual int32_t getMeters(float* values, Word bytes) = 0;
    virtual int32_t systemGuiOp11() = 0;
    virtual int32_t systemGuiOp12(int32_t param, Word, Word, Word, Word) = 0;
    virtual int32_t systemGuiOp13(int32_t param) = 0;
    virtual int32_t systemGuiOp14(Word out1, Word out2) = 0;
    virtual int32_t systemGuiOp15(Word, Word, Word) = 0;
};
} // namespace tq

} // namespace Kestrel

// The entry point every plug-in library exports.
extern "C" {
typedef Foundation::IUnknown* (*CreateKestrelPluginFn)(Kestrel::IKestrelSystem_213* system);
}

namespace KestrelPlugin {

// A plug-in's editor, all revisions in one table (#4-#30): 203 ends at #16,
// 212 adds #17, 213 #18, 216 #19-#24, 218 #25-#29, 224 #30. #18 attaches the
// editor to a window, #5 detaches it.
struct IKestrelPluginGui_224 : Foundation::IUnknown {
    virtual int32_t guiOp4(Word) = 0;
    virtual int32_t detach() = 0;                                   // 5
    virtual int32_t guiOp6(Word, Word) = 0;
    virtual int32_t guiOp7(Word) = 0;
    virtual int32_t guiOp8(float) = 0;
    virtual int32_t guiOp9() = 0;
    virtual int32_t guiOp10() = 0;
    virtual int32_t guiOp11() = 0;
    virtual int32_t guiOp12(Word, Word, Word, Word) = 0;
    virtual int32_t guiOp13(Word) = 0;
    virtual int32_t guiOp14(Word, Word, Word, Word) = 0;
    virtual int32_t guiOp15(Word, Word, Word) = 0;
    virtual int32_t guiOp16(Word, Word, Word) = 0;
    virtual int32_t guiOp17(Word, Word, Word) = 0;
    virtual int32_t attach(Word window, Word a, Word b, Word mode) = 0; // 18
    virtual int32_t guiOp19(Word, Word, Word) = 0;
    virtual int32_t guiOp20(Word) = 0;
    virtual int32_t guiOp21(Word, Word, Word) = 0;
    virtual int32_t guiOp22(Word, Word, Word) = 0;
    virtual int32_t guiOp23(Word, Word, Word) = 0;
    virtual int32_t guiOp24(Word, Word, Word) = 0;
    virtual int32_t guiOp25(Word) = 0;
    virtual int32_t guiOp26() = 0;
    virtual int32_t guiOp27(Word, Word, Word) = 0;
    virtual int32_t guiOp28(Word, Word, Word) = 0;
    virtual int32_t guiOp29(Word, Word, Word) = 0;
    virtual int32_t guiOp30(float, float) = 0;
};

namespace tq {
// The TQ editors' table, whose newest revision is 218 and ends at #25.
struct IKestrelPluginGui_218 : Foundation::IUnknown {
    virtual int32_t guiOp4(Word) = 0;
    virtual int32_t detach() = 0;
    virtual int32_t guiOp6(Word, Word) = 0;
    virtual int32_t guiOp7(Word) = 0;
    virtual int32_t guiOp8(float) = 0;
    virtual int32_t guiOp9() = 0;
    virtual int32_t guiOp10() = 0;
    virtual int32_t guiOp11() = 0;
    virtual int32_t guiOp12(Word, Word, Word, Word) = 0;
    virtual int32_t guiOp13(Word) = 0;
    virtual int32_t guiOp14(Word, Word, Word, Word) = 0;
    virtual int32_t guiOp15(Word, Word, Word) = 0;
    virtual int32_t guiOp16(Word, Word, Word) = 0;
    virtual int32_t guiOp17(Word, Word, Word) = 0;
    virtual int32_t attach(Word window, Word a, Word b, Word mode) = 0;
    virtual int32_t guiOp19(Word, Word, Word) = 0;
    virtual int32_t guiOp20(Word) = 0;
    virtual int32_t guiOp21(Word, Word, Word) = 0;
    virtual int32_t guiOp22(Word, Word, Word) = 0;
    virtual int32_t guiOp23(Word, Word, Word) = 0;
    virtual int32_t guiOp24(Word, Word, Word) = 0;
    virtual int32_t guiOp25(Word) = 0;
};
} // namespace tq

} // namespace KestrelPlugin

// The entry point of an editor library: (system-GUI object, plug-in object).
extern "C" {
typedef Foundation::IUnknown* (*CreateKestrelPluginEditorFn)(Foundation::IUnknown* systemGui, Foundation::IUnknown* plugin);
}
