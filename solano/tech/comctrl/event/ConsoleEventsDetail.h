// Helpers shared by the readers and the decoders of event texts.
#pragma once

#include "ConsoleEvents.h"

namespace ComControl::detail {

// Walks the items of a text and hands each to f(name, nameLength, value,
// valueLength); stops at the first malformed item or when f says so.
template <class F>
void eachItem(const char* text, F f)
{
    if (text == nullptr)
        return;
    const char* at = text;
    for (;;) {
        const char *name = nullptr, *value = nullptr;
        uint32_t nameLength = 0, valueLength = 0, advance = 0;
        if (event_getNextParam(&name, &nameLength, &value, &valueLength, at, 0, &advance) != 0)
            return;
        if (!f(name, nameLength, value, valueLength))
            return;
        at += advance;
    }
}

} // namespace ComControl::detail
