/*
 * Colours BASIC and assembler text in the editor and chooses its fonts and theme colours.
 * styleText fetches the bytes of each line in a range, StyleLine and WordStyle give one style for
 * each UTF-16 unit, and styleText turns these into byte widths for the control. A TSyntaxLexer
 * keeps the user's choices in choices_ and the theme's colours in themeColours_, both indexed by
 * style, and sets the outcome on its base class; a valid user colour wins over the theme's.
 * TParserRepository owns the lexers and restores them in a fixed order: base settings, user
 * choices, then the palette.
 */
#include "highlighters.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPalette>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "keyword_lists.h"

namespace {

// A word may contain digits, '#' and '@' but not start with them. wordCharacters gives the control
// the same set in ASCII, so the two must change together.
bool IsWordStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '#' || c == '@'; }

// Needs i inside the line, as the first character is read unchecked. The result is at least 1 for
// the characters StyleLine calls it with, which keeps that loop moving. $1F, %101, 0x1F and 1Fh
// are each taken whole.
int NumberLength(const QString& line, int i) {
  auto isHex = [](QChar c) { return c.isDigit() || QString("abcdefABCDEF").contains(c); };
  int j = i;
  if (line[j] == '$') {
    ++j;
    while (j < line.size() && isHex(line[j])) ++j;
  } else if (line[j] == '%') {
    ++j;
    while (j < line.size() && (line[j] == '0' || line[j] == '1')) ++j;
  } else if (line[j] == '0' && j + 1 < line.size() && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
    j += 2;
    while (j < line.size() && isHex(line[j])) ++j;
  } else {
    while (j < line.size() && (line[j].isDigit() || isHex(line[j]))) ++j;
    // A trailing h is no hexadecimal digit, so the loop above stops at it and it is added here:
    // 0FFh has length 4.
    if (j < line.size() && (line[j] == 'h' || line[j] == 'H')) ++j;
  }
  return j - i;
}

}  // namespace

bool IsFixedPitch(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
  if (width <= 0) return false;
  for (const char c : {'i', 'l', '.', 'W', '0', ' ', '_'}) {
    // The tolerance lets fractional advances differ by rounding alone.
    if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - width) > 0.01) return false;
  }
  return true;
}

