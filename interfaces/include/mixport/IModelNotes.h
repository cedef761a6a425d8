#pragma once

#include <string>
#include <vector>

#include "mixport/InterfaceExport.h"

// What a model read or wrote only in part, in words a user understands: the
// extra bytes of a newer record layout it could not place, a record that
// came twice, an entry it had no room for. A model that can lose data this
// way implements this beside IMixer; the engine asks for it with
// dynamic_cast after each step and names every text in the summary, so a
// run with such a loss is never reported as complete.
class MIXPORT_INTERFACE IModelNotes {
public:
    virtual ~IModelNotes() = default;
    // The texts gathered since the last call; the model forgets them.
    virtual std::vector<std::string> TakeLeftOut() = 0;
};
