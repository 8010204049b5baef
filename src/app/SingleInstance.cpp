// SPDX-License-Identifier: GPL-3.0-or-later
// CSingleInstance: the local socket that hands a second start's text to the running Kelvo.
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "data/DataDirectory.h"

namespace kelvo::app {

namespace {

// How long the listener waits before it accepts again after running out of descriptors.
constexpr int kAcceptPauseMs = 200;
// Connections taken per wake-up, so that a flood of them never holds the UI thread for long.
constexpr int kAcceptsPerWakeUp = 64;

std::optional<uid_t> PeerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

std::optional<uid_t> PeerUid(QLocalSocket* socket) {
    return PeerUid(static_cast<int>(socket->socketDescriptor()));
}

QString FromLocal(const std::string& text) { return QString::fromStdString(text); }

// The first byte of the version-1 message; the plain form starts with its length's high byte,
// which is 0 for every text it may carry.
constexpr char kVersionActivation = 1;

// A socket bound to `name` in the abstract namespace as QLocalSocket reaches it (a zero byte, then
// the name without an end); -1 when the name is taken or too long.
int BindAbstract(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                               static_cast<std::size_t>(bytes.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void AppendField(QByteArray& message, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    char length[4];
    qToBigEndian(static_cast<std::uint32_t>(bytes.size()), length);
    message.append(length, 4);
    message.append(bytes);
}

// Reads a length and that many bytes of UTF-8 at `at` of `buffer`, at most `max` of them, and
// moves `at` past them. nullopt while incomplete; `malformed` when it can never be valid.
std::optional<QString> ParseField(const QByteArray& buffer, qsizetype& at, std::uint32_t max,
                                  bool& malformed) {
    if (buffer.size() < at + 4) return std::nullopt;
    const auto length = qFromBigEndian<std::uint32_t>(buffer.constData() + at);
    if (length > max) {
        malformed = true;
        return std::nullopt;
    }
    if (buffer.size() < at + 4 + static_cast<qsizetype>(length)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(buffer.constData() + at + 4, length));
    if (decoder.hasError()) {
        malformed = true;
        return std::nullopt;
    }
    at += 4 + static_cast<qsizetype>(length);
    return text;
}

}  // namespace

QString SingleInstanceKey(uid_t uid, const QString& display, const QString& dataDirectory,
                          const QStringList& hosts) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part with its length first, so that no two different settings hash the same bytes.
    const auto add = [&hash](const QString& part) {
        const QByteArray bytes = part.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    };
    add(QString::number(uid));
    add(display);
    add(dataDirectory);
    for (const QString& host : hosts) add(host);
    return QStringLiteral("kelvo-") + QString::fromLatin1(hash.result().toHex().left(32));
}

QString CurrentDisplayName() {
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
    return display;
}

QString CurrentSingleInstanceKey(const Endpoints& endpoints) {
    const QStringList hosts{FromLocal(endpoints.searchHost),   FromLocal(endpoints.itemHost),
                            FromLocal(endpoints.mallItemHost), FromLocal(endpoints.statusHost),
                            FromLocal(endpoints.serviceHost),  FromLocal(endpoints.marketDomain),
                            FromLocal(endpoints.mallDomain)};
    return SingleInstanceKey(getuid(), CurrentDisplayName(), FromLocal(DataDirectory().string()),
                             hosts);
}

bool PeerMayHandOff(uid_t self, std::optional<uid_t> peer) { return peer && *peer == self; }

std::optional<HandOffMessage> ParseHandOff(const QByteArray& buffer, bool& malformed,
                                           qsizetype& consumed) {
    malformed = false;
    consumed = 0;
    if (buffer.isEmpty()) return std::nullopt;
    const bool withActivation = buffer[0] == kVersionActivation;
    qsizetype at = withActivation ? 1 : 0;
    HandOffMessage message;
    std::optional<QString> text = ParseField(buffer, at, kMaxHandOffBytes, malformed);
    if (!text) return std::nullopt;
    message.text = std::move(*text);
    if (withActivation) {
        std::optional<QString> id = ParseField(buffer, at, kMaxActivationBytes, malformed);
        if (!id) return std::nullopt;
        std::optional<QString> token = ParseField(buffer, at, kMaxActivationBytes, malformed);
        if (!token) return std::nullopt;
        message.activation = {std::move(*id), std::move(*token)};
    }
    consumed = at;
    return message;
}

QByteArray EncodeHandOff(const QString& text, const StartupActivation& activation) {
    QByteArray message;
    if (!activation.Empty()) message += kVersionActivation;
    AppendField(message, text);
    if (!activation.Empty()) {
        AppendField(message, activation.startupId);
        AppendField(message, activation.activationToken);
    }
    return message;
}

CWindowSlot::CWindowSlot(const QString& display) {
    const QString prefix =
        SingleInstanceKey(getuid(), display, {}, {}) + QStringLiteral("-window-");
    for (int number = 0; number < kWindowSlots; ++number) {
        m_holder.Reset(BindAbstract(prefix + QString::number(number)));
        if (m_holder.Get() >= 0) {
            m_number = number;
            return;
        }
    }
}

CSingleInstance::CSingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(std::move(key)) {
    m_resumeAccepting.setSingleShot(true);
    m_resumeAccepting.setInterval(kAcceptPauseMs);
    connect(&m_resumeAccepting, &QTimer::timeout, this, [this] { m_acceptable->setEnabled(true); });
}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::HandOff(const QString& text, const StartupActivation& activation,
                              int timeoutMs) {
    if (text.toUtf8().size() > static_cast<qsizetype>(kMaxHandOffBytes)) return false;
    StartupActivation passed = activation;
    // An id or token too long for the message is left out; the text still goes.
    if (passed.startupId.toUtf8().size() > static_cast<qsizetype>(kMaxActivationBytes) ||
        passed.activationToken.toUtf8().size() > static_cast<qsizetype>(kMaxActivationBytes))
        passed = {};
    const Sent sent = Send(EncodeHandOff(text, passed), timeoutMs);
    // A Kelvo from before the version-1 form drops it unanswered: it gets the plain one.
    if (sent == Sent::Dropped && !passed.Empty())
        return Send(EncodeHandOff(text), timeoutMs) == Sent::Taken;
    return sent == Sent::Taken;
}

CSingleInstance::Sent CSingleInstance::Send(const QByteArray& message, int timeoutMs) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs)) return Sent::Failed;
    // The name is not a file with permissions: whoever holds it must be this user's Kelvo, or
    // another user could take the text and make this start end.
    if (!PeerMayHandOff(getuid(), PeerUid(&socket))) return Sent::Failed;
    socket.write(message);
    // The answer comes once the running Kelvo passed the text on, which waits for its window
    // when it is still starting.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return socket.error() == QLocalSocket::PeerClosedError ? Sent::Dropped : Sent::Failed;
    if (socket.waitForReadyRead(timeoutMs))
        return socket.read(1) == "1" ? Sent::Taken : Sent::Failed;
    return socket.error() == QLocalSocket::PeerClosedError ? Sent::Dropped : Sent::Failed;
}