namespace {

// The family the editing areas use, found once: "Courier New" where the
// system has it, else the first of the usual monospace families, else the
// desktop's fixed font, else any family that measures fixed-pitch.
QString FixedPitchFamily() {
  // The search runs at the first call and its result stays for the life of the process. It asks
  // the font database, so the GUI application object must exist by then.
  static const QString family = [] {
    QStringList candidates = {QStringLiteral("Courier New"),     QStringLiteral("DejaVu Sans Mono"),
                              QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono"),
                              QStringLiteral("Nimbus Mono PS"),  QStringLiteral("FreeMono"),
                              QStringLiteral("monospace")};
    candidates.append(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    for (const QString& name : QFontDatabase::families()) {
      if (QFontDatabase::isFixedPitch(name)) candidates.append(name);
    }
    for (const QString& name : candidates) {
      QFont font(name);
      font.setStyleHint(QFont::TypeWriter);
      font.setPointSize(12);
      // The name returned is that of the font the system matched, which for an alias such as
      // "monospace" can be a different family.
      if (IsFixedPitch(font)) return QFontInfo(font).family();
    }
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  }();
  return family;
}

}  // namespace

// Integer division rounds down and 6 points is the floor: 7 pixels give 5, which is raised to 6.
QFont EditorFont(int pixelSize) {
  QFont font(FixedPitchFamily());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // The editor control sizes its styles in points: 16 pixels at 96 dpi are 12 points.
  font.setPointSize(std::max(6, pixelSize * 3 / 4));
  return font;
}

// Builds a font from what the system resolved the request to, so its family, style and size are
// those on screen even where the requested font is missing.
QFont FontInUse(const QFont& font) {
  const QFontInfo info(font);
  QFont shown(info.family());
  shown.setStyleName(info.styleName());
  shown.setPointSizeF(info.pointSizeF());
  return shown;
}

TSyntaxLexer::TSyntaxLexer(Language language, QObject* parent)
    : QsciLexerCustom(parent), lang_(language) {
  // The choices are appended in style order so that choices_[style] finds them, which needs the
  // styles to count up from 0 without gaps. An invalid colour stands for "none chosen", while bold
  // and italic start from the default font.
  for (int style = kDefault; style <= kLabel; ++style) {
    const QFont font = defaultFont(style);
    choices_.append({QColor(), font.bold(), font.italic()});
    themeColours_[style] = defaultColor(style);
  }
}

// A style outside the list gives a default StyleChoice instead of an access out of range.
StyleChoice TSyntaxLexer::Choice(int style) const { return choices_.value(style); }

void TSyntaxLexer::SetChoice(int style, const StyleChoice& choice) {
  if (style < kDefault || style > kLabel) return;
  choices_[style] = choice;
  ApplyChoice(style);
}

void TSyntaxLexer::ApplyChoice(int style) {
  const StyleChoice& choice = choices_[style];
  setColor(choice.colour.isValid() ? choice.colour : themeColours_[style], style);
  // Starts from the style's present font so that only weight and slant change; the family and size
  // set by SetFontKeepingStyles stay.
  QFont f = font(style);
  f.setBold(choice.bold);
  f.setItalic(choice.italic);
  setFont(f, style);
}

// The bold and italic of the chosen font are ignored: each style keeps its own from choices_.
void TSyntaxLexer::SetFontKeepingStyles(const QFont& chosen) {
  for (int style = kDefault; style <= kLabel; ++style) {
    QFont f = chosen;
    f.setBold(choices_[style].bold);
    f.setItalic(choices_[style].italic);
    setFont(f, style);
  }
}

void TSyntaxLexer::SaveChoices(QSettings& settings) const {
  for (int style = kDefault; style <= kLabel; ++style) {
    // The key is built from the language and style names, as in
    // "Highlighting/TARNWICK/Comment/bold". Changing what language() or description() returns
    // would orphan the saved choices, and LoadChoices must build the same key.
    const QString key = QStringLiteral("Highlighting/%1/%2/").arg(QString::fromLatin1(language()), description(style));
    const StyleChoice& c = choices_[style];
    settings.setValue(key + QStringLiteral("colour"), c.colour.isValid() ? c.colour.name() : QString());
    settings.setValue(key + QStringLiteral("bold"), c.bold);
    settings.setValue(key + QStringLiteral("italic"), c.italic);
  }
}

void TSyntaxLexer::LoadChoices(const QSettings& settings) {
  for (int style = kDefault; style <= kLabel; ++style) {
    const QString key = QStringLiteral("Highlighting/%1/%2/").arg(QString::fromLatin1(language()), description(style));
    // The bold entry marks a style as saved. Without this test a missing entry would read as false
    // and take the bold from statements and directives.
    if (!settings.contains(key + QStringLiteral("bold"))) continue;
    StyleChoice c;
    c.colour = QColor(settings.value(key + QStringLiteral("colour")).toString());
    c.bold = settings.value(key + QStringLiteral("bold")).toBool();
    c.italic = settings.value(key + QStringLiteral("italic")).toBool();
    // Applies the choice against the theme colours of the moment, so a style without a colour of
    // its own is right only after the next FollowPalette.
    SetChoice(style, c);
  }
}

const char* TSyntaxLexer::language() const {
  return lang_ == Language::kBasic ? "TARNWICK" : "ASSEMBLER";
}

QString TSyntaxLexer::description(int style) const {
  switch (style) {
    case kDefault: return QStringLiteral("Default");
    case kComment: return QStringLiteral("Comment");
    case kStatement: return lang_ == Language::kBasic ? QStringLiteral("Statement") : QStringLiteral("Instruction");
    case kFunction: return QStringLiteral("Function");
    case kNumber: return QStringLiteral("Number");
    case kString: return QStringLiteral("String");
    case kDirective: return QStringLiteral("Directive");
    case kLabel: return QStringLiteral("Label");
    // QScintilla takes a style without a description as one the lexer does not have.
    default: return QString();
  }
}

const char* TSyntaxLexer::wordCharacters() const {
  return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_#@";
}

namespace {

// Each style's colour on light paper and on dark paper.
struct StyleColours {
  QRgb light;
  QRgb dark;
};

// kDefault takes the last branch. FollowPalette replaces that colour by the palette's text colour,
// but defaultColor and PrintColor do use it.
StyleColours ColoursOf(int style) {
  switch (style) {
    case TSyntaxLexer::kComment: return {qRgb(0x00, 0x80, 0x00), qRgb(0x7E, 0xC6, 0x7E)};
    case TSyntaxLexer::kStatement: return {qRgb(0x00, 0x00, 0xA0), qRgb(0x82, 0xB4, 0xFF)};
    case TSyntaxLexer::kFunction: return {qRgb(0x80, 0x00, 0x80), qRgb(0xD6, 0x9C, 0xFF)};
    case TSyntaxLexer::kNumber: return {qRgb(0xC0, 0x00, 0x00), qRgb(0xFF, 0x8C, 0x8C)};
    case TSyntaxLexer::kString: return {qRgb(0x80, 0x40, 0x00), qRgb(0xE6, 0xB4, 0x73)};
    case TSyntaxLexer::kDirective: return {qRgb(0x00, 0x60, 0x80), qRgb(0x6F, 0xD0, 0xE0)};
    case TSyntaxLexer::kLabel: return {qRgb(0x60, 0x60, 0x00), qRgb(0xE0, 0xE0, 0x80)};
    default: return {qRgb(0, 0, 0), qRgb(0xE0, 0xE0, 0xE0)};
  }
}

}  // namespace

// Lightness runs from 0 to 255, so the paper counts as dark in the lower half.
bool IsDarkPalette(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Base).lightness() < 128; }

