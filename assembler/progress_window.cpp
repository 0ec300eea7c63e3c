// The progress window: what one run is doing and how it ended.
#include <QApplication>
#include <QWindow>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "assembler/assembler_windows.h"
#include "assembler/run_state.h"

namespace assembler {

namespace {

// The colour replaces %1 and so paints the filled part only; the groove stays black.
void StyleGauge(QProgressBar* bar, const char* colour) {
  bar->setStyleSheet(QString("QProgressBar { background: black; } QProgressBar::chunk { background: %1; }")
                         .arg(colour));
}

}  // namespace

TFormProgress::TFormProgress(QWidget* parent) : QDialog(parent) {
  setWindowTitle("VORNE");
  auto* layout = new QVBoxLayout(this);
  CurrentOperation = new QLabel(this);
  CurrentOperation->setAlignment(Qt::AlignCenter);
  QFont bold = CurrentOperation->font();
  bold.setBold(true);
  CurrentOperation->setFont(bold);
  CurrentFile = new QLabel(this);
  CurrentFile->setAlignment(Qt::AlignCenter);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  StyleGauge(ProgressBar, "lime");
  layout->addWidget(CurrentOperation);
  layout->addWidget(CurrentFile);
  layout->addWidget(ProgressBar);

  auto* counts = new QGridLayout;
  // Makes one right-aligned count that starts at "0", the same text ClearFields puts back.
  auto value = [this]() {
    auto* label = new QLabel("0", this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  counts->addWidget(new QLabel("Reported:", this), 0, 1);
  counts->addWidget(new QLabel("Suppressed:", this), 0, 2);
  counts->addWidget(new QLabel("Errors:", this), 1, 0);
  NumErrors = value();
  counts->addWidget(NumErrors, 1, 1);
  counts->addWidget(new QLabel("Warnings:", this), 2, 0);
  NumWarnings = value();
  NumWarnMask = value();
  counts->addWidget(NumWarnings, 2, 1);
  counts->addWidget(NumWarnMask, 2, 2);
  counts->addWidget(new QLabel("Messages:", this), 3, 0);
  NumMessages = value();
  NumMessMask = value();
  counts->addWidget(NumMessages, 3, 1);
  counts->addWidget(NumMessMask, 3, 2);
  counts->addWidget(new QLabel("Lines Assembled:", this), 4, 0);
  NumLines = value();
  counts->addWidget(NumLines, 4, 1);
  layout->addLayout(counts);

  auto* buttons = new QHBoxLayout;
  Cancel = new QPushButton("&Cancel", this);
  OK = new QPushButton("&OK", this);
  Help = new QPushButton("&Help", this);
  // Both stay hidden until ShowFinished swaps them in for Cancel.
  OK->hide();
  Help->hide();
  buttons->addStretch();
  buttons->addWidget(Cancel);
  buttons->addWidget(OK);
  buttons->addWidget(Help);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(OK, &QPushButton::clicked, this, [this] {
    if (onClose) onClose();
  });
  connect(Help, &QPushButton::clicked, this, [this] {
    if (onHelp) onHelp();
  });
  setMinimumWidth(320);
}

void TFormProgress::ClearFields() {
  for (QLabel* label : {CurrentOperation, CurrentFile}) label->clear();
  for (QLabel* label : {NumErrors, NumWarnings, NumWarnMask, NumMessages, NumMessMask, NumLines})
    label->setText("0");
  lastFile_.clear();
  // No real percentage is -1, so the ShowProgress(0) below passes its equality test and sets the
  // bar even if it last stood at 0.
  lastPercent_ = -1;
  userAbort_ = false;
  StyleGauge(ProgressBar, "lime");
  ShowProgress(0);
}

void TFormProgress::SetOperation(const std::string& text) {
  CurrentOperation->setText(QString::fromStdString(text));
  // Paints at once instead of waiting for the event loop, which may not get a turn while the
  // assembly is busy.
  CurrentOperation->repaint();
}

void TFormProgress::SetCurrentFile(const std::string& name) {
  // Called far more often than the file changes, so an unchanged name must cost no label update.
  if (name == lastFile_) return;
  lastFile_ = name;
  CurrentFile->setText(QString::fromStdString(name));
}

// The reader reports every line; the gauge moves when events run (and when
// a run starts or ends).
void TFormProgress::SetProgress(int percent) { pendingPercent_ = percent; }

void TFormProgress::ShowProgress(int percent) {
  // Keeps the pending value in step, so that a later ProcessEvents does not move the gauge back to
  // an older percentage.
  pendingPercent_ = percent;
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  ProgressBar->setValue(percent);
}

void TFormProgress::SetCounts(const RunCounts& c) {
  const std::pair<QLabel*, int> shown[] = {{NumErrors, c.errors},           {NumWarnings, c.warningsReported},
                                           {NumWarnMask, c.warningsSuppressed}, {NumMessages, c.messagesReported},
                                           {NumMessMask, c.messagesSuppressed}, {NumLines, c.lines}};
  for (const auto& [label, count] : shown) {
    label->setText(QString::number(count));
    label->repaint();
  }
}

void TFormProgress::ProcessEvents() {
  // Most of the work is skipped until the pacer says it is due; percentages that arrive in between
  // overwrite each other, and the latest one is drawn.
  if (!pacer_.Due()) return;
  ShowProgress(pendingPercent_);
  QApplication::processEvents();
}

void TFormProgress::SetResultColour(const char* colour) { StyleGauge(ProgressBar, colour); }

void TFormProgress::ShowFinished() {
  Cancel->hide();
  Help->show();
  OK->show();
  OK->setFocus();
}

void TFormProgress::Follow(BackgroundAssembly& run) {
  // Only the address is kept, so the run must outlive the timer's ticks and any click on Cancel.
  run_ = &run;
  // Fills the window now rather than after the first timer interval.
  ShowView(run.View());
  connect(&pace_, &QTimer::timeout, this, [this] { ShowView(run_->View()); });
  pace_.start(platform::EventPacer::kScreenPace);
}

// Counts are shown once, at the end of the run.
void TFormProgress::ShowView(const ProgressView& view) {
  // SetOperation repaints on every call and has no check of its own, so the comparison here spares
  // a repaint at each tick.
  if (CurrentOperation->text().toStdString() != view.operation) SetOperation(view.operation);
  SetCurrentFile(view.file);
  ShowProgress(view.percent);
}

void TFormProgress::ShowEnd(const ProgressView& view) {
  // Stopped first, so that no tick follows the final view.
  pace_.stop();
  ShowView(view);
  SetCounts(view.counts);
}

// Runs the callback once the window is on screen. An exposed window is painted and synchronised
// first, so its contents are up before the callback, which may be long, takes over the thread;
// otherwise the callback is stored and eventFilter calls back here on an Expose event.
void TFormProgress::AfterShown(std::function<void()> then) {
  pace_.stop();
  QWindow* window = windowHandle();
  if (window != nullptr && window->isExposed()) {
    repaint();
    QGuiApplication::sync();
    then();
    return;
  }
  afterShown_ = std::move(then);
  if (window != nullptr) window->installEventFilter(this);
}

bool TFormProgress::eventFilter(QObject* watched, QEvent* event) {
  // Qt also sends Expose when a window stops being exposed; AfterShown tests isExposed again and,
  // if need be, stores the callback for the next event.
  if (event->type() == QEvent::Expose && afterShown_ && watched == windowHandle()) {
    // The window paints itself once this event has gone through.
    QTimer::singleShot(0, this, [this] {
      // Several Expose events can queue several of these calls. The exchange empties afterShown_
      // before the callback runs, so the first call takes it and the others find nothing.
      if (afterShown_) AfterShown(std::exchange(afterShown_, nullptr));
    });
  }
  return QDialog::eventFilter(watched, event);
}

void TFormProgress::CancelClick() {
  // Only flags: the line loop sees them between two lines.
  userAbort_ = true;
  // A followed run gets the request through its job, and its own ProcessEvents turns that into
  // InterruptRequested; without one the flag is set directly.
  if (run_ != nullptr) run_->RequestCancel();
  else InterruptRequested = 1;
}

// The window may always close; what that means for the run is left to onClose.
void TFormProgress::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClose) onClose();
}

// Escape stands for Cancel while the run goes on, for OK afterwards.
void TFormProgress::reject() {
  // ShowFinished hides Cancel, so its visibility tells whether the run has ended. QDialog::reject
  // is not called, so Escape by itself does not close the dialog.
  if (Cancel->isVisible()) CancelClick();
  else if (onClose) onClose();
}

}  // namespace assembler
