// The help window and the about box.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "assembler/assembler_windows.h"
#include "assembler/driver.h"

namespace assembler {

namespace {

// One tab of the help window. Both members point at string literals, which last as long as the
// program, so nothing has to copy or free them.
struct HelpPage {
  const char* caption;
  const char* text;
};

// The order here is the order of the tabs, and SelectPage counts it from 0: "Introduction" is 0,
// "Setting Options" 2, "FAQ" 6. A page put in the middle shifts the index of those after it.
// Adjacent literals join with nothing between them, so a piece that continues a sentence must end
// in a blank and a paragraph break needs its own "\n\n".
const HelpPage kPages[] = {
    {"Introduction",
     "VORNE turns a JEX assembler source file into a HEX image, with an error file, a list file and, "
     "on request, a cross reference file or a relocatable object file.\n\n"
     "Selecting a File: how to name the source file.\n"
     "Setting Options: what each option of this window does.\n"
     "Extra Options: further options in command-line form.\n"
     "Assemble: running the assembly and where the files go.\n"
     "Exit: leaving the program.\n"
     "FAQ: questions that come up often."},
    {"Selecting a File",
     "Type the name of the source file into \"Source File Name:\" (the full path is best), or press "
     "Browse to look for it.\n\n"
     "Starting VORNEWIN with a file name on its command line assembles that file at once, without "
     "this window."},
    {"Setting Options",
     "Each option overrides the setting that the source file makes itself.\n\n"
     "\"Default\" leaves the choice to the source file: the radix, the warning level, the hex output "
     "format, macro expansion and the processor.\n\n"
     "Generated Files chooses the error, list, cross reference and object files; Case Sensitive "
     "decides whether symbols differ by case; Tab Size sets the tab stops of the list file."},
    {"Extra Options",
     "Any further options, written as on the command line and separated by blanks, for instance "
     "/DDebug /DTestVal=12 to define symbols, or /LMYLIST.LST to name the list file."},
    {"Assemble",
     "Assemble runs the assembly; the output files are written into the folder of the source file.\n\n"
     "The program ends when the progress window is closed, so set \"Save Settings on Exit\" before "
     "assembling if the choices are to be kept."},
    {"Exit",
     "Exit ends the program without assembling. The choices are saved when \"Save Settings on Exit\" "
     "is checked."},
    {"FAQ",
     "What does \"Assembler Error.\" mean?\n"
     "The run failed in a way that a message box reported, for instance a file that could not be "
     "opened.\n\n"
     "How are options written?\n"
     "Without blanks inside an option: /DName=1, not /D Name = 1.\n\n"
     "Why \"Default\"?\n"
     "So that the source file's own settings (LIST, RADIX, ERRORLEVEL, PROCESSOR) apply.\n\n"
     "Why is there no HEX file?\n"
     "The source has errors, or an object file was made: object-file mode writes no HEX file.\n\n"
     "Why is an old HEX file still there after an error?\n"
     "A HEX file is written only by an assembly without errors; an older one is left as it was.\n\n"
     "Why does an older source fail?\n"
     "Opcodes used as labels, or END inside included files, are not accepted.\n\n"
     "Registers are best defined with their full bank address; the bank message this gives can be "
     "hidden with ERRORLEVEL -302."},
};

}  // namespace

// Builds the whole dialog here. Each widget gets the dialog as its parent, so Qt deletes them with
// it and no destructor work is needed.
TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle(" About VORNE");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("VORNE for Windows 9x", this));
  VersionLine = new QLabel(QString::fromStdString("Version " + VersionNumberText()), this);
  layout->addWidget(VersionLine);
  auto* ok = new QPushButton("&OK", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
}

// Builds one tab per entry of kPages, then the button row below. The constructor must have run
// before SelectPage has pages to choose from.
TFormHelpDlg::TFormHelpDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString("VORNE v" + VersionNumberText()));
  auto* layout = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  Pages->setTabPosition(QTabWidget::South);
  for (const HelpPage& page : kPages) {
    auto* text = new QTextEdit(Pages);
    text->setReadOnly(true);
    // Plain text keeps the line breaks of the literals and shows quotes, slashes and angle
    // brackets as they are, where rich text would read some of them as markup.
    text->setPlainText(page.text);
    Pages->addTab(text, page.caption);
  }
  layout->addWidget(Pages);
  auto* buttons = new QHBoxLayout;
  OK = new QPushButton("&OK", this);
  About = new QPushButton("&About", this);
  // The stretch comes first and takes the spare width, which pushes both buttons to the right
  // edge.
  buttons->addStretch();
  buttons->addWidget(OK);
  buttons->addWidget(About);
  layout->addLayout(buttons);
  connect(OK, &QPushButton::clicked, this, &QDialog::accept);
  // Passing this as the context object ties the connection to the dialog's life, so the lambda
  // cannot run with a dangling pointer.
  connect(About, &QPushButton::clicked, this, [this] { AboutClick(); });
  resize(480, 360);
}

// The about box lives on the stack: exec blocks until it is closed, and only then is it destroyed.
// The help window as its parent stays open behind it.
void TFormHelpDlg::AboutClick() {
  TFormAbout about(this);
  about.exec();
}

// The index is zero-based, in the order of kPages.
void TFormHelpDlg::SelectPage(int index) { Pages->setCurrentIndex(index); }

}  // namespace assembler
