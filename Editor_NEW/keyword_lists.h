#pragma once
// The words the highlighters colour.
#include <QSet>
#include <QString>

const QSet<QString>& BasicStatementWords();
const QSet<QString>& BasicFunctionWords();
const QSet<QString>& AssemblerMnemonics();
const QSet<QString>& AssemblerDirectives();
