/*
 * Builds the three-choice filter of the device-type list. Its condition always keeps LOCAL_FLAG=1
 * and may add a test on CENTER_ID. The starting choice is All.
 */
#include "TDEVICEFilterFrame.h"

TDEVICEFilterFrame::TDEVICEFilterFrame(QWidget* parent)
    : TListFilterFrame(QStringLiteral("Фильтрация списка СИ"),
                       {QStringLiteral("локальные на основе центр. справочника"), QStringLiteral("прочие"),
                        QStringLiteral("все")},
                       All, parent) {
    setObjectName(QStringLiteral("DEVICEFilterFrame"));
}

// Example: LocalFromCentral gives "( LOCAL_FLAG=1 ) AND  (CENTER_ID IS NOT NULL) ". All, or -1
// when nothing is checked, gives "( LOCAL_FLAG=1 )" alone.
QString TDEVICEFilterFrame::condition(int option) const {
    QString text = QStringLiteral("( LOCAL_FLAG=1 )");
    if (option == LocalFromCentral)
        text += QStringLiteral(" AND ") + QStringLiteral(" (CENTER_ID IS NOT NULL) ");
    else if (option == Other)
        text += QStringLiteral(" AND ") + QStringLiteral(" (CENTER_ID IS NULL) ");
    return text;
}
