#pragma once

#include "TUserInteraction.h"

#include <QString>
#include <exception>

// The application title: caption of every message box and of the error list.
QString applicationTitle();

int messageBox(const QString& text, TMessageKind kind, int buttons);
int errorBox(const QString& text, int buttons = TMsgButtons::Ok);
int warningBox(const QString& text, int buttons = TMsgButtons::Ok);
int infoBox(const QString& text);
int questionBox(const QString& text, int buttons);
// errorBox of text, two line breaks and the error's message: the form of every failed database
// operation ("Не удалось подгрузить справочник." and the server's message below).
int errorBoxWith(const QString& text, const std::exception& error);
QString errorMessage(const std::exception& error);
// The failure as the user reads it where no window names what did not happen: a database error in
// the server's or the driver's words (English on PostgreSQL and SQL Server alike) comes after a
// Russian line that says nothing was done; any other text stays as it is.
QString failureText(const std::exception& error);

// The installation folder from the settings store ("path"; user scope, then machine scope).
QString installPath();
QString exeFileName();
// The folder for temporary files, ending with a separator.
QString tempPath();
