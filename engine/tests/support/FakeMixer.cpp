#include "FakeMixer.h"

#include <cstdlib>
#include <cstring>

#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"
#include "utilities/ParameterConverterFactory.h"

namespace testing_support {

namespace {

std::string str(int v) { return std::to_string(v); }

class FakeDecoder : public IDataDecoder {
public:
    explicit FakeDecoder(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}
    bool Start(const void*, int size) override {
        state_->loadedBytes = size;
        if (state_->decoderFindsNewerVersion)
            throw new VersionException("File format is an unsupported version", state_->id);
        return state_->decoderStarts;
    }
    const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) override {
        if (state_->decoderDamagedAfter >= 0 && next_ == static_cast<std::size_t>(state_->decoderDamagedAfter))
            throw new DecodeException("The file is damaged: a record runs past the end of the data", state_->id);
        if (next_ >= state_->records.size())
            return nullptr;
        const FakeRecord& r = state_->records[next_++];
        *category = r.category;
        *libraryIndex = r.libraryIndex;
        *size = static_cast<int>(r.bytes.size());
        // A record without bytes is still a record, not the end.
        static const unsigned char none = 0;
        return r.bytes.empty() ? &none : r.bytes.data();
    }
    void Destroy() override { delete this; }

private:
    std::shared_ptr<FakeState> state_;
    std::size_t next_ = 0;
};

class FakeEncoder : public IDataEncoder {
public:
    explicit FakeEncoder(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}
    bool Start() override {
        add("Start");
        return true;
    }
    void AddSceneData(int entry, const void*, int size) override { add("scene " + str(entry) + " " + str(size)); }
    void AddLibraryData(int library, int entry, const void* data, int size) override {
        if (library == state_->throwOnLibraryEncode)
            throw new EncodeException("Library could not be encoded", state_->id);
        add("library " + str(library) + " " + str(entry) + " " + str(size) + (data ? "" : " empty"));
    }
    void AddCollectionData(int collection, int entry, const void*, int size) override {
        add("collection " + str(collection) + " " + str(entry) + " " + str(size));
    }
    const void* Finish(int* size) override {
        state_->note("Finish");
        for (const std::string& line : state_->encoded)
            bytes_ += line + "\n";
        *size = static_cast<int>(bytes_.size());
        return bytes_.data();
    }
    WriteResult WriteFinished(PieceWriter& writer) override {
        if (state_->pieceSize <= 0)
            return IDataEncoder::WriteFinished(writer);
        if (state_->pieceCount <= 0)
            return WriteResult::NotEncoded;
        const std::string piece(static_cast<std::size_t>(state_->pieceSize), 'p');
        for (int i = 1; i <= state_->pieceCount; ++i) {
            if (i == state_->throwAtPiece)
                throw new EncodeException("Piece could not be laid out", state_->id);
            ++state_->piecesHanded;
            if (!writer.Write(piece.data(), state_->pieceSize))
                return WriteResult::WriterFailed;
        }
        return WriteResult::Written;
    }
    void Destroy() override { delete this; }

private:
    void add(const std::string& line) { state_->encoded.push_back(line); }
    std::shared_ptr<FakeState> state_;
    std::string bytes_;
};

}  // namespace

FakeLibrary* FakeState::library(int index) {
    for (FakeLibrary& l : libraries)
        if (l.index == index)
            return &l;
    return nullptr;
}

int FakeState::value(const std::string& label, int index, int subIndex) const {
    const auto it = values.find({label, index, subIndex});
    return it == values.end() ? 0 : it->second;
}

FakeMixer::FakeMixer(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}

FakeMixer::~FakeMixer() {
    for (LibData& d : cached_)
        std::free(d.data);
}

void FakeMixer::Destroy() {
    state_->destroyed = true;
    log("Destroy");
    delete this;
}

IParameterConverter* FakeMixer::GetConverter(const std::string& label, IMixer* other,
                                             IConversionDescription* description, bool libraryMode) {
    state_->asked.push_back({label, libraryMode});
    if (state_->onAsked)
        state_->onAsked(label);
    if (state_->onRequest)
        state_->onRequest(other, description);
    if (state_->unknownLabels.count(label))
        throw new ParameterNotFoundException("Parameter Id not found", label, state_->id);
    if (!state_->parameters.count(label) || (!libraryMode && state_->libraryOnlyLabels.count(label)))
        return nullptr;
    state_->convertedLabels.push_back(label);
    if (state_->converterFor)
        if (IParameterConverter* special = state_->converterFor(label, this, other))
            return special;
    return GetConverterFromFactory(factory_.get(), label, this, other, description, libraryMode);
}

