#include "dialog_fields.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>

QLabel* LabelFor(QWidget* field, const QString& text) {
  auto* label = new QLabel(text, field->parentWidget());
  label->setBuddy(field);
  return label;
}

void ChainTabOrder(std::initializer_list<QWidget*> fields) {
  QWidget* previous = nullptr;
  for (QWidget* field : fields) {
    if (previous) QWidget::setTabOrder(previous, field);
    previous = field;
  }
}

int TitleWidth(const QString& title) {
  // Title bars use a bold face of about the desktop's size; three frame
  // buttons and the icon take about 110 pixels beside it.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + 110;
}

void FitTitle(QWidget* dialog) {
  dialog->setMinimumWidth(std::max(dialog->minimumWidth(), TitleWidth(dialog->windowTitle())));
}
