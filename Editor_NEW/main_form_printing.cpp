// The print commands of the main window: print the document, the page setup
// and the print preview.
#include <Qsci/qsciscintilla.h>

#include <QDate>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrinter>

#include "main_form.h"
#include "prompter.h"

// Prints the document in front, lets the user set up the page and shows a preview. Printing and
// preview both take their margins from pageSetup_ and the file name and date from
// DocumentPrintOptions. The page setup dialog works on the shared printer_, and its margins are
// copied back into pageSetup_ once it is accepted.
PrintOptions TEditorMainForm::DocumentPrintOptions() const {
  PrintOptions options;
  options.fileName = current_ ? current_->fileName : QString();
  options.date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  return options;
}

void TEditorMainForm::PrintButtonClick() {
  if (!current_) return;
  QString error;
  if (!PrintDocument(*editor_, *printer_, pageSetup_, DocumentPrintOptions(), &error))
    prompter_->ShowError(QStringLiteral("Error"), error);
}

void TEditorMainForm::PrintSetup1Click() {
  // In full page mode Qt accepts margins smaller than the printer's own minimum, so the stored
  // values reach the dialog unchanged.
  printer_->setFullPage(true);
  // pageSetup_ holds thousandths of an inch: 750 is shown as 0.75 inch, and is rounded back to 750
  // when the dialog is accepted.
  printer_->setPageMargins(QMarginsF(pageSetup_.marginLeft / 1000.0, pageSetup_.marginTop / 1000.0,
                                     pageSetup_.marginRight / 1000.0, pageSetup_.marginBottom / 1000.0),
                           QPageLayout::Inch);
  QPageSetupDialog dialog(printer_.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The margins stay in the record for later prints and previews; the paper
  // and orientation chosen stay with the printer.
  const QMarginsF m = printer_->pageLayout().margins(QPageLayout::Inch);
  pageSetup_.marginLeft = qRound(m.left() * 1000);
  pageSetup_.marginTop = qRound(m.top() * 1000);
  pageSetup_.marginRight = qRound(m.right() * 1000);
  pageSetup_.marginBottom = qRound(m.bottom() * 1000);
}

void TEditorMainForm::PrintPreview1Click() {
  if (!current_) return;
  TPreviewPrinter& preview = *previewPrinter_;
  preview.ShowGrid = false;
  preview.ZoomOption = TZoomOption::zoFitToPage;
  preview.TextOptions.MarginLeft = pageSetup_.marginLeft / 1000.0;
  preview.TextOptions.MarginTop = pageSetup_.marginTop / 1000.0;
  preview.TextOptions.MarginRight = pageSetup_.marginRight / 1000.0;
  preview.TextOptions.MarginBottom = pageSetup_.marginBottom / 1000.0;
  // Paper direction is not part of pageSetup_, so it is read from the printer, where the setup
  // dialog left it.
  preview.Orientation = printer_->pageLayout().orientation() == QPageLayout::Portrait
                            ? TOrientation::kPortrait
                            : TOrientation::kLandscape;
  // The margins and orientation must be in place before this call lays out the pages; Preview then
  // shows the result.
  preview.PrintMemo(*editor_, DocumentPrintOptions());
  preview.Preview(this);
}
