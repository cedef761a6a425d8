#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ConsoleBoot.h"

namespace testing_support {

// The console software inside a test program needs the program's
// application object; it ends, with every task joined, before the object
// goes. Register one per program:
//   ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("name"));
class KX40ConsoleProcess : public ::testing::Environment {
public:
    explicit KX40ConsoleProcess(const char* name) : name_(name) {}
    void SetUp() override {
        argv_[0] = name_.data();
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override {
        Kx40Host::shutdownConsole();
        app_.reset();
    }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace testing_support
