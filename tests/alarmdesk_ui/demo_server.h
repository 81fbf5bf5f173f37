#pragma once
// A stand-in server on loopback with a small seeded demo world, and what the tests need to know
// of that world: how many objects, warnings and fires, and a normal object to raise alarms on.

#include "records/cp1251.h"
#include "server/archive_history.h"
#include "server/clock.h"
#include "server/demoworld.h"
#include "server/msgserver.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct DemoServer
{
    std::unique_ptr<msgserver::MsgServer> server;
    int objects = 0;
    int warnings = 0;
    int fires = 0;
    int firstNormalKey = 0;
    std::string firstNormalName; // UTF-8

    // The server's log lines, kept for the tests to read.
    struct Log
    {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    bool logged(const std::string& text) const
    {
        std::lock_guard lock(log->mutex);
        for (const std::string& line : log->lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // `historyDays`: past days of events in the day archive (today gets its share too); none
    // without history.
    explicit DemoServer(int historyDays = -1)
    {
        msgserver::WorldOptions options;
        options.seed = 7;
        options.objects = 60;
        msgserver::World world = msgserver::generateWorld(options);
        const auto* mes = world.table("mes");
        const auto* status = mes->find("status");
        const auto* name = mes->find("name");
        for (std::size_t row = 0; row < mes->rowCount(); ++row) {
            if (mes->isDeleted(row))
                continue;
            ++objects;
            const int32_t s = static_cast<int32_t>(status->integer(row));
            warnings += s == 2;
            fires += s > 2;
            if (s == 1 && firstNormalKey == 0) {
                firstNormalKey = mes->key(row);
                firstNormalName = records::cp1251::toUtf8(name->text(row));
            }
        }
        if (historyDays >= 0)
            msgserver::generateArchiveHistory(world, {options.seed, historyDays, 300}, msgserver::oleNow());
        msgserver::ServerOptions serverOptions;
        serverOptions.port = 0;
        serverOptions.controlPort = 0;
        serverOptions.log = [log = log](std::string_view line) {
            std::lock_guard lock(log->mutex);
            log->lines.emplace_back(line);
        };
        server = std::make_unique<msgserver::MsgServer>(std::move(world), serverOptions);
        server->start();
    }
};
