#pragma once

#include <vector>

#include "PairOptions.h"
#include "mixport/IConversionDescription.h"

namespace engine {

// The caller's request as the models of one pair see it: an option of the
// pair that the request lacks answers its default; a key the request holds,
// and any key that is no option of the pair, answers as the request does.
// Everything else is the request's own.
class PairRequest : public IConversionDescription {
public:
    PairRequest(IConversionDescription* request, std::vector<PairOption> options);

    IConversionSource* source() override;
    int targetCount() override;
    IConversionTarget* target(int index) override;
    int fromScene() override;
    int toScene() override;
    int option(QString key) override;
    void setLibraryConvert(bool on) override;
    void setCategory(int category) override;

private:
    IConversionDescription* request_;
    std::vector<PairOption> options_;
    // The length of each option's key, so that most keys are told apart by
    // their length alone (the models ask for options while they convert).
    std::vector<int> keyLengths_;
};

}  // namespace engine
