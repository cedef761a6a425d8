#pragma once

#include <string>
#include <vector>

// What the last conversion could not carry over, for the user to be told.
struct ConversionSummary {
    // Converted values a target model refused to take.
    int refusedValues = 0;
    // Records a model could not read or write.
    int refusedRecords = 0;
    // One text per thing a cap or a skip left out; the same texts were
    // reported as status while converting.
    std::vector<std::string> leftOut;
    // The run stopped at a cancel check: the target being converted, and any
    // after it, were not written. A cancel that came too late to stop the
    // run leaves this false, and the written file must be reported as such.
    bool cancelled = false;

    bool complete() const { return refusedValues == 0 && refusedRecords == 0 && leftOut.empty(); }
};
