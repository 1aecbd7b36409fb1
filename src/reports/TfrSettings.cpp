/*
 * Edits the single row of the Settings table. load reads the row into Settings, a map keyed by
 * lower-case column names, keeps a copy as m_original and fills the controls. Check boxes and
 * radio buttons write '+' or '-' into the map as they toggle, while the spin boxes are copied in
 * only on Apply. post then updates just the columns that differ, guarded by their old values, so a
 * row changed elsewhere is not overwritten. The types book used for the type field is lent to the
 * shared node chooser only while the window is open.
 */
#include "TfrSettings.h"

#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TATreeDataCollectionItem.h"
#include "TButtonRow.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TUser.h"
#include "TUserInteraction.h"
#include "TfrATypes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString Plus = QStringLiteral("+");
const QString Minus = QStringLiteral("-");

// Builds a captioned group holding two radio buttons in a row and hands them back through the
// references; since they share one box, they are exclusive.
QGroupBox* choice(QWidget* parent, const QString& caption, QRadioButton*& first, const QString& firstText,
                  QRadioButton*& second, const QString& secondText) {
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QHBoxLayout(box);
    first = new QRadioButton(firstText, box);
    second = new QRadioButton(secondText, box);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    return box;
}

QString text(const QVariant& value) {
    // Invalid and null values both read as an empty string, so a NULL column never matches '+' or
    // parses as a number.
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

} // namespace

