// The console's working folder, its folder aliases, the INI file,
// the descriptor-folder search and the reset-on-start request. Paths are
// 8-bit texts with '/' separators in fixed buffers whose size counts the
// terminator; every function answers a 32-bit result word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MMS {
class IField;
}

// Longest path the working folder, the aliases and the INI path may reach.
// (Linux home folders are long; the console's own limit of 260 is too short.)
constexpr uint32_t PLFU_PATH_SIZE = 1024;
constexpr uint32_t PLFU_NAME_PATH_SIZE = 260;

// The folder of the program's settings: "Working/" in the user's settings
// folder. The INI file lies here, whatever folder the console works in.
uint32_t plfu_getSettingsFolder(char* buffer, uint32_t size);
// The folder the console works in: "Working/" in this process's working
// area once one is open (see plfu_openWorkingArea), else the settings folder.
uint32_t plfu_getWorkingFolder(char* buffer, uint32_t size);
// The working area of this process: a folder of its own, made new and owner
// only under the system's temporary folder, so that two processes never
// work in one folder. Opened once (later calls answer 0 and keep it) and
// removed when the process exits normally, or by plfu_closeWorkingArea.
// While it is open the process holds it open and locked, and the console
// reaches it through that descriptor; where the system gives no path to an
// open folder, an area is refused in a temporary folder whose names other
// users may swap (0x80000004, the reason in *problem). Areas of this user
// that earlier processes left behind are removed first.
// Removal goes by descriptors, never follows a link and removes nothing
// when the area's name no longer leads to the folder that was made.
uint32_t plfu_openWorkingArea(std::string* problem = nullptr);
uint32_t plfu_closeWorkingArea();
// The path the console reaches the open area by (without '/' at its end);
// false when none is open.
bool plfu_getWorkingArea(std::string* area);
// Where the open area lies: its name in the temporary folder.
bool plfu_getWorkingAreaLocation(std::string* area);
// Removes the areas of this user in the folder whose process has ended
// (their lock is free), never following a link and never touching another
// user's; *removed counts them.
uint32_t plfu_removeAbandonedAreas(const char* temporary, uint32_t* removed);
uint32_t plfu_buildFolderTable();
uint32_t plfu_prepareSystemlogFolders();
const char* plfu_getFolderPath(const char* name);
const char* plfu_getFolderName(const char* path);
const char* plfu_getSystemlogPath(const char* name, uint32_t index);
const char* plfu_getSystemlogFolderName(const char* path);
// The folder descriptor folders are resolved against: the program's own
// folder with a trailing '/', whatever the current directory is.
uint32_t plfu_getProgramFolder(char* folder, uint32_t folderSize, char* name, uint32_t nameSize);

uint32_t plfu_collapseSlashes(char* text);
uint32_t plfu_removeDotSegments(char* text);
uint32_t plfu_resolveParentSegments(char* text);
uint32_t plfu_copyDown(char* destination, const char* source);
uint32_t plfu_appendBounded(uint32_t size, const char* text, char* buffer, uint32_t maximum);
uint32_t plfu_ensureTrailingSlash(uint32_t size, uint32_t* length, char* buffer);

uint32_t plfu_getIniPath(char* buffer, uint32_t size, uint32_t kind);
// The value of key in section of an INI text (length bytes, NUL bytes are
// characters like any other); false when there is none.
bool plfu_findIniValue(const char* text, size_t length, const char* section, const char* key, std::string* value);
uint32_t plfu_readIniStringAt(const char* key, uint32_t keySize, char* value, uint32_t valueSize, uint32_t kind);
uint32_t plfu_readIniString(const char* key, uint32_t keySize, char* value, uint32_t valueSize);
uint32_t plfu_writeIniStringAt(const char* key, uint32_t keySize, const char* value, uint32_t kind);
uint32_t plfu_writeIniString(const char* key, uint32_t keySize, const char* value);

uint32_t plfu_readDescriptorFolder(uint32_t kind, uint32_t* length, char* buffer, uint32_t size);
uint32_t plfu_findDescriptorFile(char* buffer, uint32_t size, const char* fileName);
uint32_t plfu_makeDescriptorFileName(char* buffer, uint32_t* length, uint32_t size, const char* functionName,
                                     const char* baseName);

uint32_t plfu_deleteFolderContents(const char* path, uint32_t size);
uint32_t plfu_clearWorkingSubfolder(uint32_t size, const char* workingFolder, const char* name, uint32_t nameSize,
                                    const char* subName, uint32_t subNameSize);
uint32_t plfu_clearWorkingData(bool scenes, bool presets, bool currentData);
uint32_t plfu_requestWorkingReset(bool scenes, bool presets, bool currentData, bool maintenance);
uint32_t plfu_applyWorkingReset(uint32_t* flags, bool deleteFile, void (*maintenance)());
uint32_t plfu_recoverListBackups();

namespace DeviceControl {

// The root loader record: built on the caller's stack, owns nothing.
class XmlFileBuilder {
public:
    virtual ~XmlFileBuilder() = default;
    MMS::IField* field = nullptr;
    const char* fileName = nullptr;
    uint32_t fileNameSize = 0;
    const char* functionName = nullptr;
    uint32_t functionNameSize = 0;
    const char* rootId = nullptr;
    uint32_t rootIdSize = 0;

    uint32_t load(MMS::IField* target, bool finishOnly);
    uint32_t setAndLoad(const char* file, uint32_t fileSize, const char* root, uint32_t rootSize, bool finishOnly);
};

} // namespace DeviceControl
