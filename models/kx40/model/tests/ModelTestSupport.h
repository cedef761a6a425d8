// A KX40 model over a fresh fake console, for the model's rule tests.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FakeKx40Console.h"
#include "KX40Mixer.h"
#include "Kx40Model.h"
#include "mixport/IConversionDescription.h"
#include "utilities/Exceptions.h"

namespace kx40_test {

struct ModelDeleter {
    void operator()(kx40::KX40Mixer* m) const { m->Destroy(); }
};
using ModelPtr = std::unique_ptr<kx40::KX40Mixer, ModelDeleter>;

// Ready as the engine makes it ready.
inline ModelPtr makeModel(FakeKx40Console& console) {
    ModelPtr model(static_cast<kx40::KX40Mixer*>(kx40::CreateKx40Model(console)));
    model->Ready();
    return model;
}

// A request whose source is of the given file type.
class SourceOnly : public IConversionDescription, public IConversionSource {
public:
    explicit SourceOnly(std::string type) : type_(std::move(type)) {}
    IConversionSource* source() override { return this; }
    int targetCount() override { return 0; }
    IConversionTarget* target(int) override { return nullptr; }
    int fromScene() override { return 0; }
    int toScene() override { return 300; }
    int option(QString key) override { return options.count(key) ? options[key] : -1; }
    void setLibraryConvert(bool) override {}
    void setCategory(int) override {}
    std::wstring path() override { return L"show." + std::wstring(type_.begin(), type_.end()); }
    std::string type() override { return type_; }
    std::map<QString, int> options;

private:
    std::string type_;
};

// Runs f and expects a MixerException* or IOException* (taken into ownership);
// returns its text, or "<none>" when nothing was thrown.
template <class F>
std::string thrownText(F&& f) {
    try {
        f();
    } catch (ConverterException* raw) {
        const std::unique_ptr<ConverterException> e(raw);
        return e->what();
    }
    return "<none>";
}

}  // namespace kx40_test
