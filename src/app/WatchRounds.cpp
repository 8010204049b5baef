// SPDX-License-Identifier: GPL-3.0-or-later
// CWatchRounds: the window's rounds over the watch list, each on a worker (see WatchRounds.h).
#include "app/WatchRounds.h"

#include <algorithm>
#include <ctime>

#include "app/QtUiChannel.h"

namespace kelvo::app {

namespace {

// The longest a QTimer is armed for in one go; a longer wait is taken in steps.
constexpr std::chrono::hours kTimerStep{1};
// A timed round that comes while another round of the window runs waits this long.
constexpr std::chrono::minutes kRetryAfterBusy{1};

}  // namespace

CWatchRounds::CWatchRounds(Endpoints endpoints, std::filesystem::path dataDirectory,
                           std::shared_ptr<WorkerJoiner> joiner, QObject* parent)
    : QObject(parent),
      m_endpoints(std::move(endpoints)),
      m_dataDirectory(std::move(dataDirectory)),
      m_joiner(std::move(joiner)),
      m_settings(RoundSettings::ForDataDirectory(m_dataDirectory, m_endpoints)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CWatchRounds::OnTimer);
}

CWatchRounds::~CWatchRounds() { Stop(); }

void CWatchRounds::Start() {
    if (m_endpoints.watchHours <= 0) return;  // the user turned the window's rounds off
    m_timed = true;
    Launch(Kind::AtStart, {});
}

bool CWatchRounds::CheckNow(const std::string& itemId) { return Launch(Kind::OneItem, itemId); }

void CWatchRounds::Stop() {
    m_timed = false;
    m_timer.stop();
    // First the channel: nothing of the round reaches this object from now on.
    if (m_channel) m_channel->Close();
    if (m_round) m_round->Stop();
    ReleaseWorker();
}

void CWatchRounds::ReleaseWorker() {
    if (m_worker.joinable()) {
        if (m_joiner) {
            m_joiner->Adopt(std::move(m_worker));
        } else {
            m_worker.join();
        }
    }
    m_channel.reset();
    m_round.reset();
}

bool CWatchRounds::Launch(Kind kind, const std::string& itemId) {
    if (IsRunning()) return false;
    RoundSettings settings = m_settings;
    settings.onlyItemId = itemId;
    const std::int64_t now =
        settings.clock ? settings.clock() : static_cast<std::int64_t>(std::time(nullptr));
    const std::chrono::seconds interval = settings.interval;
    m_channel = std::make_shared<QtUiChannel>(this);
    m_round = std::make_shared<CheckRound>(m_endpoints, m_dataDirectory, std::move(settings));
    // The worker owns what it touches (the round, the channel); it reaches this object only
    // through tasks on the channel, which run nothing once Stop closed it.
    m_worker = std::thread([this, kind, now, interval, channel = m_channel, round = m_round,
                            dataDirectory = m_dataDirectory] {
        RoundReport report;
        bool due = true;
        if (kind == Kind::AtStart) {
            WatchList list(dataDirectory);
            const std::optional<std::chrono::seconds> wait = NextRoundIn(list, interval, now);
            due = wait && *wait == std::chrono::seconds(0);
            report.nextRound = wait.value_or(interval);
        }
        if (due) {
            report = round->Run([this, channel](const WatchCheck& check) {
                channel->Notify([this, check] { emit checked(check); });
            });
        }
        channel->Notify([this, kind, report] { Finished(kind, report); });
    });
    return true;
}

void CWatchRounds::Finished(Kind kind, const RoundReport& report) {
    // The worker's last act was to post this: it ends at once, and the joiner joins it.
    ReleaseWorker();
    if (kind != Kind::OneItem) {
        Plan(report.nextRound > std::chrono::seconds(0) ? report.nextRound : m_settings.interval);
    }
    emit roundFinished(report);
}

void CWatchRounds::Plan(std::chrono::seconds after) {
    if (!m_timed) return;
    m_due = std::chrono::steady_clock::now() + after;
    OnTimer();
}

void CWatchRounds::OnTimer() {
    if (!m_timed) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_due) {
        if (Launch(Kind::Timed, {})) return;
        m_due = now + kRetryAfterBusy;  // "check now" runs: the timed round comes after it
    }
    const auto wait = std::min<std::chrono::steady_clock::duration>(m_due - now, kTimerStep);
    m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

}  // namespace kelvo::app
