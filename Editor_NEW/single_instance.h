#pragma once
// The single-instance guard: a second editor hands its file to the first one
// (which comes to the front and opens it) and ends.
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <functional>

class TOneInstance : public QObject {
 public:
  // name: the guard's name (one per user: the user's id is added).
  explicit TOneInstance(const QString& name);

  // Tries to reach a running editor and hand it the file (may be empty).
  // True when one answered: this start should end.
  bool SignalFirstInstance(const QString& file, int timeoutMs = 1000);

  // Starts listening as the first editor; each later start's file is passed
  // to onRequest (empty: just come to the front). The request is read, its
  // start answered and its connection closed first: onRequest runs later,
  // from the event loop, so that a question it asks (and the events that
  // run meanwhile) never runs inside the connection's own handler. False
  // when it cannot listen (the editor then runs without the guard).
  bool BecomeFirstInstance(std::function<void(const QString&)> onRequest);

  QString ServerName() const { return serverName_; }

 private:
  void TakeRequest(QLocalSocket* socket);

  QString serverName_;
  QLocalServer server_;
  std::function<void(const QString&)> onRequest_;
};
