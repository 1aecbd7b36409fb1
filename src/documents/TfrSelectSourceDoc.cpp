/*
 * One modal dialog, reached through shared(), that either attaches a document to a type or updates
 * an existing document. AttachDocument and UpdateDocument both go through open, which resets what
 * the last use left behind, loads the type lists and reads the Doc columns. In attach mode the
 * user picks an unlinked document from a filtered list or a file; in update mode only a new file
 * and its details. btnOkClick validates the input and hands over to write. write makes every
 * change in one transaction: a new placeholder row or a metadata update guarded by lockUnchanged,
 * the chunked upload under a progress window, and the link row.
 */
#include "TfrSelectSourceDoc.h"

#include "EError.h"
#include "OrtaUtils.h"
#include "TDBGrid.h"
#include "TDbUtilsClass.h"
#include "TDocumentColumns.h"
#include "TDocumentStore.h"
#include "TUserInteraction.h"
#include "TdmDataBase.h"
#include "TfrProgressBar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString q(const QString& text) {
    // Quotes text as a literal through the database helper; every user-typed value put into SQL
    // here goes through it.
    return TDbUtilsClass::getInstance()->stringLiteral(text);
}

QString contains(const QString& column, const QString& text) {
    // Wraps the text in % on both sides, so "act" matches any value that contains it.
    return TDbUtilsClass::getInstance()->likeCondition(column, q(QLatin1Char('%') + text + QLatin1Char('%')));
}

void loadTypes(QComboBox* box, bool withAll) {
    box->clear();
    // Item data 0 means no type filter in btnApplayClick.
    if (withAll)
        box->addItem(QStringLiteral("< Все >"), 0);
    TMemoryData types;
    TDbUtilsClass::getInstance()->loadQuery(types, QStringLiteral("select id,name from DocType order by 2"));
    for (types.first(); !types.eof(); types.next())
        box->addItem(types.fieldByName(QStringLiteral("name"))->asString(),
                     types.fieldByName(QStringLiteral("id"))->asInteger());
    // Without the all-types item the box starts with no selection, which btnOkClick turns into
    // type 0 and write stores as NULL.
    box->setCurrentIndex(withAll ? 0 : -1);
}

} // namespace

