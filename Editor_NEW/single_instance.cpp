#include "single_instance.h"

#include <QLocalSocket>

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
  connect(&server_, &QLocalServer::newConnection, this, [this, onRequest] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, socket, [socket, onRequest] {
        if (!socket->canReadLine()) return;
        const QString file = QString::fromUtf8(socket->readLine()).trimmed();
        socket->write("OK\n");
        socket->flush();
        onRequest(file);
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}
