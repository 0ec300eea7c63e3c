#include "alt_key_guard.h"

#include <Qsci/qsciscintillabase.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Short cuts and menu mnemonics have had their turn before a key press
// reaches a widget, so what arrives here with Alt is unused.
class AltKeyGuard : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    return AltKeyWouldType(watched, event) || QObject::eventFilter(watched, event);
  }
};

bool TakesTypedText(const QObject* receiver) {
  // An editable combo box has the keyboard itself and hands the keys to its
  // line edit directly, past any filter.
  if (const auto* combo = qobject_cast<const QComboBox*>(receiver)) return combo->isEditable();
  return qobject_cast<const QsciScintillaBase*>(receiver) || qobject_cast<const QLineEdit*>(receiver) ||
         qobject_cast<const QPlainTextEdit*>(receiver) || qobject_cast<const QTextEdit*>(receiver) ||
         qobject_cast<const QAbstractSpinBox*>(receiver);
}

}  // namespace

bool AltKeyWouldType(const QObject* receiver, const QEvent* event) {
  if (event->type() != QEvent::KeyPress || !TakesTypedText(receiver)) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // AltGr, which types the third character of a key, is no Alt here.
  if (!(key->modifiers() & Qt::AltModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

void InstallAltKeyGuard() {
  static QPointer<AltKeyGuard> guard;  // gone with the application
  if (guard || !qApp) return;
  guard = new AltKeyGuard(qApp);
  qApp->installEventFilter(guard);
}
