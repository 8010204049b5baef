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
// text; a longer, truncated or non-UTF-8 message is dropped with its connection. The listener
// answers one byte once the text was passed on and closes the connection: one message per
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

#include "base/Files.h"
#include "net/Endpoints.h"

namespace kelvo::app {

// The socket name for these settings: "kelvo-" and a hash of all four parts.
QString SingleInstanceKey(uid_t uid, const QString& display, const QString& dataDirectory,
                          const QStringList& hosts);

// The socket name of this process: its real user id, DISPLAY or else WAYLAND_DISPLAY, its data
// directory and the hosts of `endpoints` (its configured ones).
QString CurrentSingleInstanceKey(const Endpoints& endpoints);

// Whether the other end of a hand-off may take part: only the same user, in both directions (a
// connecting peer starts searches here; a listener receives this start's text).
bool PeerMayHandOff(uid_t self, std::optional<uid_t> peer);

// The largest text a message may carry, in bytes.
inline constexpr std::uint32_t kMaxHandOffBytes = 64 * 1024;
// The most connections the listener holds at once.
inline constexpr int kMaxHandOffConnections = 32;

// Reads one message from the start of `buffer`. nullopt while it is incomplete; sets `malformed`
// when it can never become valid (too long or not UTF-8). `consumed` is its length on success.
std::optional<QString> ParseHandOff(const QByteArray& buffer, bool& malformed, qsizetype& consumed);
QByteArray EncodeHandOff(const QString& text);

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    explicit CSingleInstance(QString key, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Sends `text` to a running Kelvo with this key and waits for its answer. True when it took
    // the text: this process then has nothing more to do. A listener of another user gets nothing.
    bool HandOff(const QString& text, int timeoutMs = 30000);
    // Becomes the listener. False when the name is taken (another Kelvo got there first).
    bool Listen();
    // Where received texts go from now on; texts that arrived before are delivered at once.
    void SetHandler(std::function<void(const QString&)> handler);
    // The connections the listener holds now.
    int Connections() const { return m_connections; }

private:
    void OnAcceptable();
    void Adopt(int fd);
    void OnReadyRead(QLocalSocket* socket);
    void Deliver(QLocalSocket* socket, const QString& text);

    QString m_key;
    base::UniqueFd m_listener;
    std::unique_ptr<QSocketNotifier> m_acceptable;
    QTimer m_resumeAccepting;  // after accept ran out of descriptors or memory
    int m_connections = 0;
    std::function<void(const QString&)> m_handler;
    struct Pending {
        QPointer<QLocalSocket> socket;
        QString text;
    };
    std::vector<Pending> m_pending;
};

}  // namespace kelvo::app
