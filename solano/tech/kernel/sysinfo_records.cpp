// The definition records of the "sysinfo" root.
#include "sysinfo.h"

namespace {
using R = SysInfo::Record;
constexpr uint32_t C = MMS::StructArrayParser::kCollection;
constexpr uint32_t P = MMS::StructArrayParser::kParameter;
constexpr uint32_t U8 = 257, U16 = 258, U32 = 260, STR = 513;
#define COL(name, n) R{name, n, C, 0, nullptr, nullptr, nullptr, nullptr, nullptr}
#define U(name, n, type, max, def) R{name, n, P, type, "0", max, def, "1", nullptr}
#define PCT(name) R{name, 1, P, U8, "0", "100", "0", "1", "%"}
#define S(name, max) R{name, 1, P, STR, nullptr, max, "", nullptr, nullptr}
} // namespace

const R krnl_sysInfoFirst[3] = {
    COL("sys", 1),
    U("sysmode", 1, U32, "4294967295", "0"),
    U("modelno", 1, U32, "4294967295", "0"),
};

const R krnl_sysInfoSecond[52] = {
    COL("SysUser", 1),
    U("Status", 1, U16, "65535", "0"),
    COL("Communication", 2),
    U("TargetUnitID", 1, U32, "4294967295", "0"),
    U("Direction", 1, U8, "1", "0"),
    U("ConnectProgress", 1, U8, "5", "0"),
    U("ConnectPurpose", 1, U8, "3", "0"),
    U("SnapshotSync", 1, U8, "2", "0"),
    U("TargetTARNID", 24, U32, "4294967295", "0"),
    U("ConnectTARNProgress", 24, U8, "5", "0"),
    U("TargetCSIOID", 2, U32, "4294967295", "0"),
    U("ConnectCSIOProgress", 2, U8, "5", "0"),
    COL("DSP", 1),
    U("KestrelHostReady", 1, U8, "1", "0"),
    COL("UnitInfo", 1),
    U("ID", 1, U32, "4294967295", "1"),
    U("UnitMode", 1, U8, "1", "0"),
    COL("Snapshot", 1),
    S("RequestedSceneNo", "8"),
    S("SceneNo", "8"),
    U("ListReady", 1, U8, "1", "0"),
    U("ConvertStatus", 1, U8, "1", "0"),
    PCT("ConvertProgress"),
    U("ReceiveSync", 1, U8, "1", "0"),
    COL("Initialization", 1),
    U("Result", 1, U8, "255", "255"),
    COL("StartUp", 1),
    U("Condition", 1, U8, "255", "255"),
    COL("Save", 1),
    PCT("Progress"),
    COL("Load", 1),
    PCT("Progress"),
    COL("ExLog", 1),
    S("Target", "32"),
    PCT("Progress"),
    U("Status", 1, U8, "255", "0"),
    COL("FirmwareUpdate", 1),
    PCT("Progress"),
    U("CurrentStep", 1, U8, "29", "0"),
    U("Status", 1, U8, "9", "0"),
    U("AllStep", 1, U8, "29", "0"),
    COL("LocalIO_SubCpu", 1),
    U("LocalIO", 1, U8, "2", "0"),
    COL("HUI_SubCpu", 1),
    U("LCDC", 2, U8, "2", "0"),
    U("P_U2S", 3, U8, "2", "0"),
    COL("MIDIGPI_SubCpu", 1),
    U("Wren", 1, U8, "2", "0"),
    COL("Mirror", 1),
    U("APIReady", 1, U8, "1", "0"),
    COL("TLE-V4", 1),
    U("BuiltInPartnerID", 1, U32, "4294967295", "1"),
};

#undef COL
#undef U
#undef PCT
#undef S
