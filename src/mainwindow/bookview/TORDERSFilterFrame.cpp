/*
 * Builds the three-choice filter of the calibration orders, always leaving out deleted orders. The
 * starting choice is All.
 */
#include "TORDERSFilterFrame.h"

TORDERSFilterFrame::TORDERSFilterFrame(QWidget* parent)
    : TListFilterFrame(
          QStringLiteral("Фильтрация списка заявок"),
          {QStringLiteral("Активные заявки"), QStringLiteral("Закрытые заявки"), QStringLiteral("Все")}, All,
          parent) {
    setObjectName(QStringLiteral("ORDERSFilterFrame"));
}

// Example: Active gives "( DELETE_DATE IS NULL ) AND  (CLOSE_DATE IS NULL) ". All, or -1 when
// nothing is checked, gives the first part alone.
QString TORDERSFilterFrame::condition(int option) const {
    QString text = QStringLiteral("( DELETE_DATE IS NULL )");
    if (option == Active)
        text += QStringLiteral(" AND ") + QStringLiteral(" (CLOSE_DATE IS NULL) ");
    else if (option == Closed)
        text += QStringLiteral(" AND ") + QStringLiteral(" (CLOSE_DATE IS NOT NULL) ");
    return text;
}
