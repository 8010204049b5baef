// SPDX-License-Identifier: GPL-3.0-or-later
// CWatchRounds: the watch list's rounds while Kelvo's window is open. Every KELVO_WATCH_HOURS
// hours (Endpoints::watchHours; 0: no timed rounds) a round runs over the list, and one at start
// when the newest check is older than that; "check now" runs a round of one item. After a
// blocked round the next one waits for the pause the round set.
//
// Each round runs CheckRound on a worker thread of its own and reaches the GUI thread only
// through a QtUiChannel: each stored check (the list changed) and the finished round are placed
// there, nothing else. Stop closes the channel, stops the round and hands the worker to the
// frame's WorkerJoiner, so closing the program never waits for the marketplace. The round lock
// keeps these rounds and the systemd timer's apart: a round that finds it held checks nothing.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/Endpoints.h"
#include "net/WorkerJoiner.h"
#include "search/CheckRound.h"

namespace kelvo::app {

class QtUiChannel;

class CWatchRounds : public QObject {
    Q_OBJECT

public:
    CWatchRounds(Endpoints endpoints, std::filesystem::path dataDirectory,
                 std::shared_ptr<WorkerJoiner> joiner, QObject* parent = nullptr);
    ~CWatchRounds() override;  // Stop()

    // Starts the timed rounds (none when watchHours is 0): the first one at once when the
    // newest check is older than the interval, else when the interval has passed since it.
    void Start();
    // A round of `itemId` alone, now; false (nothing started) while a round runs.
    bool CheckNow(const std::string& itemId);
    // Ends the round under way, if any, without waiting for it; no signal comes afterwards.
    void Stop();

    bool IsRunning() const { return m_worker.joinable(); }
    // The settings every round of this object runs with (tests shorten the spacing).
    RoundSettings& Settings() { return m_settings; }

signals:
    // A check was stored: the watch list changed.
    void checked(const kelvo::WatchCheck& check);
    // A round ended (also one that checked nothing: busy, paused, not due).
    void roundFinished(const kelvo::RoundReport& report);

private:
    enum class Kind { Timed, AtStart, OneItem };
    // Starts a round of `kind` on a worker; false while one runs.
    bool Launch(Kind kind, const std::string& itemId);
    // The GUI thread's side of a finished round: the worker goes to the joiner, the next timed
    // round is planned, and roundFinished is raised.
    void Finished(Kind kind, const RoundReport& report);
    // Hands the worker to the joiner (or joins it) and lets go of its channel and round.
    void ReleaseWorker();
    // Plans the next timed round `after` from now.
    void Plan(std::chrono::seconds after);
    void OnTimer();

    Endpoints m_endpoints;
    std::filesystem::path m_dataDirectory;
    std::shared_ptr<WorkerJoiner> m_joiner;
    RoundSettings m_settings;
    std::shared_ptr<QtUiChannel> m_channel;
    std::shared_ptr<CheckRound> m_round;
    std::thread m_worker;
    QTimer m_timer;
    // When the next timed round is due; a QTimer cannot wait that long in one go.
    std::chrono::steady_clock::time_point m_due;
    bool m_timed = false;
};

}  // namespace kelvo::app
