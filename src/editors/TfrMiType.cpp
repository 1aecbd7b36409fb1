/*
 * Edits a measuring-instrument type record: its short and full name, code and form type, a mark
 * that the type is not an instrument, and a binding to a device-type entry. The left side shows
 * the record and the bound entry's values in lvLink; the right side searches v_MSUL_DEVICE_TYPE
 * into FSearchResults. Linking or editing a binding opens TfrDEVICE on FDeviceType, a one-row
 * in-memory copy that BeforeSave writes to MSUL_DEVICE_TYPE, putting its DT_ID into the record.
 * pull copies the edits into the record before steps that read it, and AfterSave gives the chosen
 * form type to the type's descendants in the tree.
 */
#include "TfrMiType.h"

#include "EError.h"
#include "OrtaUtils.h"
#include "TATreeDataCollectionItem.h"
#include "TDBGrid.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TEditorButtons.h"
#include "TGridColumns.h"
#include "TLinkInfoFields.h"
#include "TTitleSort.h"
#include "TUserInteraction.h"
#include "TfrDEVICE.h"
#include "TfrDeviceInfo.h"
#include "TfrDocManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The columns of a local device type; "SELECT TOP 0" before them gives its structure, "SELECT "
// (two blanks then) its rows.
const QString deviceTypeColumns = QStringLiteral(
    " v.DT_ID, v.ENTITY_ID, v.CENTER_ID, v.DEVICE_NAME, v.DEVICE_MARK, v.TYPE_STR, v.DEV_CODE, "
    "v.ORIGINAL_CODIFF, v.CODIFF, cast(TIME_NORMA as float) TIME_NORMA, v.PERIOD, v.ORIGINAL_PERIOD, "
    "v.GOS_NO, "
    "v.METHOD, v.MARK_TYPE_ID, v.MEASURE_TYPE_CODE_ID, v.LOCAL_COMMENT, v.DEFAULT_DEPARTMENT, v.MASS, "
    "v.LOCAL_FLAG, v.GRADE_OF_ACCURACY, v.MEASUREMENT_RANGE, v.CERTIFICATION_NUMBER, "
    "v.CERTIFICATION_FINISH_DATE, v.MANUFACTURER, v.METROLOGICAL_BEHAVIOURS, v.DEPRECATED, DEPARTMENT_NAME, "
    "MEAS.MEASURE_TYPE_NAME FROM v_ADM_MSUL_DEVICE_TYPE v  left join v_MSUL_DEPARTMENT DEP on "
    "DEP.DEPARTMENT_ID=v.DEFAULT_DEPARTMENT   left join v_MSUL_MEASURE_TYPE MEAS on "
    "v.MEASURE_TYPE_CODE_ID=MEAS.MEASURE_TYPE_CODE_ID ");

// The indexes are 0 for exact match, 1 for "starts with" and 2 for "contains", as filterPart reads
// them; "contains" is the default.
QComboBox* modeList(const char* name, QWidget* owner) {
    auto* box = new QComboBox(owner);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(
        {QStringLiteral("Точное совпадение"), QStringLiteral("Начинается с"), QStringLiteral("Содержит")});
    box->setCurrentIndex(2);
    return box;
}

QLineEdit* lineEdit(const char* name, QWidget* owner) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton* button(const char* name, const QString& caption, QWidget* owner) {
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// An inactive set counts as having no rows.
bool hasRows(const TMemoryData& data) {
    return data.active() && !data.isEmpty();
}

// Children before their parent.
void collectDescendants(const TATreeDataCollectionItem& item,
                        std::vector<const TATreeDataCollectionItem*>& collected) {
    // Post-order: for A with child B, which has child C, the result is C, then B. The item itself
    // is not included.
    for (const TATreeDataCollectionItem* child : item.children()) {
        collectDescendants(*child, collected);
        collected.push_back(child);
    }
}

} // namespace