TfrSelectSourceDoc::TfrSelectSourceDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frSelectSourceDoc"));
    resize(760, 520);
    rdgrpSelectSource = new QGroupBox(QStringLiteral(" Откуда "), this);
    rb1 = new QRadioButton(QStringLiteral("Существующий в базе данных"), rdgrpSelectSource);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("Из файла"), rdgrpSelectSource);
    rb2->setObjectName(QStringLiteral("rb2"));
    auto* sources = new QHBoxLayout(rdgrpSelectSource);
    sources->addWidget(rb1);
    sources->addWidget(rb2);
    sources->addStretch();

    plBase = new QWidget(this);
    plBase->setObjectName(QStringLiteral("plBase"));
    cmbxDocType = new QComboBox(plBase);
    cmbxDocType->setObjectName(QStringLiteral("cmbxDocType"));
    edtDescript = new QLineEdit(plBase);
    edtDescript->setObjectName(QStringLiteral("edtDescript"));
    edtCreatedBy = new QLineEdit(plBase);
    edtCreatedBy->setObjectName(QStringLiteral("edtCreatedBy"));
    btnApplay = new QPushButton(QStringLiteral("Применить"), plBase);
    btnApplay->setObjectName(QStringLiteral("btnApplay"));
    list.setObjectName(QStringLiteral("rxmdDocList"));
    DocGrid = new TDBGrid(&list, plBase);
    DocGrid->setObjectName(QStringLiteral("SelectDocGrid"));
    DocGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DocGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Тип документа:"), plBase));
    filter->addWidget(cmbxDocType, 1);
    filter->addWidget(new QLabel(QStringLiteral("Описание:"), plBase));
    filter->addWidget(edtDescript, 1);
    filter->addWidget(new QLabel(QStringLiteral("Кем добавлен:"), plBase));
    filter->addWidget(edtCreatedBy, 1);
    filter->addWidget(btnApplay);
    auto* base = new QVBoxLayout(plBase);
    base->setContentsMargins(0, 0, 0, 0);
    base->addLayout(filter);
    base->addWidget(DocGrid, 1);

    plFile = new QWidget(this);
    plFile->setObjectName(QStringLiteral("plFile"));
    fEdit = new QLineEdit(plFile);
    fEdit->setObjectName(QStringLiteral("fEdit"));
    fEdit->setReadOnly(true); // a file is chosen, not typed
    fEditBrowse = new QPushButton(QStringLiteral("..."), plFile);
    fEditBrowse->setObjectName(QStringLiteral("fEditBrowse"));
    edtDescription = new QLineEdit(plFile);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    cmbxTypeDoc = new QComboBox(plFile);
    cmbxTypeDoc->setObjectName(QStringLiteral("cmbxTypeDoc"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fEdit, 1);
    fileRow->addWidget(fEditBrowse);
    auto* fileForm = new QFormLayout(plFile);
    fileForm->addRow(QStringLiteral("Файл:"), fileRow);
    fileForm->addRow(QStringLiteral("Описание:"), edtDescription);
    fileForm->addRow(QStringLiteral("Тип документа:"), cmbxTypeDoc);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rdgrpSelectSource);
    layout->addWidget(plBase, 1);
    layout->addWidget(plFile, 1);
    layout->addLayout(buttons);

    // Both buttons report toggles, so one change of source calls the handler twice. It reads only
    // rb1, so both calls give the same result.
    connect(rb1, &QRadioButton::toggled, this, &TfrSelectSourceDoc::rdgrpSelectSourceClick);
    connect(rb2, &QRadioButton::toggled, this, &TfrSelectSourceDoc::rdgrpSelectSourceClick);
    connect(btnApplay, &QPushButton::clicked, this, &TfrSelectSourceDoc::btnApplayClick);
    connect(fEditBrowse, &QPushButton::clicked, this, &TfrSelectSourceDoc::browse);
    connect(btnOk, &QPushButton::clicked, this, &TfrSelectSourceDoc::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrSelectSourceDoc& TfrSelectSourceDoc::shared(QWidget* owner) {
    // The QPointer becomes null if the dialog is destroyed, for example together with its owner
    // window, and the next call then makes a new one.
    static QPointer<TfrSelectSourceDoc> one;
    // owner->window() parents the dialog to the top-level window, not to the widget passed in.
    if (!one)
        one = new TfrSelectSourceDoc(owner ? owner->window() : nullptr);
    return *one;
}

int TfrSelectSourceDoc::AttachDocument(int typeId) {
    return open(Mode::Attach, typeId, 0);
}

int TfrSelectSourceDoc::UpdateDocument(int docId) {
    return open(Mode::Update, 0, docId);
}

int TfrSelectSourceDoc::open(Mode mode, int typeId, int docId) {
    // The mode and ids are set on every opening because the same object serves both modes in turn.
    m_mode = mode;
    // A dialog left with "Отмена" or Esc gets no close event: the last list would be offered again.
    list.close();
    rdgrpSelectSource->hide();
    // Attach always needs a file or a chosen row. Update needs a file only once the user picks
    // one, and fEditAfterDialog sets needFile then.
    needFile = false;
    FTypeId = typeId;
    m_docId = docId;
    m_sourcePath.clear();
    m_format.clear();
    m_pointer = QVariant();
    rb2->setEnabled(true);
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    // Read as a query, not a record set: the pointer is bytes, which record sets do not keep.
    std::unique_ptr<TDbQuery> record;
    try {
        loadTypes(cmbxDocType, true);
        loadTypes(cmbxTypeDoc, false);
        if (mode == Mode::Attach) {
            setWindowTitle(QStringLiteral("Прикрепить документ к типу СИ"));
            rdgrpSelectSource->show();
            // The Top 0 form returns no rows; it is opened so that the Descript column's size can
            // be read below.
            record = db->openQuery(db->topZero(
                QStringLiteral("Select Top 0 id, Descript, Type, FileName, Format, Doc From Doc")));
            needFile = true;
            rb1->setChecked(true);
        } else {
            setWindowTitle(QStringLiteral("Обновить документ"));
            // The text pointer is read now and kept in m_pointer, so the upload later uses the
            // pointer seen at opening.
            record = db->openQuery(QStringLiteral("Select id, Descript, Type, FileName, Format, ") +
                                   db->textPointer(QStringLiteral("id"), QStringLiteral("Doc")) +
                                   QStringLiteral(" PTR From Doc where id=") + QString::number(docId));
            ResultDocId = docId;
            rb2->setChecked(true);
        }
    } catch (const std::exception&) {
        // On failure the dialog is not shown and the caller gets Rejected.
        errorBox(QStringLiteral("Ошибка открытия формы добавления документов."));
        return QDialog::Rejected;
    }
    // Called directly because setChecked emits no toggled signal when the button was already
    // checked.
    rdgrpSelectSourceClick();
    fEdit->clear();
    edtDescription->clear();
    const int descript = record->fieldIndex(QStringLiteral("Descript"));
    const int size = descript >= 0 ? record->field(descript).size : 0;
    // The declared size of Descript limits the edit; 32767 applies when the column is not found or
    // reports no size.
    edtDescription->setMaxLength(size > 0 ? size : 32767);
    if (mode == Mode::Update && !record->eof()) {
        edtDescription->setText(record->value(QStringLiteral("Descript")).toString());
        fEdit->setText(record->value(QStringLiteral("FileName")).toString());
        m_format = record->value(QStringLiteral("Format")).toString();
        cmbxTypeDoc->setCurrentIndex(cmbxTypeDoc->findData(record->value(QStringLiteral("Type")).toInt()));
        m_pointer = record->value(QStringLiteral("PTR"));
        // These four values are compared again in lockUnchanged before anything is written.
        m_readFields = storedFields(record.get());
    }
    return TUserInteraction::instance().showModal(this);
}

void TfrSelectSourceDoc::rdgrpSelectSourceClick() {
    const bool fromBase = rb1->isChecked();
    plBase->setVisible(fromBase);
    plFile->setVisible(!fromBase);
    // In update mode rb2 is checked, so only the file panel shows and the source group stays
    // hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbxDocType, edtCreatedBy, edtDescript, btnApplay})
        w->setEnabled(fromBase);
}

void TfrSelectSourceDoc::btnApplayClick() {
    QStringList parts;
    const int type = cmbxDocType->currentData().toInt();
    // 0 is the all-types item, so only a real type id filters.
    if (type > 0)
        parts << QStringLiteral("(Type=%1)").arg(type);
    if (!edtDescript->text().trimmed().isEmpty())
        parts << QStringLiteral("(") + contains(QStringLiteral("Descript"), edtDescript->text().trimmed()) +
                     QLatin1Char(')');
    if (!edtCreatedBy->text().trimmed().isEmpty())
        parts << QStringLiteral("(") + contains(QStringLiteral("CreatedBy"), edtCreatedBy->text().trimmed()) +
                     QLatin1Char(')');
    // The base query leaves out documents already linked to this type, so none can be attached
    // twice. With type 3 and a description typed, the tail becomes " AND (Type=3) AND (…)".
    QString sql =
        QStringLiteral(
            "SELECT Doc.id, Doc.Descript, DT.Name TypeName, Doc.FileName, Doc.Format,DATALENGTH(Doc.Doc) "
            "Size,Doc.InsertDate,Doc.CreatedBy, ISNULL(T1.kol,0) Kol from Doc  left join (select DocId, "
            "count(MITypeId) Kol from DocLinks group by DocId) T1 on Doc.id=T1.DocId  left join DocType DT "
            "on Doc.Type=DT.id where Doc.id not in ( select DocId from DocLinks where MITypeId=%1)")
            .arg(FTypeId);
    if (!parts.isEmpty())
        sql += QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND "));
    TBusyCursor busy;
    try {
        TDbUtilsClass::getInstance()->loadQuery(list, sql);
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка получения списка документов."), e);
        return;
    }
    TDocumentColumns::show(*DocGrid);
}

void TfrSelectSourceDoc::browse() {
    // The dialog opens in the folder of the last chosen file.
    QFileDialog dialog(this, QString(), QFileInfo(m_sourcePath).absolutePath());
    dialog.setObjectName(QStringLiteral("fEditDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Все файлы (*)"), QStringLiteral("Microsoft Word (*.doc)"),
                           QStringLiteral("Microsoft Excel (*.xls)"),
                           QStringLiteral("Adob Acrobat Reader (*.pdf)")});
    if (TUserInteraction::instance().showModal(&dialog) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty())
        return;
    fEditAfterDialog(dialog.selectedFiles().constFirst());
}

