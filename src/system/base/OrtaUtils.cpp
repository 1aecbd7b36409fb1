/*
 * Routes every message box through the installed TUserInteraction service and turns exceptions
 * into the texts the user reads. It also gives the installation, executable and temporary paths.
 * The box helpers differ only in the message kind and the default buttons they pass.
 */
#include "OrtaUtils.h"

#include "EDBException.h"
#include "EError.h"
#include "TOrtaSettings.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString applicationTitle() {
    return QStringLiteral("АРМ Администратора");
}

int messageBox(const QString& text, TMessageKind kind, int buttons) {
    return TUserInteraction::instance().messageBox(text, kind, buttons);
}

int errorBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Error, buttons);
}

int warningBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Warning, buttons);
}

int infoBox(const QString& text) {
    return messageBox(text, TMessageKind::Information, TMsgButtons::Ok);
}

int questionBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Question, buttons);
}

QString errorMessage(const std::exception& error) {
    // The program's own errors give their message unchanged; any other exception's what() is read
    // as UTF-8.
    if (const auto* own = dynamic_cast<const EError*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString failureText(const std::exception& error) {
    const QString message = errorMessage(error);
    // The server's and the driver's words; the program's own database texts are Russian already.
    const bool russian = !message.isEmpty() && message.at(0).script() == QChar::Script_Cyrillic;
    // An EDBException with an empty message also gets the Russian lead line. Errors of other
    // types, such as an EAbort with its empty message, come back as they are.
    if (russian || !dynamic_cast<const EDBException*>(&error))
        return message;
    return QStringLiteral("Операция не выполнена: сервер базы данных отказал.\n\n") + message;
}

int errorBoxWith(const QString& text, const std::exception& error) {
    return errorBox(text + QStringLiteral("\n\n") + errorMessage(error));
}

QString installPath() {
    return TOrtaSettings::path();
}

QString exeFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString tempPath() {
    // Native separators are used, a trailing separator is added, and the result is cut to its
    // first 260 characters.
    QString path = QDir::toNativeSeparators(QDir::tempPath());
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path.left(260);
}