TfrSettings::TfrSettings(TfrATypes& typeChooser, QWidget* parent)
    : QDialog(parent), m_typeChooser(typeChooser) {
    setObjectName(QStringLiteral("frSettings"));
    setWindowTitle(QStringLiteral("Настройки"));
    auto* layout = new QVBoxLayout(this);
    auto* defaults =
        new QGroupBox(QStringLiteral(" Значения по умолчанию при создании нового паспорта СИ "), this);
    auto* defaultsLayout = new QHBoxLayout(defaults);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Новая техника"), defaults);
    DBCheckBox2 = new QCheckBox(QStringLiteral("Беспозиционный"), defaults);
    defaultsLayout->addWidget(DBCheckBox1);
    defaultsLayout->addWidget(DBCheckBox2);
    defaultsLayout->addStretch();
    layout->addWidget(defaults);
    layout->addWidget(choice(this, QStringLiteral("  Полуавтоматическое движение СИ по позициям  "),
                             AutoMoveOn, QStringLiteral("включено"), AutoMoveOff,
                             QStringLiteral("выключено")));
    layout->addWidget(new QLabel(QStringLiteral("Тип СИ для дифманометров"), this));
    auto* typeRow = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    bbtSubDivs = new QPushButton(QStringLiteral("..."), this);
    bbtSubDivs->setObjectName(QStringLiteral("bbtSubDivs"));
    typeRow->addWidget(Edit1, 1);
    typeRow->addWidget(bbtSubDivs);
    layout->addLayout(typeRow);
    layout->addWidget(choice(this, QStringLiteral(" Перенос периода МО из позиции в СИ "), MoveIntervalCopy,
                             QStringLiteral("просто перенос"), MoveIntervalMinimum,
                             QStringLiteral("выбор минимального")));
    DBCheckBox3 = new QCheckBox(QStringLiteral("Предлагать создавать паспорт на позицию"), this);
    layout->addWidget(DBCheckBox3);
    auto* numbers = new QFormLayout;
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The bound keeps the stored value, minutes times 60000, within int: 35791 × 60000 =
    // 2,147,460,000, just under 2,147,483,647.
    SpinEdit1->setRange(0, 35791);
    SpinEdit2 = new QSpinBox(this);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setRange(0, 2147483647);
    SpinEdit3 = new QSpinBox(this);
    SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
    SpinEdit3->setRange(0, 2147483647);
    numbers->addRow(QStringLiteral("Интервал обновления справочников (мин.)"), SpinEdit1);
    numbers->addRow(QStringLiteral("Уровней типов СИ перед наименованием в годовом графике"), SpinEdit2);
    numbers->addRow(QStringLiteral("Уровней подразделений в годовом графике"), SpinEdit3);
    layout->addLayout(numbers);
    lbReadOnly = new QLabel(
        QStringLiteral("У вас нет права изменять настройки: они открыты только для просмотра."), this);
    lbReadOnly->setObjectName(QStringLiteral("lbReadOnly"));
    lbReadOnly->setWordWrap(true);
    lbReadOnly->hide();
    layout->addWidget(lbReadOnly);
    const TButtonRow buttons(layout, this, "BitBtn1", QStringLiteral("Применить"), "CanselBtn",
                             QStringLiteral("Отменить"));
    BitBtn1 = buttons.confirm;
    CanselBtn = buttons.cancel;
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(DBCheckBox1, &QCheckBox::toggled, this, [this](bool on) { setFlag("newtech", on); });
    connect(DBCheckBox2, &QCheckBox::toggled, this, [this](bool on) { setFlag("nopos", on); });
    // Only the first button of each radio pair is connected: checking either button toggles it, so
    // one signal records the pair's state.
    connect(AutoMoveOn, &QRadioButton::toggled, this, [this](bool on) { setFlag("automovesi", on); });
    connect(MoveIntervalCopy, &QRadioButton::toggled, this, [this](bool on) { setFlag("moveinterval", on); });
    connect(DBCheckBox3, &QCheckBox::toggled, this, [this](bool on) { setFlag("createpos", on); });
    connect(bbtSubDivs, &QPushButton::clicked, this, &TfrSettings::bbtSubDivsClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrSettings::BitBtn1Click);
    connect(CanselBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfrSettings::~TfrSettings() = default;

int TfrSettings::Execute() {
    load();
    const int result = TUserInteraction::instance().showModal(this);
    // The chooser holds a pointer to m_types; it is taken back before m_types is freed.
    m_typeChooser.SetCollection(nullptr);
    m_types.reset();
    return result;
}

void TfrSettings::load() {
    TBusyCursor busy;
    m_types = std::make_unique<TATreeDataCollection>();
    // Loaded anew on every opening, so the chooser and the type name reflect the current book.
    m_types->loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\tMITypes.xml"), true);
    m_typeChooser.SetCollection(m_types.get());
    m_typeChooser.setWindowTitle(QStringLiteral("Типы СИ"));
    Settings.clear();
    m_original.clear();
    m_unreadReason.clear();
    Edit1->clear();
    try {
        std::unique_ptr<TDbQuery> row =
            TDbUtilsClass::getInstance()->openQuery(QStringLiteral("select * from Settings"));
        // An empty table leaves the reason set, and post will refuse to write.
        if (row->eof())
            m_unreadReason = QStringLiteral("В таблице Settings нет строки настроек.");
        // Only the current, first row is read, and every column goes in under its lower-case name.
        for (int i = 0; !row->eof() && i < row->fieldCount(); ++i)
            Settings.insert(row->field(i).name.toLower(), row->value(i));
        // m_original is the baseline that post compares with and puts in its where clause.
        m_original = Settings;
        bool isNumber = false;
        // The type name is shown only when difmanomid holds a number naming an item of the types
        // book; otherwise the field stays empty.
        const qint32 typeId = text(Settings.value("difmanomid")).toInt(&isNumber);
        if (isNumber) {
            if (const TATreeDataCollectionItem* type = m_types->itemById(typeId))
                Edit1->setText(type->fieldValue(QStringLiteral("sname")).toString());
        }
    } catch (const std::exception& e) {
        // The window shows what it could read; it saves nothing it did not read.
        m_unreadReason = errorMessage(e);
    }
    showRow();
    // The window is read-only only when a current user exists and lacks UPDATE on Settings; with
    // no current user it stays editable.
    showReadOnly(TUser::current() &&
                 !TUser::current()->HasTablePermission(QStringLiteral("Settings"), QStringLiteral("UPDATE")));
}

void TfrSettings::showReadOnly(bool readOnly) {
    for (QWidget* box :
         std::initializer_list<QWidget*>{DBCheckBox1, DBCheckBox2, AutoMoveOn, AutoMoveOff, bbtSubDivs,
                                         MoveIntervalCopy, MoveIntervalMinimum, DBCheckBox3, BitBtn1})
        box->setEnabled(!readOnly);
    // Spin boxes become read-only rather than disabled, so their values stay legible.
    for (QSpinBox* number : {SpinEdit1, SpinEdit2, SpinEdit3})
        number->setReadOnly(readOnly);
    lbReadOnly->setVisible(readOnly);
    CanselBtn->setText(readOnly ? QStringLiteral("Закрыть") : QStringLiteral("Отменить"));
}

void TfrSettings::showRow() {
    // m_showing makes setFlag ignore the toggles that setChecked fires below; without it, just
    // showing the row could write flags into Settings, and a NULL column shown as off could be
    // saved as '-'.
    m_showing = true;
    const auto flag = [this](const char* column) {
        return text(Settings.value(column)) == Plus;
    };
    DBCheckBox1->setChecked(flag("newtech"));
    DBCheckBox2->setChecked(flag("nopos"));
    (flag("automovesi") ? AutoMoveOn : AutoMoveOff)->setChecked(true);
    (flag("moveinterval") ? MoveIntervalCopy : MoveIntervalMinimum)->setChecked(true);
    DBCheckBox3->setChecked(flag("createpos"));
    // refinterval is stored in milliseconds and shown in whole minutes: 300000 shows as 5.
    SpinEdit1->setValue(Settings.value("refinterval").toInt() / 60000);
    SpinEdit2->setValue(Settings.value("vrfyearmitypelevel").toInt());
    SpinEdit3->setValue(Settings.value("vrfyearsubdivlevel").toInt());
    m_showing = false;
}

void TfrSettings::setFlag(const char* column, bool on) {
    if (!m_showing)
        Settings.insert(QString::fromLatin1(column), on ? Plus : Minus);
}

void TfrSettings::bbtSubDivsClick() {
    bool isNumber = false;
    const qint32 current = text(Settings.value("difmanomid")).toInt(&isNumber);
    // Opens the shared chooser at the top, with the stored type selected, or with nothing selected
    // when the value is not a number; cancelling changes nothing.
    if (m_typeChooser.Execute(-1, isNumber ? current : -1, true, true) != QDialog::Accepted)
        return;
    // The id is stored as text, like a value read from the table, and the shown name follows it;
    // an id missing from the book blanks the field.
    Settings.insert(QStringLiteral("difmanomid"), QString::number(m_typeChooser.SelectedId));
    const TATreeDataCollectionItem* type = m_types ? m_types->itemById(m_typeChooser.SelectedId) : nullptr;
    Edit1->setText(type ? type->fieldValue(QStringLiteral("sname")).toString() : QString());
}

void TfrSettings::BitBtn1Click() {
    // Spin values go in as int, so post writes them unquoted; minutes become milliseconds, so 5
    // becomes 300000.
    Settings.insert(QStringLiteral("refinterval"), SpinEdit1->value() * 60000);
    Settings.insert(QStringLiteral("vrfyearmitypelevel"), SpinEdit2->value());
    Settings.insert(QStringLiteral("vrfyearsubdivlevel"), SpinEdit3->value());
    try {
        post();
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка сохранения настроек."), e);
        return;
    }
    accept();
}

void TfrSettings::post() {
    // A row that was not read is never written, since there is no baseline to compare with.
    if (!m_unreadReason.isEmpty())
        throw EOrtaException(
            QStringLiteral("Настройки не были прочитаны из базы данных; откройте окно снова.\n\n") +
            m_unreadReason);
    QStringList assignments;
    QStringList unchanged;
    for (auto it = Settings.cbegin(); it != Settings.cend(); ++it) {
        const QVariant before = m_original.value(it.key());
        // Skips unchanged columns; the null check also tells NULL apart from a value that QVariant
        // equality alone might match.
        if (before == it.value() && before.isNull() == it.value().isNull())
            continue;
        // Int values go in bare and anything else as a string literal; for example, newtech
        // changed from '-' to '+' becomes an assignment of the quoted '+', guarded by newtech
        // equal to the quoted '-'.
        const QString value = it.value().typeId() == QMetaType::Int
                                  ? it.value().toString()
                                  : TDbUtilsClass::stringLiteral(it.value().toString());
        assignments << it.key() + QLatin1Char('=') + value;
        // Another workstation may have saved the same option meanwhile: its value is not overwritten.
        unchanged << (before.isNull() || !before.isValid()
                          ? it.key() + QStringLiteral(" IS NULL")
                          : it.key() + QLatin1Char('=') +
                                (before.typeId() == QMetaType::QString
                                     ? TDbUtilsClass::stringLiteral(before.toString())
                                     : before.toString()));
    }
    // When nothing changed, no statement is sent and the dialog can close.
    if (assignments.isEmpty())
        return;
    const qint64 changed = TDbUtilsClass::getInstance()->runSQL(
        QStringLiteral("update Settings set ") + assignments.join(QStringLiteral(", ")) +
        QStringLiteral(" where ") + unchanged.join(" and "));
    // Zero rows means some guarded column no longer holds its old value, or the row is gone, so
    // nothing was written.
    if (changed == 0)
        throw EOrtaException(
            QStringLiteral("Настройки изменены другим пользователем; откройте окно снова, чтобы "
                           "увидеть их."));
    // The new values become the baseline, so a further post compares with what was just written.
    m_original = Settings;
}