QColor TSyntaxLexer::defaultColor(int style) const {
  return QColor::fromRgb(ColoursOf(style).light);
}

QColor TSyntaxLexer::defaultPaper(int) const { return QColor(Qt::white); }

// Printing is on white paper, whatever the theme. A chosen colour is kept only if it stands out
// from white; a pale one picked for a dark theme gives way to the style's light-paper colour.
QColor TSyntaxLexer::PrintColor(int style) const {
  if (style < kDefault || style > kLabel) return QColor(Qt::black);
  const QColor chosen = choices_[style].colour;
  if (chosen.isValid() && ContrastRatio(chosen, Qt::white) >= 3.0) return chosen;
  return QColor::fromRgb(ColoursOf(style).light);
}

void TSyntaxLexer::FollowPalette(const QPalette& palette) {
  // The colours of a window in use: a tool window is disabled while it is
  // hidden, and its disabled colours (grey on grey) must not stay.
  const QColor paper = palette.color(QPalette::Active, QPalette::Base);
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  const bool dark = IsDarkPalette(palette);
  setDefaultPaper(paper);
  setDefaultColor(text);
  for (int style = kDefault; style <= kLabel; ++style) {
    QColor colour = QColor::fromRgb(dark ? ColoursOf(style).dark : ColoursOf(style).light);
    // Whatever the theme's paper, a style that would not stand out from it
    // is written in the theme's own text colour.
    if (style == kDefault || ContrastRatio(colour, paper) < 3.0) colour = text;
    // Recorded even when the user's own colour is shown, so that ApplyChoice can go back to it
    // once that choice is cleared.
    themeColours_[style] = colour;
    // A colour the user chose stays, on any theme.
    setColor(choices_.value(style).colour.isValid() ? choices_[style].colour : colour, style);
    setPaper(paper, style);
  }
}

