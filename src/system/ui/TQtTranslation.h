#pragma once

#include <QTranslator>

// Qt's own texts in Russian: the standard buttons ("Закрыть", "Отмена"), the file dialogs and the
// context menu of every text box. Installed into the application for as long as it lives.
class TQtTranslation {
public:
    TQtTranslation();
    ~TQtTranslation();
    TQtTranslation(const TQtTranslation&) = delete;
    TQtTranslation& operator=(const TQtTranslation&) = delete;

    // False when Qt's Russian translation is not installed: the texts stay English.
    bool installed() const { return m_installed; }

private:
    QTranslator m_translator;
    bool m_installed = false;
};
