// Bounded text formatting, number parsing, string and memory routines of the
// console software's base library. Every routine honours the sizes it is given
// and answers a 32-bit result word: 0 for success, small positive values for
// success with a remark, 0x8000xxxx for failures.
#pragma once

#include <cstdarg>
#include <cstdint>

// Result words shared by the routines below.
constexpr uint32_t OLIB_OK = 0;
constexpr uint32_t OLIB_E_ARG = 0x80000001;        // missing argument (parsers)
constexpr uint32_t OLIB_E_CHAR = 0x80000002;       // bad character or overflow
constexpr uint32_t OLIB_E_BADARG = 0x80000003;     // missing or bad argument
constexpr uint32_t OLIB_E_NOTFOUND = 0x80000004;   // terminator or character not within the bound
constexpr uint32_t OLIB_E_TRUNCATED = 0x80000005;  // text cut to fit

// A length argument of this value means "up to the terminator".
constexpr uint32_t OLIB_UNBOUNDED = 0xFFFFFFFFu;

// Number kinds reported by the parsers.
constexpr int32_t OLIB_NUM_UNSIGNED = 0;  // non-negative integer (unsigned 32-bit)
constexpr int32_t OLIB_NUM_SIGNED = 1;    // negative integer (signed 32-bit)
constexpr int32_t OLIB_NUM_FLOAT = 2;     // 32-bit float

// True for the failure range of a result word (bit 31 set).
constexpr bool olib_failed(uint32_t result) { return (result & 0x80000000u) != 0; }

// Formatted output with the library's own small grammar: "%" [+-0]* [width]
// then d, u, x, X, c or s; no precision, no length modifier. Every conversion
// but 's' takes one 32-bit argument (int or unsigned int); 's' takes a
// const char* (null prints as the empty text). Another letter after '%' is
// printed as itself and takes no argument. At most size - 1 characters are
// stored and the text is always terminated; written (optional) receives the
// number stored. 0x80000000 for a null buffer, a null format or size 0.
uint32_t olib_vsnprintf(char* buffer, uint32_t size, uint32_t* written, const char* format, va_list args);
uint32_t olib_snprintf(char* buffer, uint32_t size, uint32_t* written, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Reads a number (hexadecimal "0x.."/"x..", octal "0..", or decimal with an
// optional sign, fraction and exponent; C suffixes f, u, l, ul cut off) from
// at most length characters. value (optional) receives the unsigned, signed
// or float bits, kind the number kind. Answers 0 when the text ended with a
// terminator within the length, 1 when it ran to the length, 0x80000001 for
// missing arguments or length 0, 0x80000002 for a bad character (value and
// kind then unwritten).
uint32_t olib_parseNumber(uint32_t* value, int32_t* kind, const char* text, uint32_t length);

// strtol/strtoul over at most length characters (blanks and sign included).
// Base 0 or 2..36. value always receives the number; end (optional) the first
// character not consumed. Overflow saturates and answers 0x80000002
// (0x80000003 for a signed underflow).
uint32_t olib_strtol(int32_t* value, const char* text, const char** end, int base, uint32_t length);
uint32_t olib_strtoul(uint32_t* value, const char* text, const char** end, int base, uint32_t length);

// Skips spaces and tabs, then one '+' or '-', within remaining characters.
// Answers -1 after a '-', else 0; position receives the first character after
// them. Does nothing and answers 0 for a null argument.
int olib_skipBlanksAndSign(const char* text, const char** position, uint32_t remaining);

// Length counted up to max; 0 for a null text.
uint32_t olib_strnlen(const char* text, uint32_t max);
// Length when a terminator lies within the first n bytes; else length = n and
// 0x80000004. Null text or output: length 0 and 0x80000003.
uint32_t olib_strlenWithin(const char* text, uint32_t n, uint32_t* length);
// Length when a terminator lies within the first n + 1 bytes (a terminator at
// index n gives n); else length = n and 0x80000004. Null text or output:
// length 0 and 0x80000003.
uint32_t olib_strlenUpTo(const char* text, uint32_t n, uint32_t* length);
// Compares at most n characters as signed 8-bit values, stopping after a
// common terminator: 0 equal, 1 a greater, 2 a smaller; 0x80000003 for a null
// text or n = 0.
uint32_t olib_strncmp(const char* a, const char* b, uint32_t n);
// Compares until a difference or both ends and answers the difference of the
// last compared characters (0 = equal), 1 when either text is missing. In
// double-byte mode a lead byte 0x81-0x9F or 0xE0-0xFC forms one character
// with the byte after it; a lead byte before the terminator ends the
// comparison at that character.
int olib_strcmp(const char* a, const char* b);
// Double-byte mode of olib_strcmp; off until switched on.
void olib_setDoubleByteMode(bool on);
bool olib_isDoubleByteMode();
// Copies at most size - 1 characters and always terminates; 0x80000005 when
// the source was longer, 0x80000003 for a null pointer or size 0.
uint32_t olib_strcpySized(char* destination, uint32_t size, const char* source);
// Copies up to the terminator but at most n characters, then terminates
// (needs n + 1 bytes): 0, or 5 when n characters were copied; 0x80000003 for
// a null pointer or n = 0.
uint32_t olib_strncpy(char* destination, const char* source, uint32_t n);
// First position of c among the first n + 1 characters, stopping at the
// terminator (searching for the terminator finds it): 0; 0x80000004 with a
// null position when absent; 0x80000003 for a null position argument, or with
// a null position for a null text or n = 0.
uint32_t olib_strnchr(const char* text, char c, uint32_t n, const char** position);

// Fills n bytes with the low 8 bits of value; 0x80000003 for null or n = 0.
uint32_t olib_memset(void* buffer, int value, uint32_t n);
// Copies n bytes (overlapping ranges allowed); 0x80000003 for a null pointer.
uint32_t olib_memcpy(void* destination, const void* source, uint32_t n);
// Compares n bytes as unsigned values: 0 equal, 1 a greater, 2 a smaller;
// 0x80000003 for a null pointer.
uint32_t olib_memcmp(const void* a, const void* b, uint32_t n);
// Reverses width bytes in place (width 1, 2, 4 or 8; 1 changes nothing);
// 0x80000003 for a null pointer or another width.
uint32_t olib_swapBytes(void* value, uint32_t width);

// Character tests.
bool olib_isDigit(int c);      // '0'..'9'
bool olib_isLower(int c);      // 'a'..'z'
int olib_toLower(int c);       // 'A'..'Z' to lower case, others unchanged
bool olib_isBlank(int c);      // space or tab
bool olib_isPrintable(int c);  // 32..126
uint32_t olib_identity(uint32_t v);
