#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConverterExport.h"
#include "Losses.h"
#include "mixport/IConverter.h"
#include "mixport/IDataCodec.h"
#include "mixport/IMixer.h"

class QDataStream;

namespace engine {
struct Walk;
}

// Makes the model object for a file type ("KX3", "JN8", "D5A", "TQF",
// "KX40ALL", "KX40PART", "KX2ALL", "KX2PART", "HALDENKX"; exact and
// case-sensitive). A type that names no model throws ConverterException.
CONVERTER_EXPORT IMixer* createMixer(const std::string& type);

// The conversion engine: carries one request from the source file through a
// source model object and one target model object per target to the written
// target files, reporting progress and status and honouring the cancel flag.
class CONVERTER_EXPORT Converter : public IConverter {
public:
    // Makes the model object for a file type; createMixer unless replaced.
    using MixerFactory = std::function<IMixer*(const std::string& type)>;

    Converter();
    Converter(const Converter& other);
    Converter& operator=(const Converter& other);
    ~Converter() override;

    void Convert(IConversionDescription* description, IStatusReporter* reporter,
                 std::atomic<bool>* cancel) override;
    ConversionSummary Summary() const override;

    void setCancelFlag(std::atomic<bool>* cancel);
    // Looked at after every converted position: kept inline.
    bool isCancel() const { return cancel && cancel->load(); }
    void setLibraryConvert(bool on);
    // Library entries a conversion from source to target takes, for progress.
    // labels, when given, receives the number of parameter labels those
    // entries convert (the first 600 only, for a KX40 target).
    int LibraryCount(IMixer* source, IMixer* target, long long* labels = nullptr);
    // Replaces the model factory (used by tests to run against fake models).
    void setMixerFactory(MixerFactory factory);

    // The labels of the parameters of each memory, in conversion order.
    static const char* const SetupConversionLabels[5];
    static const char* const KX40SetupConversionLabels[5];
    static const char* const ConversionLabels[742];
    static const char* const KX40TargetConversionLabels[946];
    static const char* const KX40SourceConversionLabels[1297];
    static const char* const InputEQLibConversionLabels[3];
    static const char* const OutputEQLibConversionLabels[4];
    static const char* const DynamicsLibConversionLabels[119];
    static const char* const EffectLibConversionLabels[203];
    static const char* const InputChLibConversionLabels[252];
    static const char* const OutputChLibConversionLabels[228];
    static const char* const GEQLibConversionLabels[7];
    static const char* const PEQLibConversionLabels[73];
    static const char* const KX40TargetInputEQLibConversionLabels[26];
    static const char* const KX40TargetOutputEQLibConversionLabels[72];
    static const char* const KX40TargetDynamicsLibConversionLabels[51];
    static const char* const KX40TargetEffectLibConversionLabels[94];
    static const char* const KX40TargetInputChLibConversionLabels[232];
    static const char* const KX40TargetOutputChLibConversionLabels[250];
    static const char* const KX40TargetGEQLibConversionLabels[82];
    static const char* const KX40TargetPEQLibConversionLabels[86];
    static const char* const KX40TargetCoralEffectLibConversionLabels[134];
    static const char* const KX40SourceInputEQLibConversionLabels[57];
    static const char* const KX40SourceOutputEQLibConversionLabels[171];
    static const char* const KX40SourceDynamicsLibConversionLabels[41];
    static const char* const KX40SourceEffectLibConversionLabels[87];
    static const char* const KX40SourceInputChLibConversionLabels[371];
    static const char* const KX40SourceOutputChLibConversionLabels[464];
    static const char* const KX40SourceGEQLibConversionLabels[74];
    static const char* const KX40SourcePEQLibConversionLabels[88];
    static const char* const KX40SourceCoralEffectLibConversionLabels[133];

    // Status text of a library category: "Converting Parameters for <name>
    // Library " (with the trailing blank), empty for an unknown category.
    static std::string LibraryName(int category);

private:
    // A label table: its rows and their count.
    struct LabelTable {
        const char* const* rows = nullptr;
        int size = 0;
    };

    void updateProgress(double step);
    void reportStatus(const std::string& text);
    IMixer* makeMixer(const std::string& type);

    // What the run leaves out, named for the user.
    void leaveOut(LeftOut::Kind kind, const std::string& text);
    // The texts a model gathered on what it read or wrote only in part.
    void takeModelNotes(IMixer* model, const std::string& subject);
    // "Scene 3 \"Verse\"", with the title as the model has it.
    std::string sceneWords(IMixer* model, int scene);
    // "INPUT EQ library entry 5 \"Warm\"": entry is the model's own number,
    // shown as the user numbers it.
    std::string entryWords(IMixer* model, int category, int entry, int shown);
    // Names every entry with data from first to last of a source library.
    void leaveOutEntries(IMixer* s, int sourceIndex, int category, int first, int last, const std::string& reason);

    // Reading and writing files.
    void CheckRequestFiles(const QString& sourcePath);
    // The model's LoadData, refusing a file of another model by its name.
    void LoadKX40Source(IMixer* source, const QString& path);
    void ReadSource(IMixer* source, const QString& path);
    // What a read pass does with each record of the file.
    enum class ReadPass { Add, Cache, Restore };
    // One pass over the records of a whole file. The Add pass notes in
    // `taken`, one mark per record with data in file order, whether the
    // model took it; the Cache pass hands on only records taken.
    void ReadSourceRecords(IMixer* model, std::span<const char> data, int libraryIndex, ReadPass pass,
                           std::vector<char>& taken);
    // Writes the target's file to the writer: false when the writer refused
    // a piece.
    bool SaveData(IMixer* target, IDataEncoder::PieceWriter& writer);
    void WriteTarget(IMixer* target, const QString& path);
    void AddCurrentCopy(IMixer* target, IDataEncoder* encoder, int libraryIndex);

