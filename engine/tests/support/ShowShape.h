#pragma once

namespace testing_support {

// How much of a benchmark show is filled: the first `scenes` scenes, and of
// every library the first `entriesPerLibrary` user entries (all of them when
// -1).
struct ShowShape {
    int scenes = 300;
    int entriesPerLibrary = -1;
};

}  // namespace testing_support