void TfrSelectSourceDoc::fEditAfterDialog(const QString& path) {
    const QFileInfo file(path);
    needFile = true;
    m_sourcePath = file.absoluteFilePath();
    // fEdit shows only the file name, which is stored as FileName; the full path stays in
    // m_sourcePath for the upload.
    fEdit->setText(file.fileName());
    // For "report.final.pdf", the format is "pdf" and the base offered for the description is
    // "report.final".
    m_format = file.suffix();
    // A description the user has already typed is kept.
    if (edtDescription->text().trimmed().isEmpty())
        edtDescription->setText(MakeUniqueDescription(file.completeBaseName()));
}

QString TfrSelectSourceDoc::MakeUniqueDescription(const QString& base) {
    try {
        TMemoryData found;
        TDbUtilsClass::getInstance()->loadQuery(
            found, QStringLiteral("select Descript from doc where Descript Like ") +
                       q(base + QLatin1Char('%')) + QStringLiteral(" order by 1 desc"));
        // Rows come in descending order. The first one whose text after base is empty or a
        // non-negative number gives the next number. With "Report", "Report2" and "Reportx", the
        // rows run "Reportx", "Report2", "Report": "x" is skipped and "Report3" is proposed. If
        // only "Report" exists, "Report1" is proposed.
        for (found.first(); !found.eof(); found.next()) {
            const QString rest = found.field(0)->asString().mid(base.size());
            bool number = true;
            const int n = rest.isEmpty() ? 0 : rest.toInt(&number);
            if (number && n >= 0)
                return base + QString::number(n + 1);
        }
    } catch (const std::exception&) {
        // On a failed query the error is shown and the plain base is proposed.
        errorBox(QStringLiteral("Ошибка получения суффикса описания документа."));
    }
    return base;
}

