// Makes a KX40 model object over a console. The real console plugs in here
// once it is booted; tests pass a fake.
#pragma once

#include "KX40Mixer.h"

namespace kx40 {

// The object answers IMixer and IModelNotes and is released with Destroy().
// Throws MixerException* when the console does not come up.
IMixer* CreateKx40Model(Kx40::Kx40Console& console);
// The same over a console the object owns and releases with itself.
IMixer* CreateKx40Model(std::unique_ptr<Kx40::Kx40Console> console);

}  // namespace kx40
