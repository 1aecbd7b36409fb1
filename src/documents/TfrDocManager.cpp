/*
 * Modal window listing the documents linked to one type id, with buttons that attach, replace,
 * unlink or delete them, or open one in the program the desktop associates with its file type.
 * Adding and replacing go through the one shared TfrSelectSourceDoc, after which RefreshRow
 * re-reads only the affected row. Deleting runs in a transaction that locks and re-reads the row
 * first. Opening writes the contents into a fresh temporary folder from MakeTempFolder; each
 * folder is remembered and removed when the window is destroyed.
 */
#include "TfrDocManager.h"

#include "EError.h"
#include "OrtaUtils.h"
#include "TDBGrid.h"
#include "TDbUtilsClass.h"
#include "TDocumentColumns.h"
#include "TDocumentStore.h"
#include "TUserInteraction.h"
#include "TdmDataBase.h"
#include "TfrDocLinks.h"
#include "TfrSelectSourceDoc.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrDocManager::TfrDocManager(TfrATypes& chooser, QWidget* parent) : QDialog(parent), m_chooser(chooser) {
    setObjectName(QStringLiteral("frDocManager"));
    resize(900, 480);
    list.setObjectName(QStringLiteral("rxmdDocs"));
    DocGrid = new TDBGrid(&list, this);
    DocGrid->setObjectName(QStringLiteral("DocGrid"));
    DocGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DocGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAddDoc = button("btnAddDoc", QStringLiteral("Добавить документ"));
    btnUpdateDoc = button("btnUpdateDoc", QStringLiteral("Обновить документ"));
    btnDeleteDoc = button("btnDeleteDoc", QStringLiteral("Удалить документ"));
    btnLinksDoc = button("btnLinksDoc", QStringLiteral("Связи с типами СИ (СА)"));
    btnLoadAndOpen = button("btnLoadAndOpen", QStringLiteral("Загрузить и открыть"));
    btnCancel = button("btnCancel", QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAddDoc, btnUpdateDoc, btnDeleteDoc, btnLinksDoc, btnLoadAndOpen})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DocGrid, 1);
    layout->addLayout(buttons);
    connect(btnAddDoc, &QPushButton::clicked, this, &TfrDocManager::btnAddDocClick);
    connect(btnUpdateDoc, &QPushButton::clicked, this, &TfrDocManager::btnUpdateDocClick);
    connect(btnDeleteDoc, &QPushButton::clicked, this, &TfrDocManager::btnDeleteDocClick);
    connect(btnLinksDoc, &QPushButton::clicked, this, &TfrDocManager::btnLinksDocClick);
    // Both the button and a double-click open a document only when the list holds a current row,
    // so currentId reads a real record.
    connect(btnLoadAndOpen, &QPushButton::clicked, this, [this] {
        if (list.active() && !list.isEmpty())
            OpenDocument(currentId());
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DocGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && list.active() && !list.isEmpty())
            OpenDocument(currentId());
    });
    // Opening a file and choosing a save path are held as replaceable function members;
    // OpenDocument calls these instead of the desktop and the file dialog directly.
    openFile = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    chooseSavePath = [this](const QString& fileName) {
        QFileDialog dialog(this, QString(), fileName);
        dialog.setObjectName(QStringLiteral("saveDocumentDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An empty path tells OpenDocument the user chose not to save.
        if (TUserInteraction::instance().showModal(&dialog) != QDialog::Accepted ||
            dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    // Clears a Temp folder beside the executable on each construction; the folders this window
    // makes lie under the system temp path instead.
    QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/Temp")).removeRecursively();
    // Creates the shared source dialog now, owned by the parent's window, so later button clicks
    // reuse it.
    TfrSelectSourceDoc::shared(parent ? parent : this);
}

TfrDocManager::~TfrDocManager() {
    // Removes every folder MakeTempFolder handed out, together with the documents opened from
    // them.
    for (const QString& folder : FTempFolders)
        QDir(folder).removeRecursively();
}

QString TfrDocManager::listSelect() const {
    // DL joins each link row, so filtering on DL.MITypeId keeps the documents linked to that type.
    // T1 supplies Kol, the number of types each document is linked to, with 0 for none.
    return QStringLiteral(
        "SELECT Doc.id, Doc.Descript,DT.Name Type,Doc.FileName, Doc.Format,Doc.InsertDate,"
        "Doc.CreatedBy , ISNULL(T1.kol,0) Kol from Doc  left join DocLinks DL on Doc.id=DL.DocId "
        "left join (select DocId, count(MITypeId) Kol from DocLinks group by DocId) T1 on "
        "Doc.id=T1.DocId left join DocType DT on Doc.Type=DT.id");
}

int TfrDocManager::ShowDocuments(int typeId) {
    // Stored first, because loadList and every later RefreshRow build their WHERE clause from it.
    FTypeId = typeId;
    setWindowTitle(QStringLiteral("Список документов для типа СИ(СА) ") + QString::number(typeId));
    loadList();
    return TUserInteraction::instance().showModal(this);
}

void TfrDocManager::loadList() {
    TBusyCursor busy;
    // A failed load shows an error box, but columns and buttons are still set and follow whatever
    // state the list is left in.
    try {
        TDbUtilsClass::getInstance()->loadQuery(list, listSelect() + QStringLiteral(" WHERE DL.MITypeId=") +
                                                          QString::number(FTypeId));
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка получения списка документов."), e);
    }
    TDocumentColumns::show(*DocGrid);
    updateButtons();
}

void TfrDocManager::updateButtons() {
    const bool any = list.active() && !list.isEmpty();
    for (QPushButton* b : {btnUpdateDoc, btnDeleteDoc, btnLinksDoc, btnLoadAndOpen})
        b->setEnabled(any);
}

int TfrDocManager::currentId() const {
    // The cast only lets this const method call fieldByName; the value read is the current row's
    // id.
    return const_cast<TMemoryData&>(list).fieldByName(QStringLiteral("id"))->asInteger();
}

void TfrDocManager::RefreshRow(int docId) {
    // Re-reads only the row with this id that is still linked to the type. Errors are shown here
    // and not passed on, so callers judge the outcome by the list contents afterwards.
    try {
        TDbUtilsClass::getInstance()->refreshRecord(
            list,
            listSelect() + QStringLiteral(" Where (Doc.id=") + QString::number(docId) +
                QStringLiteral(") AND ( DL.MITypeId=") + QString::number(FTypeId) + QLatin1Char(')'),
            QStringLiteral("id"), docId);
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка обновления документа."), e);
    }
    updateButtons();
}

void TfrDocManager::btnAddDocClick() {
    TfrSelectSourceDoc& dialog = TfrSelectSourceDoc::shared(this);
    // ResultDocId is read only after an accepted dialog; a cancelled one refreshes nothing.
    if (dialog.AttachDocument(FTypeId) == QDialog::Accepted)
        RefreshRow(dialog.ResultDocId);
}

void TfrDocManager::btnUpdateDocClick() {
    if (!list.active() || list.isEmpty())
        return;
    const int id = currentId();
    if (TfrSelectSourceDoc::shared(this).UpdateDocument(id) == QDialog::Accepted)
        RefreshRow(id);
}

void TfrDocManager::btnLinksDocClick() {
    if (!list.active() || list.isEmpty())
        return;
    const int id = currentId();
    // The links window is modal. The row is refreshed after it closes so that Kol shows the
    // changed link count.
    TfrDocLinks links(m_chooser, this);
    links.ShowForDocument(id);
    RefreshRow(id);
}

namespace {

// A silent stop inside the delete: the document is no longer this type's.
struct NotListed {};

} // namespace

void TfrDocManager::btnDeleteDocClick() {
    if (!list.active() || list.isEmpty())
        return;
    if (warningBox(QStringLiteral("Вы действительно хотите удалить документ?"), TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    const int d = currentId();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    bool deleted = false;
    try {
        // The lock is taken inside the transaction, so it holds until commit or rollback.
        connection.beginTransaction();
        TDocumentStore::lockDocument(d);
        // After the refresh, the row either matches the database or is gone. If another user
        // unlinked it meanwhile, currentId is no longer d and the delete stops without a message.
        RefreshRow(d);
        if (list.isEmpty() || currentId() != d)
            throw NotListed{};
        // Kol counts links to types, and the second query counts links that carry a PassId. A
        // total of 1, for example Kol 1 and no such links, means the link being removed is the
        // document's last reference.
        const int references =
            list.fieldByName(QStringLiteral("Kol"))->asInteger() +
            db->openQuery(
                  QStringLiteral("SELECT Count(*) as cnt FROM DocLinks WHERE PassId IS NOT NULL AND DocId=") +
                  QString::number(d))
                ->value(QStringLiteral("cnt"))
                .toInt();
        // The question is asked only in that case and inside the open transaction, so the lock
        // lasts while the user answers.
        const bool wholeDocument =
            references == 1 &&
            questionBox(
                QStringLiteral("На данный документ больше нет ссылок в базе данных. Удалить его из базы?"),
                TMsgButtons::YesNo) == TMsgResult::Yes;
        // SQL Server reads "1AND" as a number and a keyword; PostgreSQL 15 refuses a number run
        // into a word.
        db->runSQL(QStringLiteral("Delete from DocLinks where DocId=") + QString::number(d) +
                   (db->provider() == TDbProvider::PostgreSQL ? QStringLiteral(" ") : QString()) +
                   QStringLiteral("AND MITypeId=") + QString::number(FTypeId));
        // The link goes first in the same transaction: a server whose DocLinks key does not cascade
        // would refuse the document while its last link holds it.
        if (wholeDocument)
            db->runSQL(QStringLiteral("Delete from Doc where id=") + QString::number(d));
        connection.commit();
        deleted = true;
    } catch (const NotListed&) {
        connection.rollback();
    } catch (const std::exception& e) {
        // Rollback failures are swallowed so that the message shown is the original error.
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const std::exception&) {
            }
        }
        errorBoxWith(QStringLiteral("Ошибка удаления документа."), e);
    }
    // The local row is removed only after a successful commit; locate guards against the row
    // having already vanished from the list.
    if (deleted && list.locate(QStringLiteral("id"), d))
        list.deleteRecord();
    updateButtons();
}

QString TfrDocManager::MakeTempFolder() {
    // Folders go under KWRTemp in the system temp path; if it cannot be made, the message names
    // the path.
    const QString base = QDir::tempPath() + QStringLiteral("/KWRTemp");
    if (!QDir().mkpath(base))
        throw EError(QStringLiteral("Ошибка создания папки.\n") + TDbUtilsClass::stringLiteral(base));
    // The folder is claimed by making it: another window (or program) taking the same number
    // meanwhile makes this one try the next.
    QString candidate;
    bool made = false;
    // FTempCounter persists between calls, so this window tries Temp0000, Temp0001 and upward and
    // never reuses a number. A counter of 26 gives "Temp001A". After 65536 numbers it gives up.
    while (FTempCounter < 65536 && !made) {
        const QString name = QStringLiteral("Temp") +
                             QStringLiteral("%1").arg(FTempCounter, 4, 16, QLatin1Char('0')).toUpper();
        candidate = base + QLatin1Char('/') + name;
        made = !QFileInfo::exists(candidate) && QDir(base).mkdir(name);
        if (!made)
            ++FTempCounter;
    }
    if (!made)
        throw EError(QStringLiteral("Ошибка создания папки.\n") + TDbUtilsClass::stringLiteral(candidate));
    FTempFolders << candidate;
    return candidate;
}

void TfrDocManager::OpenDocument(int docId) {
    TBusyCursor busy;
    try {
        // The folder is made only once writeToFile finds the document, through this lambda.
        const QString path = TDocumentStore::writeToFile(docId, [this] { return MakeTempFolder(); });
        if (path.isEmpty())
            return;
        // A file that opened stays in its temporary folder until the destructor removes it, so the
        // launched program can keep reading it.
        if (openFile(path))
            return;
        const int answer = TUserInteraction::instance().messageBox(
            QStringLiteral("Ошибка при открытии документа. \n\"%1\"\nСохранить документ под другим именем?")
                .arg(QStringLiteral("Нет программы, которая открывает файлы этого типа")),
            TMessageKind::Error, TMsgButtons::YesNo);
        // Answering No and cancelling the save dialog both leave an empty target, and the
        // temporary file is then deleted.
        const QString target =
            answer == TMsgResult::Yes ? chooseSavePath(QFileInfo(path).fileName()) : QString();
        if (target.isEmpty()) {
            QFile::remove(path);
            return;
        }
        QFile::remove(target); // the save dialog has asked about replacing it
        // If rename fails, the file is copied and the temporary one removed; only when both paths
        // fail is an error raised.
        if (!QFile::rename(path, target) && !(QFile::copy(path, target) && QFile::remove(path)))
            throw EError(QStringLiteral("Не удалось сохранить файл ") + target);
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка открытия документа."), e);
    }
}

void TfrDocManager::keyPressEvent(QKeyEvent* event) {
    // Esc closes with reject whichever widget has focus; other keys get the dialog's default
    // handling.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
