// The INI file of the program (one section named after the program), the
// descriptor-folder search and the root loader record.
#include "plfu_paths.h"

#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "fsw.h"

namespace {

constexpr const char* kDescriptorDefault = "./KX40/Descriptor";

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string programBaseName()
{
    char name[PLFU_NAME_PATH_SIZE] = "";
    plfu_getProgramFolder(nullptr, 0, name, sizeof name);
    std::string base = name;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    return base;
}

bool isDescriptorKey(const char* key)
{
    return std::strcmp(key, "DESCRIPTOR_RELATIVE_PATH_UNIT") == 0
           || std::strcmp(key, "DESCRIPTOR_RELATIVE_PATH_COMMON") == 0;
}

bool readIni(const std::string& path, const std::string& section, const char* key, std::string* value)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return plfu_findIniValue(all.data(), all.size(), section.c_str(), key, value);
}

bool writeIni(const std::string& path, const std::string& section, const char* key, const char* value)
{
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    int sectionAt = -1, keyAt = -1, sectionEnd = int(lines.size());
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string t = trim(lines[i]);
        if (!t.empty() && t.front() == '[') {
            const size_t close = t.find(']');
            const bool match =
                close != std::string::npos && strcasecmp(t.substr(1, close - 1).c_str(), section.c_str()) == 0;
            if (sectionAt >= 0 && sectionEnd == int(lines.size()) && !match)
                sectionEnd = i;
            if (match && sectionAt < 0)
                sectionAt = i;
            continue;
        }
        const size_t eq = t.find('=');
        if (sectionAt >= 0 && sectionEnd == int(lines.size()) && keyAt < 0 && eq != std::string::npos
            && strcasecmp(trim(t.substr(0, eq)).c_str(), key) == 0)
            keyAt = i;
    }
    const std::string entry = std::string(key) + "=" + value;
    if (keyAt >= 0)
        lines[keyAt] = entry;
    else if (sectionAt >= 0)
        lines.insert(lines.begin() + sectionEnd, entry);
    else {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::ostringstream out;
    for (const std::string& l : lines)
        out << l << '\n';
    const std::string text = out.str();
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

} // namespace

// Sections and keys match without regard to case, as the console's INI
// functions do. The first matching key of the first matching section wins.
bool plfu_findIniValue(const char* text, size_t length, const char* section, const char* key, std::string* value)
{
    if (text == nullptr || section == nullptr || key == nullptr || value == nullptr)
        return false;
    bool inSection = false;
    size_t start = 0;
    while (start < length) {
        const char* lineEnd = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
        const size_t end = lineEnd ? size_t(lineEnd - text) : length;
        const std::string t = trim(std::string(text + start, end - start));
        start = end + 1;
        if (t.empty() || t[0] == ';')
            continue;
        if (t.front() == '[') {
            const size_t close = t.find(']');
            inSection = close != std::string::npos && strcasecmp(t.substr(1, close - 1).c_str(), section) == 0;
            continue;
        }
        const size_t eq = t.find('=');
        if (inSection && eq != std::string::npos && strcasecmp(trim(t.substr(0, eq)).c_str(), key) == 0) {
            *value = trim(t.substr(eq + 1));
            return true;
        }
    }
    return false;
}

