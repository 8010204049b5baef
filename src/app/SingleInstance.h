// SPDX-License-Identifier: GPL-3.0-or-later
// CSingleInstance: one Kelvo per user and setting. The first `kelvo` listens on a local socket
// whose name is made from the user id, the display, the data directory and the configured hosts;
// a later `kelvo TEXT` with the same key hands TEXT to it (the running program raises its window
// and searches TEXT) and exits. A test or a `./run.sh` marketplace with other hosts or another
// data directory has another key, so it never reaches the user's Kelvo; `--new-instance` skips the
// whole check.
//
// The socket lives in Linux's abstract namespace: the kernel frees the name when the listener dies
// (no stale file after a crash) and a second listener on the same name fails, so two programs
// started at once cannot both become the primary. Only a peer with the listener's own user id
// (SO_PEERCRED) is heard. A message is a 4-byte big-endian length and that many bytes of UTF-8
// text. A start that a launcher gave a startup id or activation token sends the version-1 form
// instead: a byte 1, then the text, DESKTOP_STARTUP_ID and XDG_ACTIVATION_TOKEN, each as a length
// and UTF-8 bytes (StartupActivation.h says what the open window does with them). A Kelvo from
// before that form drops it (its first byte makes the length too large), and the start then sends
// the plain form. A longer, truncated or non-UTF-8 message is dropped with its connection. The
// listener answers one byte once the text was passed on and closes the connection: one message per
// connection, whatever follows it is never read. Texts that arrive before the window exists wait
// in the listener until SetHandler gives it one.
//
// The listener accepts its connections itself (QLocalServer gives up its name for good on the
// first failed accept): when the process is out of descriptors, the connections wait in the
// socket's backlog and accepting resumes after a short pause. It holds at most
// kMaxHandOffConnections at once and closes any further one at once.
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/StartupActivation.h"
#include "base/Files.h"
#include "net/Endpoints.h"

namespace kelvo::app {

// The socket name for these settings: "kelvo-" and a hash of all four parts.
QString SingleInstanceKey(uid_t uid, const QString& display, const QString& dataDirectory,
                          const QStringList& hosts);

// DISPLAY, or else WAYLAND_DISPLAY.
QString CurrentDisplayName();
// The socket name of this process: its real user id, CurrentDisplayName(), its data directory
// and the hosts of `endpoints` (its configured ones).
QString CurrentSingleInstanceKey(const Endpoints& endpoints);

// Whether the other end of a hand-off may take part: only the same user, in both directions (a
// connecting peer starts searches here; a listener receives this start's text).
bool PeerMayHandOff(uid_t self, std::optional<uid_t> peer);

// The largest text a message may carry, in bytes.
inline constexpr std::uint32_t kMaxHandOffBytes = 64 * 1024;
// The largest startup id or activation token, in bytes.
inline constexpr std::uint32_t kMaxActivationBytes = 4096;
// The longest message: the version byte and the three lengths and their bytes.
inline constexpr qsizetype kMaxHandOffMessage =
    1 + 3 * 4 + kMaxHandOffBytes + 2 * kMaxActivationBytes;
// The most connections the listener holds at once.
inline constexpr int kMaxHandOffConnections = 32;

struct HandOffMessage {
    QString text;
    StartupActivation activation;
};

// Reads one message from the start of `buffer`. nullopt while it is incomplete; sets `malformed`
// when it can never become valid (too long or not UTF-8). `consumed` is its length on success.
std::optional<HandOffMessage> ParseHandOff(const QByteArray& buffer, bool& malformed,
                                           qsizetype& consumed);
// The plain form without an activation, the version-1 form with one.
QByteArray EncodeHandOff(const QString& text, const StartupActivation& activation = {});

// The place of this process's window among the Kelvo windows of its user on its display: the
// lowest number not held by another Kelvo, held (as an abstract socket name) while the process
// lives, so that a window opened beside others cascades from them and takes the place of one
// that closed.
class CWindowSlot {
public:
    // Claims the lowest free number below kWindowSlots for `display`; kWindowSlots when all are
    // held.
    explicit CWindowSlot(const QString& display);
    int Number() const { return m_number; }

    static constexpr int kWindowSlots = 64;

private:
    base::UniqueFd m_holder;
    int m_number = kWindowSlots;
};

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    explicit CSingleInstance(QString key, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Sends `text` and this start's activation to a running Kelvo with this key and waits for
    // its answer. True when it took the text: this process then has nothing more to do. A
    // listener of another user gets nothing.
    bool HandOff(const QString& text, const StartupActivation& activation = {},
                 int timeoutMs = 30000);
    // Becomes the listener. False when the name is taken (another Kelvo got there first).
    bool Listen();
    // Where received texts go from now on; texts that arrived before are delivered at once.
    void SetHandler(std::function<void(const HandOffMessage&)> handler);
    // The connections the listener holds now.
    int Connections() const { return m_connections; }

private:
    void OnAcceptable();
    void Adopt(int fd);
    void OnReadyRead(QLocalSocket* socket);
    void Deliver(QLocalSocket* socket, const HandOffMessage& message);
    enum class Sent { Taken, Dropped, Failed };
    Sent Send(const QByteArray& message, int timeoutMs);

    QString m_key;
    base::UniqueFd m_listener;
    std::unique_ptr<QSocketNotifier> m_acceptable;
    QTimer m_resumeAccepting;  // after accept ran out of descriptors or memory
    int m_connections = 0;
    std::function<void(const HandOffMessage&)> m_handler;
    struct Pending {
        QPointer<QLocalSocket> socket;
        HandOffMessage message;
    };
    std::vector<Pending> m_pending;
};

}  // namespace kelvo::app
