#pragma once

#include <memory>
#include <string>

#include <QString>

#include "mixport/IDataCodec.h"
#include "mixport/IMixer.h"

// Small helpers shared by the engine's translation units.
namespace engine {

inline bool isModel(IMixer* model, const char* id) { return model->GetMixerId() == id; }
inline bool isKX40(IMixer* model) { return isModel(model, "KX40"); }
inline bool isEffectTypeCategory(int category) { return category >= 144 && category <= 173; }

// Model objects, decoders and encoders are released by their own Destroy.
struct Destroyer {
    template <class T>
    void operator()(T* object) const {
        if (object)
            object->Destroy();
    }
};
using MixerPtr = std::unique_ptr<IMixer, Destroyer>;
using DecoderPtr = std::unique_ptr<IDataDecoder, Destroyer>;
using EncoderPtr = std::unique_ptr<IDataEncoder, Destroyer>;

// Paths in error texts are Latin-1, as the status texts.
inline std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// The library entry cap of a KX40 target.
inline constexpr unsigned kKX40LibraryEntryCap = 600;
// The scene cap of a KX40 source, and the room for its scene list.
inline constexpr std::size_t kKX40SceneCap = 300;
inline constexpr std::size_t kKX40SceneListRoom = 1001;

}  // namespace engine
