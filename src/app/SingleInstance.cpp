// CSingleInstance: the local socket that hands a second start's text to the running Kelvo.
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "data/DataDirectory.h"

namespace kelvo::app {

namespace {

std::optional<uid_t> PeerUid(QLocalSocket* socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

QString FromLocal(const std::string& text) { return QString::fromStdString(text); }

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

QString CurrentSingleInstanceKey(const Endpoints& endpoints) {
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QStringList hosts{FromLocal(endpoints.searchHost),   FromLocal(endpoints.itemHost),
                            FromLocal(endpoints.mallItemHost), FromLocal(endpoints.statusHost),
                            FromLocal(endpoints.serviceHost),  FromLocal(endpoints.marketDomain),
                            FromLocal(endpoints.mallDomain)};
    return SingleInstanceKey(getuid(), display, FromLocal(DataDirectory().string()), hosts);
}

bool PeerMayHandOff(uid_t self, std::optional<uid_t> peer) { return peer && *peer == self; }

std::optional<QString> ParseHandOff(const QByteArray& buffer, bool& malformed,
                                    qsizetype& consumed) {
    malformed = false;
    consumed = 0;
    if (buffer.size() < 4) return std::nullopt;
    const auto length = qFromBigEndian<std::uint32_t>(buffer.constData());
    if (length > kMaxHandOffBytes) {
        malformed = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + static_cast<qsizetype>(length)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(buffer.constData() + 4, length));
    if (decoder.hasError()) {
        malformed = true;
        return std::nullopt;
    }
    consumed = 4 + static_cast<qsizetype>(length);
    return text;
}

QByteArray EncodeHandOff(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray message(4, '\0');
    qToBigEndian(static_cast<std::uint32_t>(bytes.size()), message.data());
    return message + bytes;
}

CSingleInstance::CSingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(std::move(key)) {
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::HandOff(const QString& text, int timeoutMs) {
    const QByteArray message = EncodeHandOff(text);
    if (message.size() > 4 + static_cast<qsizetype>(kMaxHandOffBytes)) return false;
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The name is not a file with permissions: whoever holds it must be this user's Kelvo, or
    // another user could take the text and make this start end.
    if (!PeerMayHandOff(getuid(), PeerUid(&socket))) return false;
    socket.write(message);
    // The answer comes once the running Kelvo passed the text on, which waits for its window
    // when it is still starting.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

bool CSingleInstance::Listen() { return m_server.listen(m_key); }

void CSingleInstance::SetHandler(std::function<void(const QString&)> handler) {
    m_handler = std::move(handler);
    std::vector<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending) Deliver(p.socket, p.text);
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerMayHandOff(getuid(), PeerUid(socket))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket) {
    // The message so far lives in the socket's own buffer: peek until it is whole.
    const QByteArray buffer = socket->peek(4 + static_cast<qint64>(kMaxHandOffBytes));
    bool malformed = false;
    qsizetype consumed = 0;
    const std::optional<QString> text = ParseHandOff(buffer, malformed, consumed);
    if (malformed) {
        socket->abort();
        return;
    }
    if (!text) return;
    socket->read(consumed);
    socket->disconnect(this);  // one message per connection
    if (m_handler)
        Deliver(socket, *text);
    else
        m_pending.push_back({socket, *text});
}

void CSingleInstance::Deliver(QLocalSocket* socket, const QString& text) {
    m_handler(text);
    // The peer may have given up waiting; a socket it closed is deleted with its disconnect.
    if (socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->write("1", 1);
        socket->flush();
    }
}

}  // namespace kelvo::app