    // Memories.
    void ProcessConversion(IMixer* s, IMixer* t, int from, int to, int share, IStatusReporter* reporter);
    void ProcessConversionKX40(IMixer* s, IMixer* t, int from, int to, int share, IStatusReporter* reporter);
    double ProgressStep(IMixer* s, IMixer* t, int share, int scenes, int entries, long long entryLabels);
    void StartConversion(IMixer* s, IMixer* t);
    void FinishConversion(IMixer* s, IMixer* t, double step, IStatusReporter* reporter);
    void ConvertSetupMemory(IMixer* s, IMixer* t);
    bool ConvertMemory(int scene, IMixer* s, IMixer* t, double share, int& targetScene);
    void ConvertCurrentSceneMemory(IMixer* s, IMixer* t, int scene, double share);
    void ConvertNameParameter(IMixer* s, IMixer* t);
    void CopySceneMetaData(IMixer* s, IMixer* t, int sourceScene, int targetScene);
    void ConvertCurrentMemory(IMixer* s, IMixer* t, double share);
    void ReloadCurrentMemory(IMixer* s, IMixer* t, QDataStream& stream);
    void ConvertLibraries(IMixer* s, IMixer* t, double step, IStatusReporter* reporter);
    static LabelTable SceneTable(IMixer* s, IMixer* t);
    static LabelTable SetupTable(IMixer* s);

    // Parameters.
    void ConvertGenericParameter(std::string_view label, IMixer* s, IMixer* t);
    // The walks of a table's rows in the current mode while walks are kept
    // (null otherwise); asked once for each pass over the table.
    struct TableWalks;
    TableWalks* tableWalks(const LabelTable& table);
    // ConvertGenericParameter with the row's label, its walk found once.
    void ConvertTableRow(TableWalks* rows, const LabelTable& table, int row, IMixer* s, IMixer* t);
    // Every position of a label's walk.
    void ConvertWalk(engine::Walk& walk, IMixer* s, IMixer* t);
    void ConvertGenericParameter(std::string_view label, IMixer* s, IMixer* t, int sourceIndex, int targetIndex);

    // Libraries.
    bool ConvertLibraryMemory(IMixer* s, IMixer* t, double share, IStatusReporter* reporter);
    bool ConvertLibraryMemory(IMixer* s, IMixer* t, int sourceIndex, int targetIndex, double share,
                              IStatusReporter* reporter);
    bool ConvertLibraryMemory(IMixer* s, IMixer* t, int sourceIndex, int targetIndex, int category, double share);
    void ConvertCurrentLibraryMemory(IMixer* s, IMixer* t, int category, int otherCategory, int entry, int value,
                                     double share);
    static LabelTable LibraryTable(IMixer* s, IMixer* t, int category);
    int ConversionLibraryLabelsNum(IMixer* s, IMixer* t, int category);
    std::string ConversionLibraryLabels(IMixer* s, IMixer* t, int category, int row);
    void CopyLibraryMetaData(IMixer* s, IMixer* t, int sourceCategory, int targetCategory, int entry);
    void CopyLibraryMetaData(IMixer* s, IMixer* t, int category, int entry);
    bool LibraryCapReached(IMixer* t) const;

    bool libraryConvert = false;
    // Where each model holds the library entry being converted: the index its
    // library's parameters are written at. Only those positions are written.
    struct LibraryStaging {
        int source = 0;
        int target = 0;
    };
    LibraryStaging libraryStaging;
    std::atomic<bool>* cancel = nullptr;
    IStatusReporter* reporter = nullptr;
    int lastPercent = 0;
    double accumulatedPercent = 0.0;
    // On the KX40 road every scene and library entry adds progress by the
    // labels it converts (0 elsewhere: each adds one equal step).
    double progressPerLabel = 0.0;
    IConversionDescription* description = nullptr;
    unsigned effectEntry = 0;
    unsigned libraryEntries = 0;
    ConversionSummary summary;
    // The memory being converted, and the values the target refused so far.
    engine::Place place;
    engine::RefusedValues refused;
    // Put before every text left out when a request has several targets.
    std::string lossPrefix;
    // Labels the source model does not know, with the library mode they were
    // asked in; its name table does not change while it converts.
    std::set<std::pair<std::string, bool>> unknownLabels;
    // What a label's walk needs besides its iterators, kept for one pair of
    // models while ProcessConversion runs (null otherwise): a converter is made
    // from the label, the pair's factories and the request's options alone, so
    // each scene and library entry would build the same one again.
    struct LabelWalks;
    // A copy of the converter starts with none: the walks belong to the run.
    struct LabelWalksSlot {
        LabelWalks* walks = nullptr;
        LabelWalksSlot() = default;
        LabelWalksSlot(const LabelWalksSlot&) {}
        LabelWalksSlot& operator=(const LabelWalksSlot&) { return *this; }
    };
    LabelWalksSlot labelWalks;
    // true: keep walks from now on; false: drop every kept walk (before the
    // models that made their converters go).
    void keepLabelWalks(bool keep);
    MixerFactory mixerFactory;
};
