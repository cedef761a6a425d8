// The scene list functions: store the current memory as a scene and recall
// a scene by its number ("N.NN") or a step keyword ("inc", "dec",
// "current"), list the scenes, find the scene before or after the current
// one, and read and write a scene's information values by key. Every
// function works on the process-wide scene list of the snapshot registry.
#pragma once

#include <cstdint>

namespace DeviceControl {
class IConsoleSceneList;
}

namespace UISnapshotAccessFunc {

// "%d.%02d" of number / 100 and number % 100.
uint32_t formatSceneNumber(uint32_t number, char* buffer, uint32_t size);
uint32_t store(uint32_t number, const char* first, const char* second, uint32_t value, bool flag1, bool flag2);
// 0x80000003 no such scene; 0x80000004 the recall was not sent; 0x80000000 any other failure.
uint32_t recall(const char* numberOrKeyword, const void* first, const void* second, bool flag, uint8_t option,
                uint32_t callerTask, uint16_t replyMailbox, uint16_t peerTask);
// +1, -1, 0, or 255 for a text that is no keyword.
int32_t getRecallDirection(const char* text);
uint32_t countScenes(uint32_t* count);
bool sceneHasValidData(const char* number);
// A text value is copied (at most the capacity, always terminated; a value
// cut short answers 0x80000005); any other value is read as an integer.
uint32_t getSnapshotInfoParam(uint32_t key, const uint32_t* indices, uint32_t indicesBytes, const char* number,
                              uint32_t* integer, char* text, uint32_t capacity);
uint32_t setSnapshotInfoParam(uint32_t key, const uint32_t* indices, uint32_t indicesBytes, const char* number,
                              uint32_t integer, const char* text, uint32_t textLength, bool noFile);
// One value of setSnapshotInfoParams, given as to setSnapshotInfoParam;
// result receives its own answer.
struct SnapshotInfoValue {
    uint32_t key = 0;
    const uint32_t* indices = nullptr;
    uint32_t indicesBytes = 0;
    uint32_t integer = 0;
    const char* text = nullptr;  // null: the integer is the value
    uint32_t textLength = 0;
    uint32_t result = 0;
};
// Several values of one scene's information with one rewrite of its file.
// A value refused on its own (an unknown key, too few indices, a value the
// information does not take) leaves the others to be written; the answer is
// 0 only when every value reached the file, else the first failure.
uint32_t setSnapshotInfoParams(const char* number, SnapshotInfoValue* values, uint32_t count);
uint32_t getSceneNumbers(uint32_t* numbers, uint32_t* slots, uint32_t capacity);
uint32_t getCurrentSceneNumber(char* buffer, uint32_t size);
uint32_t getCurrentSceneNumberValue();
// mode 1 wraps around; mode 2 answers 0x80000000 when there is no neighbour.
uint32_t findAdjacentScenes(uint32_t* previous, uint32_t* next, uint32_t mode);
uint32_t getNextSceneNumber(uint32_t* number, uint32_t mode);
uint32_t getPreviousSceneNumber(uint32_t* number, uint32_t mode);
uint32_t getSceneNumberText(char* buffer, uint32_t size, int32_t direction, uint32_t mode);

// The process-wide list as the console scene list, or null.
DeviceControl::IConsoleSceneList* consoleSceneList();

} // namespace UISnapshotAccessFunc
