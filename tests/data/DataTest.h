#pragma once
// Every data test reads the miniature assets folder with its own project settings.

#include "TestTypes.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"

#include <gtest/gtest.h>

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Resources::SetRoot(FixtureRoot());
        ASSERT_TRUE(platform::LoadGlobalProjectSettings());
    }
    void TearDown() override {
        platform::Resources::Clear();
        platform::ProjectSettings::SetGlobal(platform::ProjectSettings());
    }
};
