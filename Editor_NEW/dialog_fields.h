#pragma once
// What every dialog of the editor does alike: Tab goes through its fields in
// the order they stand, and its title is never cut short.
#include <initializer_list>

class QLabel;
class QString;
class QWidget;

// A label that names its field: its access key ('&') moves to the field, it
// is read out with the field, and it stands beside the field (same parent).
QLabel* LabelFor(QWidget* field, const QString& text);

// Tab moves through the fields in the order given (their order on the dialog).
void ChainTabOrder(std::initializer_list<QWidget*> fields);

// The width a window needs to show the title whole beside the window frame's
// buttons (the window manager cuts a longer title short).
int TitleWidth(const QString& title);

// Makes the dialog at least as wide as its title needs.
void FitTitle(QWidget* dialog);