uint32_t plfu_getIniPath(char* buffer, uint32_t size, uint32_t kind)
{
    if (buffer == nullptr || size == 0 || kind > 2)
        return 0x80000001;
    char folder[PLFU_PATH_SIZE] = "";
    if (kind == 0) {
        plfu_getProgramFolder(folder, sizeof folder, nullptr, 0);
    } else if (plfu_getSettingsFolder(folder, sizeof folder) != 0) {
        return 0x80000002;
    }
    const std::string path = std::string(folder) + programBaseName() + ".ini";
    if (path.size() >= PLFU_PATH_SIZE || path.size() >= size)
        return 0x80000002;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

uint32_t plfu_readIniStringAt(const char* key, uint32_t keySize, char* value, uint32_t valueSize, uint32_t kind)
{
    if (key == nullptr || keySize == 0 || value == nullptr || valueSize == 0)
        return 0x80000001;
    char path[PLFU_PATH_SIZE] = "";
    std::string text;
    if (plfu_getIniPath(path, sizeof path, kind) != 0 || !readIni(path, programBaseName(), key, &text))
        text.clear();
    if (text.empty()) {
        if (!isDescriptorKey(key))
            return 0x8000000a;
        text = kDescriptorDefault;
    }
    // A value (or the default) that does not fit the caller's buffer is
    // refused, never written past its end.
    if (text.size() >= valueSize) {
        value[0] = '\0';
        return 0x8000000a;
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    return 0;
}

uint32_t plfu_readIniString(const char* key, uint32_t keySize, char* value, uint32_t valueSize)
{
    return plfu_readIniStringAt(key, keySize, value, valueSize, 2);
}

uint32_t plfu_writeIniStringAt(const char* key, uint32_t keySize, const char* value, uint32_t kind)
{
    if (key == nullptr || keySize == 0 || value == nullptr)
        return 0x8000000a;
    char path[PLFU_PATH_SIZE] = "";
    if (plfu_getIniPath(path, sizeof path, kind) != 0)
        return 0x8000000a;
    return writeIni(path, programBaseName(), key, value) ? 0 : 0x8000000a;
}

uint32_t plfu_writeIniString(const char* key, uint32_t keySize, const char* value)
{
    return plfu_writeIniStringAt(key, keySize, value, 2);
}

uint32_t plfu_readDescriptorFolder(uint32_t kind, uint32_t* length, char* buffer, uint32_t size)
{
    if (kind > 1 || length == nullptr || buffer == nullptr || size == 0)
        return 0x80000002;
    const char* key = kind == 0 ? "DESCRIPTOR_RELATIVE_PATH_UNIT" : "DESCRIPTOR_RELATIVE_PATH_COMMON";
    if (plfu_readIniString(key, uint32_t(std::strlen(key) + 1), buffer, size) != 0)
        return 0x80000006;
    *length = uint32_t(std::strlen(buffer));
    return 0;
}

uint32_t plfu_findDescriptorFile(char* buffer, uint32_t size, const char* fileName)
{
    if (buffer == nullptr || size == 0)
        return 0x80000002;
    if (fileName == nullptr) {
        buffer[0] = '\0';
        return 0x80000006;
    }
    for (uint32_t kind = 0; kind < 2; ++kind) {
        char folder[PLFU_PATH_SIZE] = "";
        uint32_t length = 0;
        if (plfu_readDescriptorFolder(kind, &length, folder, sizeof folder) != 0 || length == 0)
            continue;
        // Relative folders belong to the program, not to wherever it was started from.
        std::string dir;
        if (folder[0] != '/') {
            char program[PLFU_PATH_SIZE] = "";
            plfu_getProgramFolder(program, sizeof program, nullptr, 0);
            dir = program;
        }
        dir += folder;
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
            dir.pop_back();
        uint32_t attributes = 0;
        if (fsw_getAttributes(&attributes, dir.c_str()) != 0 || !(attributes & FSW_ATTR_DIRECTORY))
            continue;
        const std::string file = dir + "/" + fileName;
        if (fsw_getAttributes(&attributes, file.c_str()) != 0 || (attributes & FSW_ATTR_DIRECTORY))
            continue;
        if (dir.size() >= size)
            break;
        std::memcpy(buffer, dir.c_str(), dir.size() + 1);
        return 0;
    }
    buffer[0] = '\0';
    return 0x80000006;
}

uint32_t plfu_makeDescriptorFileName(char* buffer, uint32_t* length, uint32_t size, const char* functionName,
                                     const char* baseName)
{
    if (functionName == nullptr || baseName == nullptr || buffer == nullptr || length == nullptr)
        return 0x80000000;
    static const struct {
        const char* function;
        const char* suffix;
    } cards[] = {{"CardSetup", "setup"}, {"CardStatus", "status"}, {"CardLocal", "local"}};
    const char* suffix = nullptr;
    for (const auto& c : cards)
        if (std::strcmp(c.function, functionName) == 0)
            suffix = c.suffix;
    const int n = suffix ? std::snprintf(buffer, size, "%s_%s.xml", baseName, suffix)
                         : std::snprintf(buffer, size, "%s.xml", baseName);
    if (n < 0 || uint32_t(n) >= size)
        return 0x80000000;
    *length = uint32_t(n) + 1;
    return 0;
}

uint32_t DeviceControl::XmlFileBuilder::load(MMS::IField* target, bool finishOnly)
{
    if (target == nullptr || fileName == nullptr || rootId == nullptr)
        return 0x80000002;
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_findDescriptorFile(folder, sizeof folder, fileName) != 0)
        return 0x80000006;
    MMS::FieldDefinitionTarget definition(*target);
    const uint32_t r = mms_loadDefinitionXml(&definition, functionName, functionNameSize, rootId, rootIdSize, folder,
                                             uint32_t(std::strlen(folder) + 1), fileName, fileNameSize,
                                             finishOnly ? 2 : 3, nullptr, 0);
    return (r & 0x80000000u) ? 0x80000001 : r;
}

uint32_t DeviceControl::XmlFileBuilder::setAndLoad(const char* file, uint32_t fileSize, const char* root,
                                                   uint32_t rootSize, bool finishOnly)
{
    fileName = file;
    fileNameSize = fileSize;
    rootId = root;
    rootIdSize = rootSize;
    return load(field, finishOnly);
}
