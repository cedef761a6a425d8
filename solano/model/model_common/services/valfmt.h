// Value formatting of the parameter-value expressions: table snapping and
// positions, fixed-point display texts and numbers with an SI prefix.
#pragma once

#include <cstdint>

uint32_t valfmt_searchTable(const int16_t* table, uint32_t count, int32_t value, uint32_t mode);
int16_t valfmt_snapToTable(const int16_t* table, uint32_t count, int32_t value, uint32_t mode);
double valfmt_tablePosition(const int16_t* table, uint32_t count, int32_t value);
uint32_t valfmt_formatFixed(char* buffer, uint32_t size, int16_t value, uint32_t decimals, uint32_t encoding);
uint32_t valfmt_encodeDecimals(char* text, uint32_t size, uint32_t decimals, uint32_t encoding);
double valfmt_parseSiNumber(const char* text, uint32_t maximum, uint32_t* error);
uint32_t valfmt_countDigits(uint32_t value);
