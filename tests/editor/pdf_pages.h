#pragma once
// Reading printed pages back from a PDF file with the poppler tools: the
// words with their boxes, and a page as a grey picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Runs a poppler tool and returns its standard output.
inline QByteArray RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// A word of a PDF page with its box in points (1/72 inch) from the top left.
struct PdfWord {
  QString text;
  QRectF box;
};

inline QList<PdfWord> PdfWords(const QString& pdf, int page) {
  const QString n = QString::number(page);
  const QString html = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {"-f", n, "-l", n, "-bbox", pdf, "-"}));
  static const QRegularExpression kWord(QStringLiteral(
      "<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
  QList<PdfWord> words;
  for (auto it = kWord.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    const QPointF a(m.captured(1).toDouble(), m.captured(2).toDouble());
    const QPointF b(m.captured(3).toDouble(), m.captured(4).toDouble());
    QString text = m.captured(5);
    text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
    words.append({text, QRectF(a, b)});
  }
  return words;
}

// A page rendered in grey, at `scale` (pdftoppm's arguments: "-r", "72" for
// a pixel a point, or "-scale-to-x", "W", "-scale-to-y", "H" for a size).
inline QImage RenderGrey(const QString& pdf, int page, const QString& folder,
                         const QStringList& scale = {QStringLiteral("-r"), QStringLiteral("72")}) {
  const QString prefix = folder + QStringLiteral("/grey");
  const QString n = QString::number(page);
  RunTool(QStringLiteral("pdftoppm"), scale + QStringList{"-gray", "-png", "-singlefile", "-f", n, "-l", n, pdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}
