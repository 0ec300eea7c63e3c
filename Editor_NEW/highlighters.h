#pragma once
// The syntax highlighters: one for the BASIC sources (language "TARNWICK")
// and one for the assembler source window. TParserRepository holds the
// highlighters the documents use, found by their language name.
#include <Qsci/qscilexercustom.h>

#include <QList>
#include <QString>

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

  // The style of one word, as the highlighter colours it (tests use it).
  Style WordStyle(const QString& word) const;
  // Styles of every character of one line of text.
  QList<Style> StyleLine(const QString& line) const;

 private:
  Language lang_;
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
  void LoadParsersFromRegistry();

 private:
  QList<TSyntaxLexer*> parsers_;
};

// The editor's fixed-pitch font ("Courier New", a monospace stand-in when the
// system has none).
QFont EditorFont(int pixelSize);