void TfrSelectSourceDoc::btnOkClick() {
    // Picking an existing document needs only a selected row; the file, size and description
    // checks do not apply.
    if (m_mode == Mode::Attach && rb1->isChecked()) {
        if (!list.active() || list.isEmpty()) {
            errorBox(QStringLiteral("Выберите документ из списка!"));
            DocGrid->setFocus();
            return;
        }
        ResultDocId = list.fieldByName(QStringLiteral("id"))->asInteger();
        // Type 0 is passed because write changes no Doc column for an existing document.
        write(0);
        return;
    }
    if (needFile && m_sourcePath.isEmpty()) {
        errorBox(QStringLiteral("Выберите файл!"));
        fEdit->setFocus();
        return;
    }
    // The size is checked only when a new file will be sent.
    if (needFile && !fitsTheServer())
        return;
    if (edtDescription->text().isEmpty()) {
        errorBox(QStringLiteral("Заполните описание документа!"));
        edtDescription->setFocus();
        return;
    }
    try {
        // In update mode the document's own row is excluded, so keeping the same description
        // passes.
        QString check = QStringLiteral("Select 1 from Doc where Descript=") + q(edtDescription->text());
        if (m_mode == Mode::Update)
            check += QStringLiteral(" AND (id<>") + QString::number(m_docId) + QLatin1Char(')');
        TMemoryData found;
        TDbUtilsClass::getInstance()->loadQuery(found, check);
        if (!found.isEmpty()) {
            errorBox(QStringLiteral("Документ к таким описание уже существует в базе данных."));
            edtDescription->setFocus();
            return;
        }
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Ошибка контроля описания документа на уникальность."));
        return;
    }
    // With no type selected, 0 is sent, which write stores as NULL.
    write(cmbxTypeDoc->currentIndex() >= 0 ? cmbxTypeDoc->currentData().toInt() : 0);
}

