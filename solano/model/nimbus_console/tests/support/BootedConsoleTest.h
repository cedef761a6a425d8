// A console booted once for every test of a suite; each test has its own
// builder (and so its own facades) over its memories.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "CollectionBuilder.h"
#include "ModelDataCollection.h"
#include "ModelDefineInterface.h"
#include "support/ConsoleRegistry.h"
#include "support/StandInRegistry.h"

namespace nimbus_test {

class BootedConsoleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registry_ = new ConsoleRegistry;
        ASSERT_TRUE(registry_->boot());
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(registry_->shutdown());
        delete registry_;
        registry_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, registry_);
        scope_ = std::make_unique<ScopedRegistry>(registry_);
        builder_ = std::make_unique<ModelFramework::ModelCoreCollectionBuilder>(12, &define_, 1, nullptr);
        ASSERT_EQ(0u, builder_->build(true));
        collection_ = builder_->getCollection();
        ASSERT_NE(nullptr, collection_);
    }
    void TearDown() override
    {
        builder_.reset();
        scope_.reset();
    }

    inline static ConsoleRegistry* registry_ = nullptr;
    UI::ModelDefineInterface define_;
    std::unique_ptr<ScopedRegistry> scope_;
    std::unique_ptr<ModelFramework::ModelCoreCollectionBuilder> builder_;
    ModelFramework::IModelDataCollection* collection_ = nullptr;
};

} // namespace nimbus_test
