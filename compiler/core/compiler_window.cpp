#include "compiler/core/compiler_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "compiler/core/assembler_run.h"
#include "compiler/core/compiler_front.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "platform/event_pacer.h"
#include "platform/ini_file.h"
#include "platform/readable_colour.h"
#include "platform/window_library.h"

namespace {

const char* ColourName(CompilerFront::Colour c) {
  switch (c) {
    case CompilerFront::Colour::Blue: return "blue";
    case CompilerFront::Colour::Red: return "red";
    case CompilerFront::Colour::Lime: return "lime";
    case CompilerFront::Colour::Yellow: return "yellow";
  }
  return "blue";
}

// A text colour of the window (the values in navy, the outcome in blue or
// red) in the shade that reads on the window's ground, light or dark.
QString TextColour(const QWidget& window, const QColor& wanted) {
  return platform::ReadableOn(wanted, window.palette().color(QPalette::Active, QPalette::Window)).name();
}

platform::IniFile SettingsFile() {
  return platform::IniFile(CompilerFiles.IncFolder + "TWV.INI");
}

// TReport_Form: the report lines of a failed compilation; its place and size
// live in TWV.INI, section REPORT_FORM.
class ReportWindow : public QWidget {
 public:
  ReportWindow() {
    setWindowTitle("Report_Form");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    const platform::IniFile ini = SettingsFile();
    const int width = ini.ReadInteger("REPORT_FORM", "REPORT_WIDTH", 100);
    const int left = ini.ReadInteger("REPORT_FORM", "REPORT_LEFT", 100);
    const int top = ini.ReadInteger("REPORT_FORM", "REPORT_TOP", 100);
    const int height = ini.ReadInteger("REPORT_FORM", "REPORT_HEIGHT", 100);
    move(left, top);
    resize(width, height);
  }
  void ShowLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) memo_->appendPlainText(QString::fromStdString(line));
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    SavePlace();
    QWidget::closeEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) SavePlace();
    QWidget::changeEvent(event);
  }

 private:
  void SavePlace() {
    platform::IniFile ini = SettingsFile();
    ini.WriteInteger("REPORT_FORM", "REPORT_WIDTH", width());
    ini.WriteInteger("REPORT_FORM", "REPORT_LEFT", x());
    ini.WriteInteger("REPORT_FORM", "REPORT_TOP", y());
    ini.WriteInteger("REPORT_FORM", "REPORT_HEIGHT", height());
  }
  QPlainTextEdit* memo_;
};

// TForm2: program name, device, code and variables used, the outcome, the
// gauge and Cancel. It shows what the build publishes, at a screen's pace.
class MainWindow : public QWidget {
 public:
  explicit MainWindow(WindowedBuild& build) : build_(build) {
    setWindowTitle("TARNWICK VANE");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    QFont bold = font();
    bold.setBold(true);
    auto caption = [&](const char* text, int row) {
      auto* label = new QLabel(text, this);
      label->setFont(bold);
      grid->addWidget(label, row, 0);
    };
    auto value = [&](int row) {
      auto* label = new QLabel(this);
      grid->addWidget(label, row, 1);
      return label;
    };
    caption("Program Name:", 0);
    program_ = value(0);
    caption("Device Used:", 1);
    device_ = value(1);
    caption("Code Used:", 2);
    words_ = value(2);
    caption("Variables Used:", 3);
    vars_ = value(3);
    message_ = new QLabel(this);
    message_->setFont(bold);
    message_->setAlignment(Qt::AlignCenter);
    grid->addWidget(message_, 4, 0, 1, 2);
    gauge_ = new QProgressBar(this);
    gauge_->setTextVisible(false);
    grid->addWidget(gauge_, 5, 0, 1, 2);
    cancel_ = new QPushButton("Cancel", this);
    grid->addWidget(cancel_, 6, 0, 1, 2);
    // The focused button is pressed by Return too: a finished build's window
    // closes from the keyboard.
    cancel_->setAutoDefault(true);
    cancel_->setFocus();
    QObject::connect(cancel_, &QPushButton::clicked, [this] { CancelClick(); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(esc, &QShortcut::activated, [this] { CancelClick(); });
    ShowView(build_.View());
    setFixedSize(sizeHint().expandedTo(QSize(360, 200)));
    QObject::connect(&pace_, &QTimer::timeout, [this] { ShowView(build_.View()); });
    pace_.start(platform::EventPacer::kScreenPace);
  }

  // Made when first shown: most builds never show it, and its text area
  // costs more to make than the rest of the windows.
  std::unique_ptr<ReportWindow> report;

  // The build has ended: its last state, the report, and with "-q" and a
  // clean result the window goes.
  void Finish() {
    pace_.stop();
    ShowView(build_.View());
    const ActivationResult& result = build_.Result();
    if (result.show_report) {
      report = std::make_unique<ReportWindow>();
      report->ShowLines(ReportMemo);
      report->show();
    }
    if (result.close_window || Cancelled == 1) close();
  }

 private:
  void CancelClick() {
    build_.RequestCancel();
    close();
  }

  void ShowView(const BuildView& view) {
    SetText(program_, view.program);
    SetText(device_, view.device);
    SetText(words_, view.code);
    SetText(vars_, view.variables);
    SetText(message_, view.outcome);
    outcome_colour_ = view.outcome_colour;
    ShowTextColours();
    SetSheet(gauge_, QString("QProgressBar::chunk { background: ") + ColourName(view.gauge_colour) + "; }");
    if (gauge_->maximum() != view.gauge_maximum) gauge_->setMaximum(view.gauge_maximum);
    gauge_->setValue(std::min(view.gauge_progress, gauge_->maximum()));
  }
  // Only what changed: a style sheet set again restyles the widget.
  static void SetText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
  }
  static void SetSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
  }
  // The values in navy and the outcome in its colour, each in the shade that
  // reads on the window.
  void ShowTextColours() {
    const QString values = "color: " + TextColour(*this, QColor("navy"));
    for (QLabel* label : {program_, device_, words_, vars_}) SetSheet(label, values);
    SetSheet(message_, "color: " + TextColour(*this, QColor(ColourName(outcome_colour_))));
  }

 protected:
  // The desktop's theme changed: the text colours take their shades anew.
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) ShowTextColours();
    QWidget::changeEvent(event);
  }

 private:
  WindowedBuild& build_;
  CompilerFront::Colour outcome_colour_ = CompilerFront::Colour::Blue;
  QLabel* program_;
  QLabel* device_;
  QLabel* words_;
  QLabel* vars_;
  QLabel* message_;
  QProgressBar* gauge_;
  QPushButton* cancel_;
  QTimer pace_;
};

}  // namespace

extern "C" int TwvRunCompilerWindow(int argc, char** argv, WindowedBuild& build) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("TARNWICK VANE");
  MainWindow window(build);
  window.show();
  // The end of the build reaches the window as an event of its own thread.
  build.WhenDone([&window] { QMetaObject::invokeMethod(&window, [&window] { window.Finish(); }, Qt::QueuedConnection); });
  // Closing the main window ends the program, as the report window lives only
  // beside it.
  app.setQuitOnLastWindowClosed(false);
  struct Closer : QObject {
    QWidget* main;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == main && e->type() == QEvent::Close) QApplication::quit();
      return false;
    }
  } closer;
  closer.main = &window;
  window.installEventFilter(&closer);
  app.exec();
  // A cancelled build still writes its report before the program ends; then
  // nothing is left to do that the windows' teardown would be worth waiting
  // for.
  platform::EndWithoutTeardown(build.Result().exit_code);
}
