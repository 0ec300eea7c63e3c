#include "single_instance.h"

#include <unistd.h>

TOneInstance::TOneInstance(const QString& name)
    : serverName_(name + QStringLiteral("-") + QString::number(getuid())) {}

bool TOneInstance::SignalFirstInstance(const QString& file, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message = file.toUtf8();
  message.append('\n');
  socket.write(message);
  socket.waitForBytesWritten(timeoutMs);
  // The first editor answers once it has taken the request.
  socket.waitForReadyRead(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool TOneInstance::BecomeFirstInstance(std::function<void(const QString&)> onRequest) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(serverName_)) {
    // A socket left behind by an editor that ended without cleaning up: no
    // one answered on it (SignalFirstInstance failed), so it can go.
    QLocalServer::removeServer(serverName_);
    if (!server_.listen(serverName_)) return false;
  }
  onRequest_ = std::move(onRequest);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { TakeRequest(socket); });
    }
  });
  return true;
}

void TOneInstance::TakeRequest(QLocalSocket* socket) {
  // A request is one line: a path. Anything longer is no request.
  constexpr qint64 kLongestRequest = 64 * 1024;
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kLongestRequest) socket->abort();
    return;
  }
  const QString file = QString::fromUtf8(socket->readLine(kLongestRequest)).trimmed();
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  socket->write("OK\n");
  socket->disconnectFromServer();  // once the answer is written
  QMetaObject::invokeMethod(this, [this, file] { onRequest_(file); }, Qt::QueuedConnection);
}
