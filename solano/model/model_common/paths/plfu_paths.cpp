// Working folder, folder aliases and path texts.
#include "plfu_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct Alias {
    const char* name;
    uint32_t nameSize;
    char path[PLFU_PATH_SIZE];
};

Alias g_aliases[6] = {
    {"Snapshot", 9, ""}, {"Preset", 7, ""}, {"Backup", 7, ""},
    {"Eventlog", 9, ""}, {"Systemlog", 10, ""}, {"AutoSyncDebug", 14, ""},
};
char g_systemlog[2][PLFU_PATH_SIZE];
std::mutex g_tableMutex;
// QSettings keeps a process-wide cache of the files it has read; tasks ask
// for the working folder at once, so they build their settings one at a time.
std::mutex g_settingsMutex;

uint32_t normalise(char* path)
{
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    uint32_t r = plfu_collapseSlashes(path);
    if (r == 0)
        r = plfu_removeDotSegments(path);
    if (r == 0)
        r = plfu_resolveParentSegments(path);
    return r;
}

} // namespace

namespace {

uint32_t copyFolder(const std::string& folder, char* buffer, uint32_t size)
{
    if (folder.size() >= PLFU_PATH_SIZE)
        return 0x80000002;
    const size_t copied = std::min<size_t>(folder.size(), size - 1);
    std::memcpy(buffer, folder.data(), copied);
    buffer[copied] = '\0';
    return folder.size() >= size ? 0x80000003 : 0;
}

} // namespace

uint32_t plfu_getSettingsFolder(char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0x80000001;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        QString organisation = QStringLiteral("Orbalt/") + QCoreApplication::applicationName();
        organisation.remove(QLatin1Char(' '));
        const QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisation,
                                 QStringLiteral("application"));
        // The separator before "Working/" is '/': on this system a backslash
        // is a character of the name.
        folder = QFileInfo(settings.fileName()).absolutePath().toStdString() + "/Working/";
    }
    return copyFolder(folder, buffer, size);
}

uint32_t plfu_getWorkingFolder(char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0x80000001;
    std::string area;
    if (!plfu_getWorkingArea(&area))
        return plfu_getSettingsFolder(buffer, size);
    return copyFolder(area + "/Working/", buffer, size);
}

uint32_t plfu_buildFolderTable()
{
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_getWorkingFolder(folder, sizeof folder) != 0)
        folder[0] = '\0';
    const size_t length = std::strlen(folder);
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (Alias& a : g_aliases) {
        a.path[0] = '\0';
        // The folder, a separator and the name (its size counts the
        // terminator) must fit the path buffer.
        if (length + 1 + a.nameSize > PLFU_PATH_SIZE)
            return 0x80000002;
        std::string path = folder;
        if (!path.empty())
            path += '/';
        path += a.name;
        std::memcpy(a.path, path.c_str(), path.size() + 1);
        const uint32_t r = normalise(a.path);
        if (r != 0)
            return r;
    }
    return 0;
}

uint32_t plfu_prepareSystemlogFolders()
{
    const uint32_t r = plfu_buildFolderTable();
    if (r != 0)
        return r;
    const char* log = plfu_getFolderPath("Systemlog");
    if (log == nullptr)
        return 0x80000000;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const char* parts[2] = {"/dsp_A", "/dsp_B"};
    for (int i = 0; i < 2; ++i) {
        if (std::strlen(log) + std::strlen(parts[i]) + 1 > PLFU_PATH_SIZE)
            return 0x80000002;
        std::strcpy(g_systemlog[i], log);
        std::strcat(g_systemlog[i], parts[i]);
    }
    return 0;
}

const char* plfu_getFolderPath(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (const Alias& a : g_aliases)
        if (std::strcmp(a.name, name) == 0)
            return a.path[0] ? a.path : nullptr;
    return nullptr;
}

const char* plfu_getFolderName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (const Alias& a : g_aliases)
        if (a.path[0] && std::strncmp(a.path, path, PLFU_PATH_SIZE) == 0)
            return a.name[0] ? a.name : nullptr;
    return nullptr;
}