bool CSingleInstance::Listen() {
    if (m_acceptable) return true;
    m_listener.Reset(BindAbstract(m_key));
    if (m_listener.Get() < 0 || listen(m_listener.Get(), kMaxHandOffConnections) != 0) {
        m_listener.Reset();
        return false;
    }
    m_acceptable = std::make_unique<QSocketNotifier>(m_listener.Get(), QSocketNotifier::Read);
    connect(m_acceptable.get(), &QSocketNotifier::activated, this, &CSingleInstance::OnAcceptable);
    return true;
}

void CSingleInstance::SetHandler(std::function<void(const HandOffMessage&)> handler) {
    m_handler = std::move(handler);
    std::vector<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending) Deliver(p.socket, p.message);
}

void CSingleInstance::OnAcceptable() {
    for (int taken = 0; taken < kAcceptsPerWakeUp; ++taken) {
        const int fd = accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM): the name stays
            // ours and the waiting connections stay in the backlog. The notifier would fire again
            // at once, so it rests until the pause is over.
            m_acceptable->setEnabled(false);
            m_resumeAccepting.start();
        }
        return;
    }
}

void CSingleInstance::Adopt(int fd) {
    if (m_connections >= kMaxHandOffConnections || !PeerMayHandOff(getuid(), PeerUid(fd))) {
        close(fd);
        return;
    }
    auto* socket = new QLocalSocket(this);
    // Never more than one whole message in memory: the socket stops reading when it holds that.
    socket->setReadBufferSize(kMaxHandOffMessage);
    if (!socket->setSocketDescriptor(fd)) {
        close(fd);
        delete socket;
        return;
    }
    ++m_connections;
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket) {
    // The message so far lives in the socket's own buffer: peek until it is whole.
    const QByteArray buffer = socket->peek(kMaxHandOffMessage);
    bool malformed = false;
    qsizetype consumed = 0;
    const std::optional<HandOffMessage> message = ParseHandOff(buffer, malformed, consumed);
    if (malformed) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!message) return;
    // One message per connection: the rest is never read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (m_handler)
        Deliver(socket, *message);
    else
        m_pending.push_back({socket, *message});
}

void CSingleInstance::Deliver(QLocalSocket* socket, const HandOffMessage& message) {
    m_handler(message);
    // The peer may have given up waiting; a socket it closed is deleted with its disconnect.
    if (socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->write("1", 1);
        socket->disconnectFromServer();  // once the answer is written
    }
}

}  // namespace kelvo::app
