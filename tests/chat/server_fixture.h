// The local server over real TLS on loopback and the fake clock, with no client application:
// the end-to-end chat tests bring their own widget-free clients (chat_client.h).
#pragma once

#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "support/local_game_server.h"
#include "support/settle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrune::test {

class ServerFixture : public ::testing::Test {
public:
    void SetUp() override {
        saved_config_ = RuntimeConfig::instance();
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        set_data_dir_for_tests(dir_->path());
        server_ = std::make_unique<LocalGameServer>();
        ASSERT_TRUE(server_->start());
        server_->attach(loop_);
        server_->scripted().point_client_here();
    }

    void TearDown() override {
        server_.reset();
        // Lets pending deletions and socket events of the finished test run out.
        loop_.tick(0);
        set_data_dir_for_tests({});
        RuntimeConfig::instance() = saved_config_;
    }

    // Steps frames without advancing the fake clock until `done` holds (bounded in real time,
    // for the work that runs on real threads).
    bool settle(const std::function<bool()>& done, qint64 real_limit_ms = 10000) {
        return settle_frames(loop_, done, real_limit_ms);
    }

    LocalGameServer& server() { return *server_; }

    std::unique_ptr<QTemporaryDir> dir_;
    FrameLoop loop_;
    std::unique_ptr<LocalGameServer> server_;
    RuntimeConfig saved_config_;
};

} // namespace kestrune::test