std::string FakeMixer::GetMixerId() { return state_->id; }

IParameter* FakeMixer::CreateParameter(const std::string& label) {
    const auto it = state_->parameters.find(label);
    if (it == state_->parameters.end())
        throw new ParameterNotFoundException("Parameter Id not found", label, state_->id);
    const FakeState::Range& r = it->second;
    Parameter::Traits traits;
    traits.output = r.output;
    return new Parameter(this, 0, label, r.first, r.last, r.subFirst, r.subLast, traits);
}

void FakeMixer::LookupParameterRanges(const std::string& label, int& firstIndex, int& lastIndex, int& firstSubIndex,
                                      int& lastSubIndex) {
    const FakeState::Range& r = state_->parameters.at(label);
    firstIndex = r.first;
    lastIndex = r.last;
    firstSubIndex = r.subFirst;
    lastSubIndex = r.subLast;
}

int FakeMixer::GetValue(IParameter* parameter, int index, int subIndex) {
    state_->read.insert({parameter->GetIdString(), index, subIndex});
    return state_->value(parameter->GetIdString(), index, subIndex);
}

void FakeMixer::SetValue(IParameter* parameter, int index, int value, int subIndex) {
    if (state_->refusedLabels.count(parameter->GetIdString()))
        throw new MixerException("Setting value error", state_->id, 7);
    state_->values[{parameter->GetIdString(), index, subIndex}] = value;
    log("SetValue(" + parameter->GetIdString() + " " + str(index) + " " + str(subIndex) + "=" + str(value) + ")");
}

void FakeMixer::SetCurrentSceneMemory(int scene) {
    state_->note("SetCurrentSceneMemory(" + str(scene) + ")");
    if (state_->traceSink)
        state_->traceSink(traceContext_, ("recalling scene " + str(scene) + "\n").c_str());
    if (scene == state_->failRecallOfScene)
        throw new MixerException("Failed to recall scene library", state_->id, 3);
    log("SetCurrentSceneMemory(" + str(scene) + ")");
}
void FakeMixer::SetCurrentSceneMemory() { log("SetCurrentSceneMemory()"); }
void FakeMixer::StoreCurrentSceneMemory(int scene) {
    if (state_->failStoreOfScene.count(scene))
        throw new MixerException("Failed to store library", state_->id, 4);
    log("StoreCurrentSceneMemory(" + str(scene) + ")");
}
void FakeMixer::PreConversionSetup() { log("PreConversionSetup"); }
void FakeMixer::PostConversionSetup() { log("PostConversionSetup"); }

unsigned FakeMixer::GetCollectionDataSize() { return state_->collectionSize; }
std::vector<int> FakeMixer::GetCollectionsToSave() { return state_->collections; }

// Fills a record smaller than the room, so a reused size variable would show.
bool FakeMixer::GetCollectionData(int collection, void* buffer, unsigned* size) {
    log("GetCollectionData(" + str(collection) + " room " + str(static_cast<int>(*size)) + ")");
    const unsigned used = state_->collectionSize / 2 + static_cast<unsigned>(collection % 3);
    if (*size < used || state_->unreadableCollections.count(collection))
        return false;
    std::memset(buffer, collection, used);
    *size = used;
    return true;
}

std::vector<int> FakeMixer::GetLibrariesToSave() {
    std::vector<int> indexes;
    for (const FakeLibrary& l : state_->libraries)
        indexes.push_back(l.index);
    return indexes;
}

int FakeMixer::GetLibraryMin(int libraryIndex) { return state_->library(libraryIndex)->min; }
int FakeMixer::GetLibraryMax(int libraryIndex) { return state_->library(libraryIndex)->max; }

bool FakeMixer::LibraryHasValidData(int libraryIndex, int entry) {
    const FakeLibrary* l = state_->library(libraryIndex);
    return l && l->withData.count(entry);
}

