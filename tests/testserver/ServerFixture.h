#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RawClient.h"

// Base of the tests that need running test servers; they skip when scripts/testserver-up
// has not exported where the servers are.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto found = rawclient::testEnvironment();
        if (!found) GTEST_SKIP() << "no test server: run scripts/testserver-up first";
        env = *found;
    }

    // Connects to the main server and logs in as the trust user.
    void connectTrusted(rawclient::RawClient& client, const std::map<std::string, std::string>& extra = {}) {
        ASSERT_TRUE(client.connect(env.host, env.port));
        auto messages = client.login("trust_user", "", extra);
        ASSERT_FALSE(messages.empty());
        ASSERT_EQ('Z', messages.back().type) << rawclient::typesOf(messages);
    }

    // Sends a simple query and returns its answers up to ready-for-query.
    static std::vector<rawclient::Message> query(rawclient::RawClient& client, const std::string& text) {
        client.sendMessage('Q', rawclient::Body().str(text).data());
        return client.receiveUntilReady();
    }

    rawclient::TestEnvironment env;
};
