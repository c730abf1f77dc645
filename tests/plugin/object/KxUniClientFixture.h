// A plug-in object built the way the host binding builds it, in a private HOME and
// behind a fake host callback, for the plug-in object's tests.
#pragma once

#include "KxFakeHost.h"
#include "KxTestHome.h"
#include "KxUniClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace kxtest {

class UniClientTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        client = std::make_unique<KxUniClient>(host.callback(), false);
    }
    void TearDown() override
    {
        client.reset();
        TempHomeTest::TearDown();
    }

    KxParameterObject& record(int paramId) { return *client->parameters.findByParamId(paramId); }
    float raw(int paramId) { return *record(paramId).value; }

    FakeHost host;
    std::unique_ptr<KxUniClient> client;
};

} // namespace kxtest
