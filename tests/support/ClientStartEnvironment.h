// The process-wide start-up the client does before its first window or request: common
// controls and Windows Sockets. A test program registers it once as a global environment.
#pragma once

#include <gtest/gtest.h>

class ClientStartEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
};
