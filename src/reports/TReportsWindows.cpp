/*
 * Creates the settings, about, parameter-merging, book-export and report-selection windows once
 * for the main window, and wires them to its menu actions and book-view callbacks. Each connection
 * uses its window as context, so it ends when that window is destroyed along with this object.
 */
#include "TReportsWindows.h"

#include "TAboutForm.h"
#include "TBookExport.h"
#include "TBookView.h"
#include "TUser.h"
#include "TUserInteraction.h"
#include "TfrATypes.h"
#include "TfrMain.h"
#include "TfrSettings.h"
#include "Tfr_option_params.h"
#include "TfrmReportsSelect.h"

#include <QAction>

TReportsWindows::TReportsWindows(TfrMain& mainWindow)
    : m_settings(std::make_unique<TfrSettings>(mainWindow.nodeChooser(), &mainWindow)),
      m_about(std::make_unique<TAboutForm>(&mainWindow)),
      m_optionParams(std::make_unique<Tfr_option_params>(&mainWindow)),
      m_bookExport(std::make_unique<TBookExport>(mainWindow)),
      m_reportsSelect(std::make_unique<TfrmReportsSelect>(&mainWindow)) {
    QObject::connect(mainWindow.menus().actRightsReports, &QAction::triggered, m_reportsSelect.get(), [this] {
        const TUser* user = TUser::current();
        // The surname is set anew before each showing, so it follows the current user; with no
        // current user it is empty.
        m_reportsSelect->UserName = user ? user->UserSurname : QString();
        m_reportsSelect->Execute();
    });
    mainWindow.bookView().setPrintBook([this] { m_bookExport->PrintBook(); });
    QObject::connect(mainWindow.menus().N3, &QAction::triggered, m_settings.get(),
                     [this] { m_settings->Execute(); });
    QObject::connect(mainWindow.menus().N5, &QAction::triggered, m_about.get(), [this] {
        try {
            m_about->Execute();
        } catch (const std::exception& e) {
            TUserInteraction::instance().messageBox(QString::fromUtf8(e.what()), TMessageKind::Error,
                                                    TMsgButtons::Ok);
        }
    });
    // The merge callback returns the dialog's result; an error shows a message and returns 0, the
    // same value as a rejected dialog.
    mainWindow.bookView().setMergeParameters([this] {
        try {
            return m_optionParams->Execute();
        } catch (const std::exception& e) {
            TUserInteraction::instance().messageBox(QString::fromUtf8(e.what()), TMessageKind::Error,
                                                    TMsgButtons::Ok);
            return 0;
        }
    });
}

TReportsWindows::~TReportsWindows() = default;