TfrMiType::TfrMiType(TfrATypes& chooser, TFormGosReestr& gosReestr, TFormCodiff& codiff, QWidget* parent)
    : TFrExtraAbstract(parent), m_chooser(chooser), m_gosReestr(gosReestr), m_codiff(codiff) {
    setObjectName(QStringLiteral("frMiType"));
    setWindowTitle(QStringLiteral("Группы и типы"));
    FFormTypes.setObjectName(QStringLiteral("FFormTypes"));
    FSearchResults.setObjectName(QStringLiteral("FSearchResults"));
    FDeviceType.setObjectName(QStringLiteral("FDeviceType"));

    auto* left = new QWidget(this);
    auto* fields = new QFormLayout;
    DBEdit1 = lineEdit("DBEdit1", left);
    DBEdit2 = lineEdit("DBEdit2", left);
    DBEdit3 = lineEdit("DBEdit3", left);
    DBLookupComboBox1 = new QComboBox(left);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    fields->addRow(QStringLiteral("Краткое имя *"), DBEdit1);
    fields->addRow(QStringLiteral("Полное имя *"), DBEdit2);
    fields->addRow(QStringLiteral("Код СИ"), DBEdit3);
    labelField(QStringLiteral("sName"), QStringLiteral("Краткое имя"));
    labelField(QStringLiteral("fName"), QStringLiteral("Полное имя"));
    labelField(QStringLiteral("Code"), QStringLiteral("Код СИ"));
    fields->addRow(QStringLiteral("Тип формы *:"), DBLookupComboBox1);
    NotSI = new QCheckBox(QStringLiteral("Не является СИ"), left);
    NotSI->setObjectName(QStringLiteral("NotSI"));
    // The caption is the number of linked documents, which CountDocuments sets.
    btnPassports = button("btnPassports", QStringLiteral("0"), left);
    btnPassports->setToolTip(QStringLiteral("Документы типа СИ(СА)"));
    auto* marks = new QHBoxLayout;
    marks->addWidget(NotSI);
    marks->addStretch();
    marks->addWidget(new QLabel(QStringLiteral("Документы:"), left));
    marks->addWidget(btnPassports);

    GroupBox2 = new QGroupBox(QStringLiteral(" Привязка к справочнику центрального ведения "), left);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    lvLink = new QTreeWidget(GroupBox2);
    lvLink->setObjectName(QStringLiteral("lvLink"));
    lvLink->setColumnCount(2);
    lvLink->setHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Значение")});
    lvLink->setRootIsDecorated(false);
    lvLink->setWordWrap(true);
    // One row per link-info field; showLink fills the value column.
    for (int i = 0; i < TLinkInfoFields::count; ++i) {
        auto* row = new QTreeWidgetItem(QStringList{TLinkInfoFields::caption(i), QString()});
        row->setToolTip(0, TLinkInfoFields::caption(i));
        lvLink->addTopLevelItem(row);
    }
    // The captions are known and short; the values are what the user reads: they get the rest.
    int captions = 0;
    for (int i = 0; i < TLinkInfoFields::count; ++i)
        captions = std::max(captions, lvLink->fontMetrics().horizontalAdvance(TLinkInfoFields::caption(i)));
    // The caption column gets the widest caption plus 16 pixels, capped at 200. Example: a widest
    // caption of 150 gives 166, and one of 260 gives 200.
    lvLink->setColumnWidth(0, std::min(captions + 16, 200));
    btnUnLink = button("btnUnLink", QStringLiteral("Снять привязку"), GroupBox2);
    btnNewDT = button("btnNewDT", QStringLiteral("Редактировать привязку"), GroupBox2);
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addStretch();
    linkButtons->addWidget(btnUnLink);
    linkButtons->addWidget(btnNewDT);
    auto* linkLayout = new QVBoxLayout(GroupBox2);
    linkLayout->addWidget(lvLink, 1);
    linkLayout->addLayout(linkButtons);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(fields);
    leftLayout->addLayout(marks);
    leftLayout->addWidget(GroupBox2, 1);

    GroupBox1 = new QGroupBox(QStringLiteral(" Поиск по справочнику центрального ведения: "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* filters = new QGridLayout;
    struct Filter {
        QComboBox* TfrMiType::*mode;
        const char* modeName;
        QLineEdit* TfrMiType::*text;
        const char* textName;
        const char* label;
    };
    const Filter filterRows[] = {
        {&TfrMiType::ComboBox1, "ComboBox1", &TfrMiType::edtFilterName, "edtFilterName",
         "Фильтр по наименованию"},
        {&TfrMiType::ComboBox2, "ComboBox2", &TfrMiType::edtFilterType, "edtFilterType", "Фильтр по типу"},
        {&TfrMiType::ComboBox4, "ComboBox4", &TfrMiType::edtFilterMark, "edtFilterMark",
         "Фильтр по модификации"},
        {&TfrMiType::cbGOS_NO, "cbGOS_NO", &TfrMiType::edtFilterGOS_NO, "edtFilterGOS_NO",
         "Фильтр по гос. номеру"}};
    int row = 0;
    // Each filter row gets a mode box and a text box, and Enter in the text starts a search.
    for (const Filter& f : filterRows) {
        this->*f.mode = modeList(f.modeName, GroupBox1);
        this->*f.text = lineEdit(f.textName, GroupBox1);
        filters->addWidget(new QLabel(QString::fromUtf8(f.label), GroupBox1), row, 0);
        filters->addWidget(this->*f.mode, row, 1);
        filters->addWidget(this->*f.text, row, 2);
        connect(this->*f.text, &QLineEdit::returnPressed, this, &TfrMiType::btnFindClick);
        ++row;
    }
    ComboBox3 = new QComboBox(GroupBox1);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    // In btnFindClick, index 1 limits the search to local entries, index 2 to central ones, and
    // index 0 adds no condition.
    ComboBox3->addItems(
        {QStringLiteral("Все"), QStringLiteral("Локальный"), QStringLiteral("Центрального ведения")});
    filters->addWidget(new QLabel(QStringLiteral("Фильтр по типу справочника"), GroupBox1), row, 0);
    filters->addWidget(ComboBox3, row, 1);
    btnFind = button("btnFind", QStringLiteral("Поиск"), GroupBox1);
    filters->addWidget(btnFind, row, 2, Qt::AlignRight);
    filters->setColumnStretch(2, 1);
    GosReestrGrid = new TDBGrid(&FSearchResults, GroupBox1);
    GosReestrGrid->setObjectName(QStringLiteral("GosReestrGrid"));
    GosReestrGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GosReestrGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // FSort supplies the column and direction for the search's ORDER BY.
    FSort = std::make_unique<TTitleSort>(*GosReestrGrid, 1, 1);
    btnLink = button("btnLink", QStringLiteral("Привязать"), GroupBox1);
    btnnfo = button("btnnfo", QString(), GroupBox1);
    btnnfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnnfo->setToolTip(QStringLiteral("Сведения о записи"));
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(btnnfo);
    searchButtons->addStretch();
    searchButtons->addWidget(btnLink);
    auto* searchLayout = new QVBoxLayout(GroupBox1);
    searchLayout->addLayout(filters);
    searchLayout->addWidget(GosReestrGrid, 1);
    searchLayout->addLayout(searchButtons);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(GroupBox1);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // The stretch shares what the window gains later; the first share is set here, so that the
    // binding's values are readable from the start.
    splitter->setSizes({540, 640});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(
        TEditorButtons::row(this, btnOk, QStringLiteral("btnOk"), btnCancel, QStringLiteral("btnCancel")));
    resize(1180, 640);

    connect(NotSI, &QCheckBox::toggled, this, &TfrMiType::NotSIClick);
    connect(btnPassports, &QPushButton::clicked, this, &TfrMiType::btnPassportsClick);
    connect(btnUnLink, &QPushButton::clicked, this, &TfrMiType::btnUnLinkClick);
    connect(btnNewDT, &QPushButton::clicked, this, &TfrMiType::btnNewDTClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrMiType::btnFindClick);
    connect(btnLink, &QPushButton::clicked, this, &TfrMiType::btnLinkClick);
    // A double-click links only while btnLink is enabled, that is while the results hold rows.
    connect(GosReestrGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && btnLink->isEnabled())
            btnLinkClick();
    });
    connect(btnnfo, &QPushButton::clicked, this, &TfrMiType::btninfoClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrMiType::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrMiType::~TfrMiType() = default;

void TfrMiType::LoadRecord(TMemoryData& record, bool firstShow) {
    FRecord = &record;
    // FTypeId keys the document count and the tree search in AfterSave.
    FTypeId = record.fieldByName(QStringLiteral("id"))->asInteger();
    CountDocuments();
    showRecord();
    // The form types are loaded again on every show; each item carries its Id as data.
    TDbUtilsClass::getInstance()->loadQuery(FFormTypes, QStringLiteral("SELECT * FROM tFormTypes"));
    DBLookupComboBox1->clear();
    for (FFormTypes.first(); !FFormTypes.eof(); FFormTypes.next())
        DBLookupComboBox1->addItem(FFormTypes.fieldByName(QStringLiteral("SName"))->asString(),
                                   FFormTypes.fieldByName(QStringLiteral("Id"))->asInteger());
    const TField* formType = record.findField(QStringLiteral("lnkFrmType"));
    // A missing lnkFrmType field looks for data 0, which usually gives index -1 and no selection.
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(formType ? formType->asInteger() : 0));
    // The binding is loaded only on the first show, so a link made in this dialog survives later
    // shows.
    if (firstShow)
        LoadBinding();
    // Every show: the mark follows the record, and a change of it acts as the user's click.
    const TField* dt = record.findField(QStringLiteral("DT_ID"));
    // Example: for a record whose DT_ID equals NOT_SI_MARKER while the box is unchecked, toggled
    // fires NotSIClick. It clears DT_ID and the link, shows the warning, then sets DT_ID back to
    // NOT_SI_MARKER. If the state does not change, no signal fires.
    NotSI->setChecked(dt && !dt->isNull() && dt->asInteger() == NOT_SI_MARKER);
    setGroupsVisible();
}

void TfrMiType::CountDocuments() {
    // Counts the DocLinks rows of this type.
    const QVariant count = TDbUtilsClass::getInstance()->scalarQuery(
        QStringLiteral("Select count(*) as Co from DocLinks WHERE MITypeId=") + QString::number(FTypeId));
    btnPassports->setText(QString::number(count.toInt()));
}

bool TfrMiType::pull() {
    // With no record being edited there is nothing to write, and that counts as success.
    if (!FRecord || !FRecord->isEditing())
        return true;
    return writeRecord([this] {
        writeText(FRecord->fieldByName(QStringLiteral("sname")), DBEdit1->text());
        writeText(FRecord->fieldByName(QStringLiteral("fname")), DBEdit2->text());
        // The code is written only when the record has the field.
        if (TField* code = FRecord->findField(QStringLiteral("code")))
            code->setText(DBEdit3->text());
    });
}

void TfrMiType::showRecord() {
    const struct {
        QLineEdit* edit;
        const char* field;
    } boxes[] = {{DBEdit1, "sname"}, {DBEdit2, "fname"}, {DBEdit3, "code"}};
    for (const auto& box : boxes) {
        const TField* field = FRecord->findField(QString::fromLatin1(box.field));
        box.edit->setText(field ? field->displayText() : QString());
        // Moves the cursor to the start, so a long name is shown from its beginning.
        box.edit->setCursorPosition(0);
    }
}

void TfrMiType::btnOkClick() {
    // A record that is not being edited, or that lacks lnkFrmType, closes without being checked.
    if (FRecord && FRecord->isEditing() && FRecord->findField(QStringLiteral("lnkFrmType"))) {
        if (!pull())
            return;
        // With no selection the key is 0.
        const int key = DBLookupComboBox1->currentIndex() < 0 ? 0 : DBLookupComboBox1->currentData().toInt();
        try {
            // If the record refuses the key, the dialog is rejected.
            FRecord->fieldByName(QStringLiteral("lnkFrmType"))->setValue(key);
        } catch (const std::exception&) {
            reject();
            return;
        }
        // The 0 has already gone into the record; the message keeps the dialog open for a choice.
        if (key == 0) {
            errorBox(QStringLiteral("Поле тип формы не может быть пустым. Выберите значение."));
            return;
        }
    }
    accept();
}

void TfrMiType::NotSIClick() {
    // Unlinking comes first in both directions: checking replaces any binding with the marker, and
    // unchecking removes the marker.
    btnUnLinkClick();
    setGroupsVisible();
    if (!NotSI->isChecked())
        return;
    warningBox(QStringLiteral(
        "Внимание! Установка данного флага для типа блокирует отправку информации в АИС \"Ирвега\" как о "
        "самом "
        "типе, так и всех связанных с ним данных (паспортах, их поверках и т.д.). Используйте данный флаг "
        "только для типов гарантировано не являющихся средствами измерений."));
    FRecord->fieldByName(QStringLiteral("DT_ID"))->setValue(NOT_SI_MARKER);
}

void TfrMiType::setGroupsVisible() {
    // Both the binding and the search are hidden for a type that is not an instrument.
    GroupBox2->setVisible(!NotSI->isChecked());
    GroupBox1->setVisible(!NotSI->isChecked());
}

void TfrMiType::btnPassportsClick() {
    // Documents are keyed by FTypeId, which CountDocuments and ShowDocuments both use, so the
    // manager is not opened while the type is being created.
    if (FRecord && FRecord->state() == TDataSetState::Insert) {
        infoBox(QStringLiteral(
            "Операции по управлению связанными документами недоступны в режиме создания типа СИ."));
        return;
    }
    {
        // The manager lives only in this block, and the count below is taken after it closes, so
        // it shows what was done in it.
        TfrDocManager manager(m_chooser, this);
        manager.ShowDocuments(FTypeId);
    }
    CountDocuments();
}

void TfrMiType::LoadBinding() {
    // Starts from a clean state: the search results are emptied and the device copy closed, so the
    // next edit loads the entry again.
    FLinkIsLocal = true;
    if (FSearchResults.active())
        FSearchResults.emptyTable();
    FDeviceType.close();
    enableSearchButtons();
    clearLink();
    const TField* dt = FRecord->findField(QStringLiteral("DT_ID"));
    if (!dt || dt->isNull())
        return;
    TMemoryData bound;
    // The DT_ID value follows the select text, and the values are read from the local view.
    TDbUtilsClass::getInstance()->loadQuery(
        bound, TLinkInfoFields::select(QStringLiteral("v_MSUL_DEVICE_TYPE_LOCAL")) + dt->asString());
    bound.first();
    showLink(bound);
}

void TfrMiType::showLink(TMemoryData& source) {
    for (int i = 0; i < TLinkInfoFields::count; ++i) {
        // Reads the current row of source.
        const QString text = TLinkInfoFields::text(source, i);
        lvLink->topLevelItem(i)->setText(1, text);
        lvLink->topLevelItem(i)->setToolTip(1, text);
    }
}

void TfrMiType::clearLink() {
    for (int i = 0; i < TLinkInfoFields::count; ++i)
        lvLink->topLevelItem(i)->setText(1, QString());
}

void TfrMiType::enableSearchButtons() {
    btnLink->setEnabled(hasRows(FSearchResults));
    btnnfo->setEnabled(hasRows(FSearchResults));
}

QString TfrMiType::filterPart(const QComboBox& mode, const QLineEdit& text, const char* column) const {
    const QString typed = text.text();
    // An empty filter gives an empty part, which btnFindClick drops.
    if (typed.isEmpty())
        return QString();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const QString c = QString::fromLatin1(column);
    // Example with "ab" typed: mode 0 gives an equality, mode 1 a LIKE condition on "ab%", and any
    // other mode a LIKE condition on "%ab%".
    switch (mode.currentIndex()) {
    case 0:
        return QStringLiteral("(") + c + QStringLiteral("=") + db->stringLiteral(typed) + QStringLiteral(")");
    case 1:
        return QStringLiteral("(") + db->likeCondition(c, db->stringLiteral(typed + QStringLiteral("%"))) +
               QStringLiteral(")");
    default:
        return QStringLiteral("(") +
               db->likeCondition(c, db->stringLiteral(QStringLiteral("%") + typed + QStringLiteral("%"))) +
               QStringLiteral(")");
    }
}

void TfrMiType::btnFindClick() {
    QStringList parts{filterPart(*ComboBox1, *edtFilterName, "DEVICE_NAME"),
                      filterPart(*ComboBox2, *edtFilterType, "TYPE_STR"),
                      filterPart(*ComboBox4, *edtFilterMark, "DEVICE_MARK"),
                      filterPart(*cbGOS_NO, *edtFilterGOS_NO, "GOS_NO")};
    if (ComboBox3->currentIndex() == 1)
        parts << QStringLiteral("(LOCAL_FLAG=1)");
    else if (ComboBox3->currentIndex() == 2)
        parts << QStringLiteral("(LOCAL_FLAG=0)");
    // With no text typed, a ComboBox3 condition alone still counts as a search condition.
    parts.removeAll(QString());
    if (parts.isEmpty()) {
        warningBox(QStringLiteral("Условия для поиска не заданы!"));
        return;
    }
    if (FSearchResults.active())
        FSearchResults.emptyTable();
    const QString sql =
        QStringLiteral(
            "Select "
            "DT_ID,DEVICE_NAME,DEVICE_MARK,TYPE_STR,ORIGINAL_CODIFF,GOS_NO,METHOD,ORIGINAL_PERIOD,CENTER_ID,"
            "DEV_CODE,GRADE_OF_ACCURACY,MEASUREMENT_RANGE,CERTIFICATION_NUMBER,CERTIFICATION_FINISH_DATE,"
            "MANUFACTURER,METROLOGICAL_BEHAVIOURS, ISNULL(  LOCAL_FLAG , 0) "
            "LOCAL_FLAG,LOCAL_COMMENT,MASS,PERIOD, "
            "DEPARTMENT_NAME,MEAS.MEASURE_TYPE_NAME  FROM v_MSUL_DEVICE_TYPE v left join v_MSUL_DEPARTMENT "
            "DEP on "
            "DEP.DEPARTMENT_ID=v.DEFAULT_DEPARTMENT  left join v_MSUL_MEASURE_TYPE MEAS on "
            "v.MEASURE_TYPE_CODE_ID=MEAS.MEASURE_TYPE_CODE_ID   WHERE (v.DELETION_ID IS NULL) AND ") +
        parts.join(QStringLiteral(" AND ")) + QStringLiteral(" Order By ") +
        QString::number(FSort->column() + 1) + (FSort->direction() < 0 ? QStringLiteral(" DESC") : QString());
    try {
        TBusyCursor busy;
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        std::unique_ptr<TDbQuery> query = db->openQuery(sql);
        // The result set is rebuilt from the query's structure on each search.
        FSearchResults.close();
        TDbUtilsClass::copyQueryStructure(FSearchResults, *query);
        // Shown as a check box.
        FSearchResults.setFieldType(FSearchResults.fieldByName(QStringLiteral("LOCAL_FLAG")),
                                    TFieldType::Boolean);
        FSearchResults.open();
        TDbUtilsClass::appendQueryRows(FSearchResults, *query);
        // Only these columns are shown in the grid.
        TGridColumns::show(*GosReestrGrid, {{"DEVICE_NAME", "Наименование"},
                                            {"DEVICE_MARK", "Модификация"},
                                            {"TYPE_STR", "Тип"},
                                            {"ORIGINAL_CODIFF", "Код"},
                                            {"GOS_NO", "Номер по Гос. Реестру"},
                                            {"METHOD", "НД по поверке"},
                                            {"PERIOD", "Межповерочный интервал"},
                                            {"LOCAL_FLAG", "Локальный"}});
        FSort->showMark();
    } catch (const std::exception& e) {
        // Whether the search succeeds or fails, the buttons follow whether rows are present.
        errorBoxWith(QStringLiteral("Ошибка при поиске!"), e);
    }
    enableSearchButtons();
}

void TfrMiType::btnLinkClick() {
    // pull runs first, so a refused edit stops the link before DT_ID changes.
    if (!hasRows(FSearchResults) || !pull())
        return;
    FRecord->fieldByName(QStringLiteral("DT_ID"))
        ->setValue(FSearchResults.fieldByName(QStringLiteral("DT_ID"))->value());
    FDeviceType.close();
    showLink(FSearchResults);
    // FLinkIsLocal decides which query btnNewDTClick uses to load the entry.
    FLinkIsLocal = FSearchResults.fieldByName(QStringLiteral("LOCAL_FLAG"))->asBoolean();
    // The device editor opens at once; if it leaves FDeviceType without rows, for example when a
    // new copy is cancelled or the entry is not found, the link is undone.
    btnNewDTClick();
    if (!hasRows(FDeviceType))
        btnUnLinkClick();
}

void TfrMiType::btnUnLinkClick() {
    // DT_ID is cleared only while the record is being edited; the displayed link is cleared in any
    // case.
    if (FRecord && FRecord->isEditing())
        FRecord->fieldByName(QStringLiteral("DT_ID"))->clear();
    clearLink();
    FLinkIsLocal = true;
    FDeviceType.close();
}

void TfrMiType::btnNewDTClick() {
    if (!pull())
        return;
    const TField* dt = FRecord->fieldByName(QStringLiteral("DT_ID"));
    // A null DT_ID counts as 0.
    const qint32 d = dt->isNull() ? 0 : dt->asInteger();
    const bool wasEmpty = !hasRows(FDeviceType);
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    try {
        // There are three cases: no binding and nothing loaded gives a new local entry; a binding
        // with nothing loaded loads that entry; a copy already loaded is edited again.
        if (d <= 0 && wasEmpty) {
            // The TOP 0 query returns only the columns, so the appended row starts empty.
            db->loadQuery(FDeviceType, db->topZero(QStringLiteral("SELECT TOP 0") + deviceTypeColumns));
            const TField* parent = FRecord->findField(QStringLiteral("parentId"));
            // The parent group's full name becomes the default device name; with no parent it
            // stays empty.
            const QString group =
                parent && !parent->isNull()
                    ? db->scalarQuery(QStringLiteral("select fname from tMitypes where id=") +
                                      parent->asString())
                          .toString()
                    : QString();
            FDeviceType.append();
            FDeviceType.fieldByName(QStringLiteral("DEVICE_NAME"))->setValue(group);
            FDeviceType.fieldByName(QStringLiteral("LOCAL_FLAG"))->setValue(true);
            FDeviceType.fieldByName(QStringLiteral("DEVICE_MARK"))
                ->setValue(FRecord->fieldByName(QStringLiteral("fname"))->value());
            // ENTITY_ID 0 with a null DT_ID makes BeforeSave insert a new entry.
            FDeviceType.fieldByName(QStringLiteral("ENTITY_ID"))->setValue(0);
        } else if (wasEmpty) {
            // The entry is read by ENTITY_ID together with the locality the link was made with.
            // When no row is found, the function returns with FDeviceType empty and skips
            // showLink.
            db->loadQuery(FDeviceType, QStringLiteral("SELECT ") + deviceTypeColumns +
                                           QStringLiteral(" Where v.ENTITY_ID=") + QString::number(d) +
                                           (FLinkIsLocal ? QStringLiteral(" AND (LOCAL_FLAG=1)")
                                                         : QStringLiteral(" AND (ISNULL(LOCAL_FLAG,0)=0)")));
            if (FDeviceType.isEmpty())
                return;
            FDeviceType.first();
            FDeviceType.edit();
            if (!FDeviceType.fieldByName(QStringLiteral("LOCAL_FLAG"))->asBoolean()) {
                // A central record is never changed: the edit becomes a new local copy of it.
                FDeviceType.fieldByName(QStringLiteral("LOCAL_FLAG"))->setValue(true);
                FDeviceType.fieldByName(QStringLiteral("CENTER_ID"))
                    ->setValue(FDeviceType.fieldByName(QStringLiteral("ENTITY_ID"))->value());
                FDeviceType.fieldByName(QStringLiteral("ENTITY_ID"))->setValue(0);
                FDeviceType.fieldByName(QStringLiteral("DT_ID"))->clear();
            }
        } else {
            FDeviceType.edit();
        }
        TfrDEVICE device(m_chooser, m_gosReestr, m_codiff, this);
        device.LoadRecord(FDeviceType, true);
        if (TUserInteraction::instance().showModal(&device) == QDialog::Accepted) {
            // An empty short or full name is filled from the device's ResultType, or from
            // ResultMark when ResultType is empty.
            for (const char* name : {"sname", "fname"}) {
                TField* field = FRecord->fieldByName(QString::fromLatin1(name));
                if (field->asString().trimmed().isEmpty())
                    field->setValue(!device.ResultType.isEmpty() ? device.ResultType : device.ResultMark);
            }
            // The post keeps the copy in memory; BeforeSave writes it to the database.
            FDeviceType.post();
            showRecord();
        } else if (wasEmpty) {
            FDeviceType.close();
        } else {
            FDeviceType.cancel();
        }
    } catch (const std::exception& e) {
        // Any error drops the copy along with its changes.
        FDeviceType.close();
        errorBoxWith(QStringLiteral("Ошибка ввода данных для справочника \"Средства измерения\"."), e);
    }
    if (hasRows(FDeviceType))
        showLink(FDeviceType);
}

void TfrMiType::btninfoClick() {
    if (!hasRows(FSearchResults))
        return;
    auto values = std::make_unique<TMemoryData>();
    // Reads the selected result's row from the central view and shows it in a TfrDeviceInfo placed
    // on the grid.
    TDbUtilsClass::getInstance()->loadQuery(
        *values, TLinkInfoFields::select(QStringLiteral("v_MSUL_DEVICE_TYPE")) +
                     FSearchResults.fieldByName(QStringLiteral("DT_ID"))->asString());
    values->first();
    new TfrDeviceInfo(*values, GosReestrGrid);
}

bool TfrMiType::BeforeSave(TATreeDataCollectionItem* /*nodeData*/) {
    // Without a copy, the device entry stays as it is and only the record is saved.
    if (!hasRows(FDeviceType))
        return true;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    QStringList list;
    // The names passed are DT_ID and the two names that come from the joined views rather than
    // from MSUL_DEVICE_TYPE.
    db->fieldAssignments(list, FDeviceType, QStringLiteral("DT_ID,DEPARTMENT_NAME,MEASURE_TYPE_NAME"), true);
    list << QStringLiteral("CREATE_DATE=GETDATE()") << QStringLiteral("CREATION_ID=1");
    const TField* dt = FDeviceType.fieldByName(QStringLiteral("DT_ID"));
    const qint32 old = dt->isNull() ? 0 : dt->asInteger();
    const QString table = QStringLiteral("MSUL_DEVICE_TYPE");
    // A new entry is inserted, and the same batch sets its ENTITY_ID to the new identity. Example:
    // a row inserted with DT_ID 57 also gets ENTITY_ID 57, and 57 goes into the record.
    if (old <= 0) {
        QStringList entity{QStringLiteral("ENTITY_ID=SCOPE_IDENTITY()")};
        const int id = db->insertReturningIdentity(
            {db->buildWriteSQL(list, QString(), table, QString(), QString(), true),
             db->buildWriteSQL(entity, QString(), table, QStringLiteral("DT_ID"),
                               QStringLiteral("SCOPE_IDENTITY()"), false)},
            QStringLiteral("DT_ID"));
        FRecord->fieldByName(QStringLiteral("DT_ID"))->setValue(id);
        return true;
    }
    // The version edited must still be the current one: another workstation may have written a
    // newer one meanwhile, which this save would otherwise leave beside ours.
    std::unique_ptr<TDbQuery> current = db->openQuery(db->lockingSelect(
        QStringLiteral("DELETION_ID"), table, QStringLiteral("DT_ID=") + QString::number(old)));
    // The EError propagates out of BeforeSave, so the save does not go on.
    if (current->eof() || !current->value(QStringLiteral("DELETION_ID")).isNull())
        throw EError(QStringLiteral("Запись справочника \"Средства измерения\" изменена или удалена другим "
                                    "пользователем. Отмените изменения и откройте тип СИ заново."));
    // A change is stored as a new row, and the old row is then marked deleted with a date.
    db->runSQL(db->buildWriteSQL(list, QString(), table, QString(), QString(), true));
    QStringList deletion{QStringLiteral("DELETE_DATE=GETDATE()"), QStringLiteral("DELETION_ID=1")};
    db->runSQL(
        db->buildWriteSQL(deletion, QString(), table, QStringLiteral("DT_ID"), QString::number(old), false));
    return true;
}

bool TfrMiType::AfterSave(TATreeDataCollectionItem* nodeData) {
    // A new type has an id only once it is stored, so FTypeId is read again here.
    if (FTypeId < 1)
        FTypeId = FRecord->fieldByName(QStringLiteral("id"))->asInteger();
    // Without a tree node there is nothing to update, and the save reports failure.
    if (!nodeData)
        return false;
    // Messages from an earlier save are cleared.
    if (FMessages)
        FMessages->clear();
    const TATreeDataCollectionItem* item = nodeData;
    // nodeData is either the type itself or its parent, and the type is looked for among the
    // direct children. When it is not found, no descendant is updated and the result is true.
    if (item->id() != FTypeId) {
        item = nullptr;
        for (const TATreeDataCollectionItem* child : nodeData->children()) {
            if (child->id() == FTypeId) {
                item = child;
                break;
            }
        }
    }
    std::vector<const TATreeDataCollectionItem*> descendants;
    if (item)
        collectDescendants(*item, descendants);
    const QString formType = QString::number(FRecord->fieldByName(QStringLiteral("lnkFrmType"))->asInteger());
    bool result = true;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TBusyCursor busy;
    auto update = [&](const TATreeDataCollectionItem* d) {
        return QStringLiteral("UPDATE tMITypes SET lnkFrmType=") + formType + QStringLiteral(" WHERE Id=") +
               QString::number(d->id());
    };
    // A hundred UPDATEs a round trip; a batch that fails is sent again one by one, so that each
    // descendant that cannot take the form type is named, as when every UPDATE went alone.
    constexpr std::size_t perTrip = 100;
    // Example: 250 descendants are sent as batches of 100, 100 and 50.
    for (std::size_t first = 0; first < descendants.size(); first += perTrip) {
        const std::size_t last = std::min(descendants.size(), first + perTrip);
        QStringList batch;
        for (std::size_t i = first; i < last; ++i)
            batch << update(descendants[i]) + db->statementEnd();
        try {
            db->runSQL(batch);
            continue;
        } catch (const std::exception&) {
        }
        // After a failed batch, each UPDATE runs alone; every one that fails adds its node caption
        // and error message and makes the result false, and the loop goes on with the rest.
        for (std::size_t i = first; i < last; ++i) {
            try {
                db->runSQL(update(descendants[i]));
            } catch (const std::exception& e) {
                if (!FMessages)
                    FMessages = std::make_unique<QStringList>();
                *FMessages << QStringLiteral("Ошибка при изменении типа формы для ") +
                                  descendants[i]->caption() + QStringLiteral(" :")
                           << errorMessage(e);
                result = false;
            }
        }
    }
    return result;
}