bool FakeMixer::LibraryIsReadOnly(int libraryIndex, int entry) {
    const FakeLibrary* l = state_->library(libraryIndex);
    return l && l->readOnly.count(entry);
}

bool FakeMixer::GetLibraryData(int libraryIndex, int entry, void* buffer, unsigned* size) {
    const FakeLibrary* l = state_->library(libraryIndex);
    if (!l || *size < l->dataSize || state_->unreadableEntries.count(entry))
        return false;
    std::memset(buffer, 0x5A, l->dataSize);
    *size = l->dataSize;
    return true;
}

bool FakeMixer::GetCurrentData(int libraryIndex, int entry, void* buffer, unsigned* size) {
    log("GetCurrentData(" + str(libraryIndex) + " " + str(entry) + ")");
    return GetLibraryData(libraryIndex, entry, buffer, size);
}

int FakeMixer::GetSceneLibraryMin() { return state_->sceneMin; }
int FakeMixer::GetSceneLibraryMax() { return state_->sceneMax; }
bool FakeMixer::SceneLibraryHasData(int scene) { return state_->scenesWithData.count(scene) > 0; }

unsigned FakeMixer::GetLibraryDataSize(int libraryIndex) {
    const FakeLibrary* l = state_->library(libraryIndex);
    return l ? l->dataSize : 0;
}

bool FakeMixer::AddCurrentData(std::uint16_t category, std::int16_t libraryIndex, unsigned size, const void*) {
    state_->note("Add(" + str(category) + " " + str(libraryIndex) + ")");
    const int position = static_cast<int>(std::count_if(state_->journal.begin(), state_->journal.end(),
                                                        [](const std::string& e) { return e.rfind("Add(", 0) == 0; }));
    log("Add(" + str(category) + " " + str(libraryIndex) + " " + str(static_cast<int>(size)) + ")");
    return !state_->refusedRecordIndexes.count(position);
}

void FakeMixer::CacheCurrentData(int category, const void* record, unsigned size) {
    log("Cache(" + str(category) + " " + str(static_cast<int>(size)) + ")");
    LibData d;
    d.categoryId = category;
    d.size = size;
    d.data = std::malloc(size);
    std::memcpy(d.data, record, size);
    cached_.push_back(d);
}

int FakeMixer::LibraryIndexToCategoryId(int libraryIndex, IConversionDescription*) {
    const FakeLibrary* l = state_->library(libraryIndex);
    if (!l)
        return -1;
    return l->requestCategory == -2 ? l->category : l->requestCategory;
}

int FakeMixer::LibraryIndexToCategoryId(int libraryIndex) {
    const FakeLibrary* l = state_->library(libraryIndex);
    return l ? l->category : -1;
}

IDataDecoder* FakeMixer::CreateDecoder() { return new FakeDecoder(state_); }
IDataEncoder* FakeMixer::CreateEncoder() { return new FakeEncoder(state_); }

std::string FakeMixer::GetTitle(int category, int entry) { return "lib " + str(category) + "/" + str(entry); }
std::string FakeMixer::GetTitle(int scene) { return "scene " + str(scene); }
void FakeMixer::SetTitle(const std::string& title, int category, int entry) {
    log("SetTitle(" + str(category) + "/" + str(entry) + " '" + title + "')");
}
void FakeMixer::SetTitle(const std::string& title, int scene) {
    log("SetTitle(" + str(scene) + " '" + title + "')");
}
std::string FakeMixer::GetComment(int scene) { return "comment " + str(scene); }
void FakeMixer::SetComment(const std::string& comment, int scene) {
    log("SetComment(" + str(scene) + " '" + comment + "')");
}
bool FakeMixer::GetProtect(int scene) { return scene % 2 == 1; }
void FakeMixer::SetProtect(bool protect, int scene) {
    log("SetProtect(" + str(scene) + " " + str(protect) + ")");
}
DateTime FakeMixer::GetDateTime(int scene) {
    DateTime d;
    d.year = static_cast<std::uint16_t>(scene);
    return d;
}
void FakeMixer::SetDateTime(DateTime d, int scene) { log("SetDateTime(" + str(scene) + " " + str(d.year) + ")"); }
std::string FakeMixer::GetLinkFileName(int scene) { return "link " + str(scene); }
void FakeMixer::SetLinkFileName(const std::string& name, int scene) {
    log("SetLinkFileName(" + str(scene) + " '" + name + "')");
}

