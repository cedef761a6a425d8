// The TQ console model table: 985 elements, 30 libraries, 51 collections and
// 97 record types, with their layouts and initial images. The scene record
// is the console's own layout; every other record layout is designed here
// (header, a reserved body of the stated size, checksum), so records of those
// types read from a console's file cannot be trusted to fit.
//
// tqModelTable() is the plain table with every procedure slot empty. A model
// object that wires procedures in takes a CTqModelTable: its own copies of
// the rows that name procedures, and of the version rows that name upgrade
// routines, so nothing is shared between model objects but constant data.
//
// A TQ memory:
//   CTqModelTable table;                      // wire procedures in, then
//   MemAreaStorage areas(tqAreaSizes());
//   CMixerMemory memory(0);
//   memory.ConsoleModel().SelectModelByName(kConsoleModelName);
//   memory.Init(table.Table(), areas.set, 1, nullptr, &factory);
//   memory.ClearAll(true);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "MixerMemory.h"
#include "ModelTable.h"

namespace vega::tq {

inline constexpr uint32_t kElementCount = 985;
inline constexpr uint32_t kLibraryCount = 30;
inline constexpr uint32_t kCollectionCount = 51;
inline constexpr uint32_t kRecordTypeCount = 97;
inline constexpr uint32_t kInitialImageCount = 60;

inline constexpr uint32_t kSceneLibrary = 0;
inline constexpr uint32_t kSceneRecordType = 0;
inline constexpr uint32_t kSceneRecordBytes = 39448;
inline constexpr uint32_t kSceneLayoutVersion = 6;
inline constexpr uint32_t kCurrentMemoryCollection = 25;
inline constexpr uint32_t kCurrentMemoryRecordType = 71;
inline constexpr char kConsoleModelName[] = "TQ9     ";
// Holds the bodies of the designed record layouts; no storage.
inline constexpr uint32_t kReserveElement = 984;

// Lengths of the procedure tables; index 0 of each runs nothing.
inline constexpr uint32_t kMinMaxProcSlots = 28;
inline constexpr uint32_t kDefaultProcSlots = 37;
inline constexpr uint32_t kRelatedProcSlots = 237;
inline constexpr uint32_t kExceptionProcSlots = 78;
inline constexpr uint32_t kGetProcSlots = 16;
inline constexpr uint32_t kRecallFilterSlots = 12;
inline constexpr uint32_t kPreStoreProcSlots = 22;
inline constexpr uint32_t kPostStoreProcSlots = 4;
inline constexpr uint32_t kPreRecallProcSlots = 13;
inline constexpr uint32_t kPostRecallProcSlots = 47;

// Area budgets of a TQ memory.
inline constexpr uint32_t kLibraryStoreBytes = 530000;
inline constexpr uint32_t kSceneStoreBytes = 11854000;
inline constexpr uint32_t kCurrentAreaBytes = 39600;

const MemModelTable& tqModelTable();

// The area sizes a TQ memory is built with. Pointer tables are sized for
// this build's pointers.
MemAreaSizes tqAreaSizes();

// The record size of a record type in one of its layout versions; 0 when
// the type or version does not exist.
uint32_t tqRecordSize(uint32_t recordType, uint32_t version);
uint32_t tqLayoutCount(uint32_t recordType);
// Whether the layouts of a record type are designed here (every type but
// the scene record).
bool tqIsDesignedLayout(uint32_t recordType);

// The procedure slots of a TQ model table, by index; index 0 runs nothing.
struct TqProcSlots {
    std::array<MinMaxProc, kMinMaxProcSlots> minMax{};
    std::array<DefaultProc, kDefaultProcSlots> defaults{};
    std::array<RelatedProc, kRelatedProcSlots> related{};
    std::array<ExceptionProc, kExceptionProcSlots> exceptions{};
    std::array<GetProc, kGetProcSlots> gets{};
    std::array<RecallFilter, kRecallFilterSlots> recallFilters{};
    std::array<StoreProc, kPreStoreProcSlots> preStore{};
    std::array<StoreProc, kPostStoreProcSlots> postStore{};
    std::array<RecallProc, kPreRecallProcSlots> preRecall{};
    std::array<RecallProc, kPostRecallProcSlots> postRecall{};
};

// A TQ model table of one model object, with procedures wired in by index.
// Build the memory after wiring; the memory reads the table as it is then.
class CTqModelTable {
public:
    CTqModelTable();
    CTqModelTable(const CTqModelTable&) = delete;
    CTqModelTable& operator=(const CTqModelTable&) = delete;

    // The table to Init a memory with; it lives as long as this object. A
    // rule library may also point its procedure-table fields at its own arrays.
    MemModelTable& Table() { return table_; }
    const MemModelTable& Table() const { return table_; }

    // Procedures by family and index: Procs().preStore[5] = &SomeProc.
    TqProcSlots& Procs() { return procs_; }

    // The related procedure of an element; false for an unknown element.
    bool SetRelatedProc(uint32_t elementId, uint16_t index);
    // The parameter's own row (limits, default, procedure indexes), no
    // longer shared with other parameters; null for an unknown parameter.
    ParamInfo* MutableParamInfo(uint32_t elementId, uint32_t parameter);
    // The descriptor row of a record type (procedure indexes, recall filter,
    // flags); null for an unknown record type.
    RecordTypeDesc* MutableRecordType(uint32_t recordType);
    // The upgrade routine from an older layout version; false for the
    // current version or an unknown one.
    bool SetUpgrade(uint32_t recordType, uint32_t version, RecordUpgradeProc routine);

    // Writes a rule library's bindings into the rows: every element's related
    // row, every parameter's write constraint and get procedure (default
    // procedures come with the generated data). An answer of 0 leaves the row
    // as it is; a null function binds nothing of its kind.
    struct RuleBindings {
        uint16_t (*relatedRow)(uint32_t elementId) = nullptr;
        uint8_t (*exceptionProc)(uint32_t elementId, uint32_t parameter) = nullptr;
        uint8_t (*getProc)(uint32_t elementId, uint32_t parameter) = nullptr;
    };
    void Bind(const RuleBindings& bindings);

private:
    MemModelTable table_;
    TqProcSlots procs_;
    std::vector<uint32_t> elementWords_;
    std::vector<uint32_t> elementOffsets_;
    std::vector<ParamInfo> infos_;
    std::vector<uint32_t> collectionWords_;
    std::vector<uint32_t> libraryWords_;
    std::vector<RecordVersion> versions_;
    std::vector<const RecordVersion*> versionRows_;
};

}  // namespace vega::tq