void FollowPalette(QsciScintilla& control, const QPalette& palette) {
  // The cast gives null when the control has no lexer or one of another class; then only the
  // control's own colours are set.
  if (auto* lexer = dynamic_cast<TSyntaxLexer*>(control.lexer())) lexer->FollowPalette(palette);
  const auto colour = [&](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
  control.setPaper(colour(QPalette::Base));
  control.setColor(colour(QPalette::Text));
  // Text no highlighter has styled yet is drawn in the default style.
  control.SendScintilla(QsciScintilla::SCI_STYLESETFORE, static_cast<unsigned long>(QsciScintilla::STYLE_DEFAULT),
                        colour(QPalette::Text));
  control.SendScintilla(QsciScintilla::SCI_STYLESETBACK, static_cast<unsigned long>(QsciScintilla::STYLE_DEFAULT),
                        colour(QPalette::Base));
  control.setCaretForegroundColor(colour(QPalette::Text));
  KeepMarginColours(control, palette);
  control.setFoldMarginColors(colour(QPalette::Window), colour(QPalette::Window));
  control.setEdgeColor(colour(QPalette::Mid));
}

// Reads the margin's colours back from the control and writes them only when one differs, so
// repeated calls cost no needless restyling.
void KeepMarginColours(QsciScintilla& control, const QPalette& palette) {
  const auto colour = [&](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
  const auto styleColour = [&](unsigned message) {
    const long bgr = control.SendScintilla(message, static_cast<unsigned long>(QsciScintilla::STYLE_LINENUMBER));
    // Scintilla packs a colour with red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  };
  if (styleColour(QsciScintilla::SCI_STYLEGETBACK) != colour(QPalette::Window) ||
      styleColour(QsciScintilla::SCI_STYLEGETFORE) != colour(QPalette::WindowText)) {
    control.setMarginsBackgroundColor(colour(QPalette::Window));
    control.setMarginsForegroundColor(colour(QPalette::WindowText));
  }
}

// The constructor takes each style's first bold and italic from here, so a change also alters what
// users without saved choices see.
QFont TSyntaxLexer::defaultFont(int style) const {
  QFont font = EditorFont(16);
  if (style == kStatement || style == kDirective) font.setBold(true);
  if (style == kComment) font.setItalic(true);
  return font;
}

// The word is looked up in upper case, so entries in the word lists must be upper case to match.
// Statements and mnemonics are tested first and win if a word is in both lists.
TSyntaxLexer::Style TSyntaxLexer::WordStyle(const QString& word) const {
  const QString w = word.toUpper();
  if (lang_ == Language::kBasic) {
    if (BasicStatementWords().contains(w)) return kStatement;
    if (BasicFunctionWords().contains(w)) return kFunction;
    return kDefault;
  }
  if (AssemblerMnemonics().contains(w)) return kStatement;
  if (AssemblerDirectives().contains(w)) return kDirective;
  return kDefault;
}

// Scans the line once from the left, and each branch moves i past what it styled. Nothing carries
// over from the line before, which is why styleText may begin at any line.
QList<TSyntaxLexer::Style> TSyntaxLexer::StyleLine(const QString& line) const {
  QList<Style> styles(line.size(), kDefault);
  auto fill = [&](int from, int to, Style s) {
    for (int k = from; k < to && k < styles.size(); ++k) styles[k] = s;
  };
  const bool basic = lang_ == Language::kBasic;
  int i = 0;
  bool firstWord = true;
  while (i < line.size()) {
    QChar c = line[i];
    // Strings are consumed whole further down, so a ';' or an apostrophe inside quotes never gets
    // here. The apostrophe opens a comment in BASIC only.
    if (c == ';' || (basic && c == '\'')) {
      fill(i, line.size(), kComment);
      break;
    }
    if (c == '"') {
      int j = line.indexOf('"', i + 1);
      // A string without a closing quote runs to the end of the line.
      j = j < 0 ? line.size() : j + 1;
      fill(i, j, kString);
      i = j;
      firstWord = false;
      continue;
    }
    if (c.isDigit() || ((c == '$' || c == '%') && i + 1 < line.size() && line[i + 1].isLetterOrNumber())) {
      int n = NumberLength(line, i);
      int j = i + n;
      // A name that starts with a digit (a device name such as 1QB02) is no number.
      bool name = c.isDigit() && j < line.size() && IsWordChar(line[j]);
      while (name && j < line.size() && IsWordChar(line[j])) ++j;
      // For 1QB02, NumberLength stops after the 1, the Q makes it a name, and all five characters
      // get the default style. With $ or % in front the test is off: $1Fx is the number $1F
      // followed by the word x.
      fill(i, j, name ? kDefault : kNumber);
      i = j;
      firstWord = false;
      continue;
    }
    if (IsWordStart(c)) {
      int j = i;
      while (j < line.size() && IsWordChar(line[j])) ++j;
      const QString word = line.mid(i, j - i);
      // The whole word is compared, so a name such as REMOVE does not start a comment.
      if (basic && word.compare(QLatin1String("REM"), Qt::CaseInsensitive) == 0) {
        fill(i, line.size(), kComment);
        break;
      }
      Style s = WordStyle(word);
      bool label = firstWord && s == kDefault &&
                   ((basic && j < line.size() && line[j] == ':') || (!basic && i == 0));
      // Only an unknown first word can be a label: in BASIC with a colon directly after it, in
      // assembler when it starts in the first column. The colon itself keeps the default style.
      fill(i, j, label ? kLabel : s);
      i = j;
      firstWord = false;
      continue;
    }
    // Spaces and other signs stay in the default style and leave firstWord set, so an indented
    // BASIC label is still recognised.
    ++i;
  }
  return styles;
}

// Works in whole lines, from the one holding start to the one holding end, because StyleLine must
// see a line from its beginning to know whether it is in a string or a comment.
void TSyntaxLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed) return;
  int line = 0, index = 0;
  ed->lineIndexFromPosition(start, &line, &index);
  int endLine = 0;
  ed->lineIndexFromPosition(end, &endLine, &index);
  for (int l = line; l <= endLine && l < ed->lines(); ++l) {
    const int lineStart = ed->positionFromLineIndex(l, 0);
    const int bytes = ed->lineLength(l);
    // The line's bytes as they are: a NUL byte is a character of the line,
    // not its end (the control's own text of a line stops at one).
    QByteArray raw(bytes + 1, '\0');  // the control ends the range with a NUL of its own
    if (bytes > 0) {
      ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, static_cast<long>(lineStart),
                        static_cast<long>(lineStart + bytes), raw.data());
    }
    raw.chop(1);
    QString text = ed->isUtf8() ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    const QList<Style> styles = StyleLine(text);
    // Each line sets the styling position anew, so the widths below only have to add up within one
    // line.
    startStyling(lineStart);
    // Styles go by bytes of the control's text: in UTF-8 a character takes
    // one to four (a pair of surrogates two each).
    int styled = 0;
    for (int k = 0; k < styles.size(); ++k) {
      const char16_t unit = text[k].unicode();
      // For example, é (0xE9) takes 2 bytes and € (0x20AC) takes 3 in UTF-8, while each takes 1 in
      // a Latin-1 control.
      const int width = !ed->isUtf8() || unit < 0x80 ? 1 : unit < 0x800 ? 2 : QChar::isSurrogate(unit) ? 2 : 3;
      setStyling(width, styles[k]);
      styled += width;
    }
    // What remains is mainly the line end cut off above: "a€" with CR LF has 6 bytes, of which 4
    // are styled and 2 remain.
    const int rest = bytes - styled;
    if (rest > 0) setStyling(rest, kDefault);
  }
}