void FakeMixer::initParameterConverterFactory(IMixer* other) {
    log("initParameterConverterFactory(" + other->GetMixerId() + ")");
    factory_ = std::make_unique<ParameterConverterFactory>();
}

void FakeMixer::ResetMixerMemory(IConversionDescription*) { log("ResetMixerMemory"); }

int FakeMixer::GetLibraryPreset(int category) {
    const auto it = state_->presets.find(category);
    return it == state_->presets.end() ? 0 : it->second;
}

int FakeMixer::GetLibraryStagingIndex(int category) {
    const auto it = state_->staging.find(category);
    return it == state_->staging.end() ? 0 : it->second;
}

void FakeMixer::SetCurrentLibraryMemory(std::string, int category, int entry, int otherCategory, int* result) {
    if (state_->failRecallOfEntry.count(entry))
        throw new MixerException("Failed to recall library", state_->id, 5);
    log("SetCurrentLibraryMemory(" + str(category) + " " + str(entry) + " " + str(otherCategory) + ")");
    *result = state_->refuseLibraryEntry.count(entry) ? -1 : 5;
}

void FakeMixer::StoreCurrentLibraryMemory(std::string, int category, int entry, int value) {
    state_->note("StoreCurrentLibraryMemory(" + str(category) + " " + str(entry) + ")");
    if (state_->failStoreOfEntry.count(entry))
        throw new MixerException("Failed to store library", state_->id, 6);
    log("StoreCurrentLibraryMemory(" + str(category) + " " + str(entry) + " " + str(value) + ")");
}

bool FakeMixer::StoreTitledLibraryMemory(std::string, int category, int entry, int value, const std::string& title) {
    if (!state_->titledStores)
        return false;
    if (state_->refuseTitledStoreOfEntry.count(entry)) {
        log("StoreTitledLibraryMemory refused(" + str(category) + " " + str(entry) + ")");
        return false;
    }
    state_->note("StoreCurrentLibraryMemory(" + str(category) + " " + str(entry) + ")");
    if (state_->failStoreOfEntry.count(entry))
        throw new MixerException("Failed to store library", state_->id, 6);
    log("StoreCurrentLibraryMemory(" + str(category) + " " + str(entry) + " " + str(value) + ")");
    log("StoreTitledLibraryMemory(" + str(category) + "/" + str(entry) + " '" + title + "')");
    return true;
}

std::vector<int> FakeMixer::GetLibrariesToConvert() { return GetLibrariesToSave(); }

void FakeMixer::PreLibraryConversionSetup() { log("PreLibraryConversionSetup"); }
void FakeMixer::PostLibraryConversionSetup() { log("PostLibraryConversionSetup"); }

void FakeMixer::LoadData(const QString& path) {
    log("LoadData");
    state_->loadedPath = path;
}

void FakeMixer::SaveData(const QString& folder, const QString& fileName) {
    log("SaveData");
    state_->savedFolder = folder;
    state_->savedName = fileName;
}

int FakeMixer::GetNameParameterNum() { return state_->nameLists; }

void FakeMixer::GetNameParameterList(int list, QStringList& names) {
    names << QString("names %1").arg(list);
}

void FakeMixer::SetNameParameterList(const QStringList& names) {
    log("SetNameParameterList(" + names.join(",").toStdString() + ")");
}

void FakeMixer::GetSceneList(unsigned& count, unsigned* numbers) {
    state_->sceneListRoomSeen = count;
    const std::size_t n = std::min<std::size_t>(count, state_->sceneList.size());
    for (std::size_t i = 0; i < n; ++i)
        numbers[i] = state_->sceneList[i];
    count = static_cast<unsigned>(n);
}

std::vector<std::string> FakeMixer::TakeLeftOut() {
    ++state_->notesTaken;
    std::vector<std::string> notes;
    notes.swap(state_->pendingNotes);
    return notes;
}

void FakeMixer::SetTraceSink(Sink sink, void* context) {
    ++state_->traceSinkCalls;
    state_->traceSink = sink;
    traceContext_ = context;
}

}  // namespace testing_support
