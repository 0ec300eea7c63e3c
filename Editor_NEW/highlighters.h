#pragma once
// The syntax highlighters: one for the BASIC sources (language "TARNWICK")
// and one for the assembler source window. TParserRepository holds the
// highlighters the documents use, found by their language name.
#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QList>
#include <QString>

#include "platform/readable_colour.h"

class QPalette;
class QSettings;
class QsciScintilla;

// What the user chose for one token class in the properties dialog: a colour
// of its own (none: the theme's), bold and italic.
struct StyleChoice {
  QColor colour;  // invalid: the colour that suits the theme
  bool bold = false;
  bool italic = false;
  bool operator==(const StyleChoice&) const = default;
};

class TSyntaxLexer : public QsciLexerCustom {
 public:
  enum Style { kDefault = 0, kComment, kStatement, kFunction, kNumber, kString, kDirective, kLabel };
  enum class Language { kBasic, kAssembler };

  TSyntaxLexer(Language language, QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;
  void styleText(int start, int end) override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  QColor defaultPaper(int style) const override;
  const char* wordCharacters() const override;

  // Text and paper colours from the desktop's palette: the editing area
  // looks like the rest of a light or a dark desktop.
  void FollowPalette(const QPalette& palette);

  // The colour a style prints in: dark on white paper whatever the screen's
  // theme (a colour the user chose, when it is dark enough for paper).
  QColor PrintColor(int style) const;

  // The user's choice for a style (at first its colour follows the theme,
  // statements and directives bold, comments italic); a new choice shows at
  // once.
  StyleChoice Choice(int style) const;
  void SetChoice(int style, const StyleChoice& choice);
  // Another font for every style, each keeping its own weight and slant.
  void SetFontKeepingStyles(const QFont& font);
  // The choices, kept in the settings (group "Highlighting").
  void SaveChoices(QSettings& settings) const;
  void LoadChoices(const QSettings& settings);

  // The style of one word, as the highlighter colours it (tests use it).
  Style WordStyle(const QString& word) const;
  // Styles of every character of one line of text.
  QList<Style> StyleLine(const QString& line) const;

 private:
  void ApplyChoice(int style);
  Language lang_;
  QList<StyleChoice> choices_;
  QColor themeColours_[8];
};

class TParserRepository {
 public:
  TParserRepository();
  ~TParserRepository();
  TParserRepository(const TParserRepository&) = delete;
  TParserRepository& operator=(const TParserRepository&) = delete;

  // The highlighter whose language name equals the name without regard to
  // case, or nullptr.
  TSyntaxLexer* FindParser(const QString& language) const;
  void SaveParsersToRegistry() const;
  void LoadParsersFromRegistry(const QPalette& palette);
  void FollowPalette(const QPalette& palette);

 private:
  QList<TSyntaxLexer*> parsers_;
};

// The colours of an editor control (its highlighter's too, when it has one of
// ours) from the palette: paper, text, caret and margins.
void FollowPalette(QsciScintilla& control, const QPalette& palette);

// The margins (the line-number gutter) take the theme's colours again when
// the control has lost them: setting a highlighter gives the control's own
// light gutter back. Cheap when nothing has to change.
void KeepMarginColours(QsciScintilla& control, const QPalette& palette);

// Whether a palette is a dark theme's; the contrast ratio of two colours
// (1 to 21, as readability guidelines measure it).
bool IsDarkPalette(const QPalette& palette);
using platform::ContrastRatio;

// Whether every character of the font takes the same width, measured rather
// than asked for: a desktop may name a proportional font as its fixed one,
// and fonts that are fixed-pitch do not always say so.
bool IsFixedPitch(const QFont& font);

// The editor's fixed-pitch font: "Courier New", else a known monospace
// family, else any fixed-pitch family the system has; named by the family it
// really is, so that the font dialog finds it in its list.
QFont EditorFont(int pixelSize);

// The font a control draws with, named by its real family and style (what
// the font dialog opens on).
QFont FontInUse(const QFont& font);