TParserRepository::TParserRepository() {
  // Created without a parent, so the repository's destructor is what deletes it. Pointers from
  // FindParser are therefore borrowed and end with the repository.
  parsers_.append(new TSyntaxLexer(TSyntaxLexer::Language::kBasic));
}

TParserRepository::~TParserRepository() { qDeleteAll(parsers_); }

// The name is matched without regard to case. An unknown language gives null, which callers must
// expect.
TSyntaxLexer* TParserRepository::FindParser(const QString& language) const {
  for (TSyntaxLexer* p : parsers_) {
    if (QString::fromLatin1(p->language()).compare(language, Qt::CaseInsensitive) == 0) return p;
  }
  return nullptr;
}

void TParserRepository::SaveParsersToRegistry() const {
  QSettings settings(QStringLiteral("TARNWICK_VANE"), QStringLiteral("TWV_Editor"));
  for (TSyntaxLexer* p : parsers_) {
    // The base class stores the colours in effect, whether the theme's or the user's. SaveChoices
    // stores apart which of them were chosen, so that the next run can tell the two kinds from
    // each other.
    p->writeSettings(settings, "/TARNWICK_VANE");
    p->SaveChoices(settings);
  }
}

void TParserRepository::LoadParsersFromRegistry(const QPalette& palette) {
  QSettings settings(QStringLiteral("TARNWICK_VANE"), QStringLiteral("TWV_Editor"));
  for (TSyntaxLexer* p : parsers_) {
    // The base settings come first because they bring back fonts and colours of the last run; read
    // later, they would overwrite what the next two steps set.
    p->readSettings(settings, "/TARNWICK_VANE");
    p->LoadChoices(settings);
    // Colours follow the desktop's theme, not the one of the last run; the
    // ones the user chose stay.
    p->FollowPalette(palette);
  }
}

void TParserRepository::FollowPalette(const QPalette& palette) {
  for (TSyntaxLexer* p : parsers_) p->FollowPalette(palette);
}
