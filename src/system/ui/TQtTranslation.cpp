#include "TQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

TQtTranslation::TQtTranslation() {
    // "qt" is the catalogue that brings in every Qt module's texts (qtbase_ru and the others).
    m_installed = m_translator.load(QLocale(QLocale::Russian), QStringLiteral("qt"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                  QCoreApplication::installTranslator(&m_translator);
}

TQtTranslation::~TQtTranslation() {
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}