const char* plfu_getSystemlogPath(const char* name, uint32_t index)
{
    if (name != nullptr && std::strcmp(name, "Systemlog") == 0) {
        if (index > 1)
            return nullptr;
        std::lock_guard<std::mutex> lock(g_tableMutex);
        return g_systemlog[index][0] ? g_systemlog[index] : nullptr;
    }
    return plfu_getFolderPath(name);
}

const char* plfu_getSystemlogFolderName(const char* path)
{
    if (path != nullptr) {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (const char* log : g_systemlog)
            if (log[0] && std::strcmp(log, path) == 0)
                return "Systemlog";
    }
    return plfu_getFolderName(path);
}

uint32_t plfu_getProgramFolder(char* folder, uint32_t folderSize, char* name, uint32_t nameSize)
{
    if (folder == nullptr && name == nullptr)
        return 0x80000001;
    char exe[PLFU_PATH_SIZE] = "";
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, size_t(n)) : std::string();
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (folder) {
        if (dir.size() >= folderSize)
            return 0x8000000a;
        std::memcpy(folder, dir.c_str(), dir.size() + 1);
    }
    if (name) {
        if (base.size() >= nameSize)
            return 0x8000000a;
        std::memcpy(name, base.c_str(), base.size() + 1);
    }
    return 0;
}

// ------------------------------------------------------------ path texts

uint32_t plfu_collapseSlashes(char* text)
{
    if (text == nullptr)
        return 0x80000001;
    char* out = text;
    for (const char* in = text; *in;) {
        if (*in == '/') {
            while (*in == '/')
                ++in;
            if (*in == '\0')
                break;
            *out++ = '/';
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return 0;
}

uint32_t plfu_removeDotSegments(char* text)
{
    if (text == nullptr)
        return 0x80000001;
    char* out = text;
    const char* in = text;
    while (*in) {
        const bool atSegment = in == text || in[-1] == '/';
        if (atSegment && in[0] == '.' && in[1] == '/') {
            in += 2;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
    const size_t length = std::strlen(text);
    if (length >= 2 && std::strcmp(text + length - 2, "/.") == 0)
        text[length - 2] = '\0';
    return 0;
}

uint32_t plfu_resolveParentSegments(char* text)
{
    if (text == nullptr)
        return 0x80000001;
    for (;;) {
        char* up = std::strstr(text, "/../");
        if (up == nullptr)
            return 0;
        char* start = up;
        while (start > text && start[-1] != '/')
            --start;
        plfu_copyDown(start, up + 4);
    }
}

uint32_t plfu_copyDown(char* destination, const char* source)
{
    if (destination == nullptr || source == nullptr)
        return 0x80000001;
    std::memmove(destination, source, std::strlen(source) + 1);
    return 0;
}

uint32_t plfu_appendBounded(uint32_t size, const char* text, char* buffer, uint32_t maximum)
{
    if (text == nullptr || buffer == nullptr || size == 0)
        return 0x80000001;
    const void* end = std::memchr(buffer, '\0', size);
    if (end == nullptr)
        return 0x80000002;
    const size_t used = static_cast<const char*>(end) - buffer;
    const size_t add = std::min<size_t>(std::strlen(text), maximum);
    if (used + add + 1 > size)
        return 0x80000002;
    std::memcpy(buffer + used, text, add);
    buffer[used + add] = '\0';
    return 0;
}

uint32_t plfu_ensureTrailingSlash(uint32_t size, uint32_t* length, char* buffer)
{
    if (buffer == nullptr || length == nullptr)
        return 0x80000001;
    *length = uint32_t(std::strlen(buffer));
    if (*length == 0 || buffer[*length - 1] == '/' || buffer[*length - 1] == '\\')
        return 0;
    if (*length >= size - 1)
        return 0x80000000;
    buffer[(*length)++] = '/';
    buffer[*length] = '\0';
    return 0;
}