// Refused before anything is sent: the server would take the chunks and fail only at the commit.
bool TfrSelectSourceDoc::fitsTheServer() {
    const qint64 size = QFileInfo(m_sourcePath).size();
    const qint64 limit = TDbUtilsClass::getInstance()->maxDocumentSize();
    // A file exactly at the limit passes; one byte more is refused with both sizes shown in
    // Russian number format.
    if (size <= limit)
        return true;
    const QLocale russian(QLocale::Russian);
    errorBox(QStringLiteral("Файл \"") + QFileInfo(m_sourcePath).fileName() +
             QStringLiteral("\" слишком велик: ") + russian.toString(size) +
             QStringLiteral(" байт. Сервер базы данных хранит документы размером не более ") +
             russian.toString(limit) + QStringLiteral(" байт."));
    fEdit->setFocus();
    return false;
}

QVariantList TfrSelectSourceDoc::storedFields(TDbQuery* record) {
    QVariantList values;
    // The order is fixed because the two lists are compared position by position; lockUnchanged
    // reads the same four columns.
    for (const char* column : {"Descript", "FileName", "Format", "Type"})
        values << record->value(QString::fromLatin1(column));
    return values;
}

void TfrSelectSourceDoc::lockUnchanged() {
    // No waiting for another workstation's transaction: the no-wait lock says who holds it.
    TDocumentStore::lockDocument(m_docId);
    // Runs inside the transaction of write, after the lock, so the values read cannot change
    // before commit.
    const auto now = TDbUtilsClass::getInstance()->openQuery(
        QStringLiteral("Select Descript, FileName, Format, Type From Doc where id=") +
        QString::number(m_docId));
    // Any difference in the four columns stops the write before its UPDATE runs.
    if (storedFields(now.get()) != m_readFields)
        throw EError(QStringLiteral("Документ изменен другим пользователем, пока было открыто это окно. "
                                    "Откройте окно снова, чтобы увидеть его изменения."));
}

QByteArray TfrSelectSourceDoc::pointerOf(int docId) {
    const auto query = TDbUtilsClass::getInstance()->openQuery(TDocumentStore::pointerQuery(docId));
    // A missing row gives an empty pointer.
    return query->eof() ? QByteArray() : query->value(0).toByteArray();
}

