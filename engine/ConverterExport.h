#pragma once

// Marks what the engine library exports.
#define CONVERTER_EXPORT __attribute__((visibility("default")))
