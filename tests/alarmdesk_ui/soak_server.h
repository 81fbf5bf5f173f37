#pragma once
// The stand-in server of the soak tests, in this process: a generated world of 60 objects, the
// alarm simulator on (or off with 0 seconds), its log kept for the test to read.

#include "server/control.h"
#include "server/demoworld.h"
#include "server/msgserver.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct SoakServer
{
    std::unique_ptr<msgserver::MsgServer> server;
    struct Log
    {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    int32_t someKey = 0;

    explicit SoakServer(double simulateSeconds)
    {
        msgserver::WorldOptions world;
        world.seed = 11;
        world.objects = 60;
        msgserver::World generated = msgserver::generateWorld(world);
        someKey = generated.table(msgserver::Table_Objects)->key(0);
        msgserver::ServerOptions options;
        options.port = 0;
        options.simulateSeconds = simulateSeconds;
        options.simulateSeed = 5;
        options.log = [log = log](std::string_view line) {
            std::lock_guard lock(log->mutex);
            log->lines.emplace_back(line);
        };
        server = std::make_unique<msgserver::MsgServer>(std::move(generated), options);
        server->start();
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(log->mutex);
        return log->lines;
    }
    std::string control(const std::string& line) { return msgserver::ControlCommands(*server).execute(line); }
};