void TfrSelectSourceDoc::write(int typeOfDocument) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // Type ids below 1 are stored as NULL.
    const QString type = typeOfDocument < 1 ? QStringLiteral("NULL") : QString::number(typeOfDocument);
    // True for an attach of a row chosen from the list; for such a row only the link is inserted.
    const bool existing = m_mode == Mode::Attach && rb1->isChecked();
    TBusyCursor busy;
    try {
        // Everything up to commit, including the upload, is one transaction, so a failed upload
        // leaves neither a new row nor a link.
        connection.beginTransaction();
        if (m_mode == Mode::Attach && !existing) {
            // A placeholder, so that the row has contents and with them a text pointer.
            ResultDocId = db->insertReturningIdentity(
                {QStringLiteral("INSERT INTO Doc (Descript, FileName, Format, Type, Doc) VALUES (") +
                 q(edtDescription->text()) + QLatin1Char(',') + q(fEdit->text()) + QLatin1Char(',') +
                 q(m_format) + QLatin1Char(',') + type + QLatin1Char(',') +
                 db->binaryLiteral(QByteArray(1, '\0')) + QLatin1Char(')')},
                QStringLiteral("id"));
            // The pointer is read back inside the same transaction, for the row just inserted.
            upload(pointerOf(ResultDocId));
        } else if (m_mode == Mode::Update) {
            // The lock and the comparison come before the UPDATE, so another user's change is
            // refused rather than overwritten.
            lockUnchanged();
            db->runSQL(QStringLiteral("UPDATE Doc SET Descript=") + q(edtDescription->text()) +
                       QStringLiteral(", FileName=") + q(fEdit->text()) + QStringLiteral(", Format=") +
                       q(m_format) + QStringLiteral(", Type=") + type + QStringLiteral(" WHERE id=") +
                       QString::number(m_docId));
            if (needFile) {
                QByteArray pointer = m_pointer.toByteArray();
                // A row without contents has no usable pointer. Writing empty bytes gives it one,
                // which is read back right after.
                if (m_pointer.isNull() || pointer.isEmpty()) {
                    db->runSQL(QStringLiteral("UPDATE Doc SET Doc=") + db->binaryLiteral(QByteArray()) +
                               QStringLiteral(" WHERE id=") + QString::number(m_docId));
                    pointer = pointerOf(m_docId);
                }
                upload(pointer);
            }
        }
        // The link is added on both attach paths, for a new row and for an existing one.
        if (m_mode == Mode::Attach)
            db->runSQL(QStringLiteral("Insert into DocLinks(DocId,MITypeId) Values(") +
                       QString::number(ResultDocId) + QLatin1Char(',') + QString::number(FTypeId) +
                       QLatin1Char(')'));
        connection.commit();
    } catch (const std::exception& e) {
        // Rollback failures are swallowed so that the message shown is the original error.
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const std::exception&) {
            }
        }
        // The list is closed on both paths so the next opening shows no stale rows.
        list.close();
        errorBoxWith(QStringLiteral("Ошибка при записи данных документа."), e);
        return;
    }
    list.close();
    // accept makes AttachDocument or UpdateDocument return Accepted, which is what makes the
    // caller refresh the row.
    accept();
}

void TfrSelectSourceDoc::upload(const QByteArray& pointer) {
    const qint64 size = QFileInfo(m_sourcePath).size();
    TfrProgressBar progress(this);
    progress.setObjectName(QStringLiteral("frProgressBar"));
    // The range equals the number of StepProgress calls for a file that is not empty: a
    // 1,200,000-byte file gives 3.
    progress.setRange(0, TDocumentStore::chunkCount(size));
    progress.setCaption(QStringLiteral("Загрузка файла \"") + m_sourcePath + QLatin1Char('"'));
    bool uploaded = false; // a window closed before the job ran uploaded nothing either
    // The job runs while the progress window is shown. Exceptions are caught inside it, and only
    // the flag leaves it.
    progress.setJob([&](TfrProgressBar& window) {
        try {
            TDocumentStore::uploadFile(pointer, m_sourcePath, [&window] {
                window.StepProgress();
                // processEvents lets the window repaint and handle its messages between chunks.
                QCoreApplication::processEvents();
            });
            uploaded = true;
        } catch (const std::exception&) {
            uploaded = false;
        }
    });
    TUserInteraction::instance().showModal(&progress);
    // The failure reaches write as an error raised after the window has closed, and write then
    // rolls the transaction back.
    if (!uploaded)
        throw EError(QStringLiteral("Ошибка загрузки файла."));
}

void TfrSelectSourceDoc::closeEvent(QCloseEvent* event) {
    // A close event also empties the list, as open does for a dialog left another way.
    list.close();
    QDialog::closeEvent(event);
}
