// Stand-ins for the console's scene and library lists until the scene-list
// work lands: empty lists that answer as an empty console list would, and
// knobs through which tests make the factories and lists fail.
#pragma once

#include <cstdint>

struct LIST_STANDIN_CONTROL {
    bool failSceneList = false;      // createSceneListForNimbusConsole answers null
    bool failProxy = false;          // createProxySceneListForNimbusConsole answers null
    bool failLibraryList = false;    // createLibraryListForNimbusConsole answers null
    bool failCommunicator = false;   // createLibraryListForNimbusConsoleWithCommunicator answers null
    uint32_t initializeResult = 0;   // what library-list initialisation answers
    uint32_t modificationResult = 0; // what the scene list's watcher poll answers
    // What the last library-list initialisation was given as its folder.
    char lastPresetFolder[1024] = "";
    int liveLists = 0;               // stand-in lists not yet deleted
};

LIST_STANDIN_CONTROL& listStandins();
