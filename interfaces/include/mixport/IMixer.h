#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "mixport/IConversionDescription.h"
#include "mixport/IDataCodec.h"
#include "mixport/IParameter.h"
#include "mixport/IParameterConverter.h"
#include "mixport/InterfaceExport.h"
#include "mixport/MixerTypes.h"

// One console model: its in-memory parameter memory, its file format and its
// converters towards other models. Made by the model library's static
// create(), released only by Destroy(). Failures are thrown as pointers to the
// exception classes of Utilities, made with new; the catcher owns them.
//
// The operations keep this order in every library.
class MIXPORT_INTERFACE IMixer {
public:
    virtual ~IMixer() = default;

    // Frees everything the model owns (buffers, cached LibData copies, its
    // converter factory) and the object itself.
    virtual void Destroy() = 0;
    // The converter for a label of the engine's tables, or null when the label
    // is not converted for this request. An unknown label may throw
    // ParameterNotFoundException.
    virtual IParameterConverter* GetConverter(const std::string& label, IMixer* other,
                                              IConversionDescription* description, bool libraryMode) = 0;
    // "KX3B", "JN8S", "DV5", "TQ" or "KX40".
    virtual std::string GetMixerId() = 0;

    // Parameters. An unknown label throws ParameterNotFoundException
    // ("Parameter Id not found").
    virtual IParameter* CreateParameter(const std::string& label) = 0;
    virtual void LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex,
                                       int& firstSubIndex, int& lastSubIndex) = 0;
    // The factory's iterator for the parameter, null without a factory.
    virtual IConverterIterator* CreateIterator(IParameter* parameter, IConversionDescription* description) = 0;
    virtual bool IsOutputParameter(IParameter* parameter) = 0;
    virtual bool IsStereoParameter(IParameter* parameter) = 0;
    // Values of the current memory.
    virtual int GetValue(IParameter* parameter, int index, int subIndex) = 0;
    virtual int GetMaxValue(IParameter* parameter, int index, int subIndex) = 0;
    virtual int GetMinValue(IParameter* parameter, int index, int subIndex) = 0;
    // Value before sub-index. Failure throws MixerException ("Setting value error").
    virtual void SetValue(IParameter* parameter, int index, int value, int subIndex) = 0;

    // Scenes and the current memory.
    // Recalls the scene; failure throws MixerException ("Failed to recall scene library").
    virtual void SetCurrentSceneMemory(int scene) = 0;
    // Writes the file's cached current scene into the current memory.
    virtual void SetCurrentSceneMemory() = 0;
    // Failure throws MixerException ("Failed to store library").
    virtual void StoreCurrentSceneMemory(int scene) = 0;
    virtual void PreConversionSetup() = 0;
    virtual void PostConversionSetup() = 0;

    // What a target file holds.
    virtual unsigned GetCollectionDataSize() = 0;
    virtual std::vector<int> GetCollectionsToSave() = 0;
    // size: in the room of buffer, out the bytes copied. True when copied.
    virtual bool GetCollectionData(int collection, void* buffer, unsigned* size) = 0;
    virtual std::vector<int> GetLibrariesToSave() = 0;
    virtual int GetLibraryMin(int libraryIndex) = 0;
    virtual int GetLibraryMax(int libraryIndex) = 0;
    virtual bool LibraryHasValidData(int scene) = 0;
    virtual bool LibraryHasValidData(int libraryIndex, int entry) = 0;
    // A preset (read-only) entry.
    virtual bool LibraryIsReadOnly(int libraryIndex, int entry) = 0;
    virtual bool GetLibraryData(int scene, void* buffer, unsigned* size) = 0;
    virtual bool GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) = 0;
    // An entry in current-memory form; entry CurrentCopyEntry is the library's current copy.
    virtual bool GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) = 0;
    virtual bool SetCurrentData(const void* record, unsigned size) = 0;
    virtual int GetSceneLibraryMin() = 0;
    virtual int GetSceneLibraryMax() = 0;
    virtual bool SceneLibraryHasData(int scene) = 0;
    // Byte size of one entry record of the library (0: none).
    virtual unsigned GetLibraryDataSize(int libraryIndex) = 0;

    // Reading a file.
    // First pass: takes one decoded record. False when the model refuses the
    // record (damaged, unknown or unplaceable); the engine counts refusals.
    virtual bool AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size,
                                const void* record) = 0;
    // Second pass: keeps a copy of a current record.
    virtual void CacheCurrentData(int category, const void* record, unsigned size) = 0;
    virtual const std::vector<LibData>& GetCachedCurrentData() = 0;
    // Category of a library for this request (options may change it); -1:
    // the library takes no part.
    virtual int LibraryIndexToCategoryId(int libraryIndex, IConversionDescription* description) = 0;
    // Plain category of a library, -1 when none.
    virtual int LibraryIndexToCategoryId(int libraryIndex) = 0;
    virtual IDataDecoder* CreateDecoder() = 0;
    virtual IDataEncoder* CreateEncoder() = 0;

    // Titles, comments, protection, time stamps and linked files.
    virtual std::string GetTitle(int category, int entry) = 0;
    virtual std::string GetTitle(int scene) = 0;
    virtual void SetTitle(const std::string& title, int category, int entry) = 0;
    virtual void SetTitle(const std::string& title, int scene) = 0;
    virtual std::string GetComment(int category, int entry) = 0;
    virtual std::string GetComment(int scene) = 0;
    virtual void SetComment(const std::string& comment, int category, int entry) = 0;
    virtual void SetComment(const std::string& comment, int scene) = 0;
    virtual bool GetProtect(int scene) = 0;
    virtual void SetProtect(bool protect, int scene) = 0;
    virtual DateTime GetDateTime(int scene) = 0;
    virtual void SetDateTime(DateTime dateTime, int scene) = 0;
    virtual std::string GetLinkFileName(int scene) = 0;
    virtual void SetLinkFileName(const std::string& name, int scene) = 0;
    virtual void SetCurrentMixerMemory() = 0;
    virtual void StoreCurrentMixerMemory() = 0;

    // Conversion.
    // Makes this model's converter factory towards the other model, chosen by
    // its id; none for an id it does not serve.
    virtual void initParameterConverterFactory(IMixer* other) = 0;
    virtual IParameterConverterFactory* GetParameterConverterFactory() = 0;
    // Brings the current memory to its default state before a scene or
    // library entry is converted into it.
    virtual void ResetMixerMemory(IConversionDescription* description) = 0;
    // Number of preset entries at the start of that category's library.
    virtual int GetLibraryPreset(int category) = 0;
    // The index at which an entry of that category's library is recalled into
    // and stored from the current memory, in the numbering of the parameters
    // the entry's labels name. Most libraries sit at index 0.
    virtual int GetLibraryStagingIndex(int) { return 0; }
    // Recalls a library entry; *result receives a value of the model's own
    // that goes to the other model's StoreCurrentLibraryMemory; -1 skips the entry.
    virtual void SetCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int otherCategory,
                                         int* result) = 0;
    // Failure throws MixerException ("Failed to store library").
    virtual void StoreCurrentLibraryMemory(std::string otherMixerId, int category, int entry, int value) = 0;
    // Stores the entry as StoreCurrentLibraryMemory does and gives it the
    // title in the same step, where the model can. False when it did not
    // (it cannot, or its console refused the titled store): nothing was
    // stored, and the caller stores the entry and sets its title on its own.
    // A failed store throws as StoreCurrentLibraryMemory does.
    virtual bool StoreTitledLibraryMemory(std::string /*otherMixerId*/, int /*category*/, int /*entry*/,
                                          int /*value*/, const std::string& /*title*/) {
        return false;
    }
    virtual std::vector<int> GetLibrariesToConvert() = 0;
    virtual int GetDynamicsCh(int channelKind) = 0;
    virtual void PreLibraryConversionSetup() = 0;
    virtual void PostLibraryConversionSetup() = 0;

    // The engine's first calls on a model it made, before it asks anything
    // else of it. A source model is first told the path of the file it will
    // read, so that work on the file alone may go on while the model itself
    // comes up; a problem of the file is reported when it is read, never
    // here. Ready then returns once the model can be used, and throws
    // (MixerException) what its making would have thrown for a model that
    // cannot come up. Both do nothing in a model that is ready once made.
    virtual void PrepareSource(const QString& /*path*/) {}
    virtual void Ready() {}

    // Files read and written by the model itself (KX40; no effect elsewhere).
    virtual void LoadData(const QString& path) = 0;
    virtual void SaveData(const QString& folder, const QString& fileName) = 0;

    // Channel and other name lists (KX40 and TQ have 9, the others 0).
    virtual int GetNameParameterNum() = 0;
    virtual void GetNameParameterList(int list, QStringList& names) = 0;
    virtual void SetNameParameterList(const QStringList& names) = 0;

    // KX40: its scene numbers, each x.yy as x.yy times 100. On entry count is
    // the room of numbers; the model writes at most that many and sets count
    // to the numbers written. No effect in the other models.
    virtual void GetSceneList(unsigned& count, unsigned* numbers) = 0;
};
