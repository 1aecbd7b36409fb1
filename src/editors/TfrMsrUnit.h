#pragma once

#include "TLinkListEditor.h"

// "Единицы измерения": a unit and the measured parameters it belongs to.
class TfrMsrUnit : public TLinkListEditor {
    Q_OBJECT

public:
    explicit TfrMsrUnit(QWidget* parent = nullptr);

    QLineEdit* DBEdit2; // fName, required
    QLineEdit* DBEdit3; // Code, the OKEI code

protected:
    void loadChoices() override;
    // The unit's full name and OKEI code besides its symbol: a new unit needs its name, and both
    // could not be changed anywhere else.
    void loadOwnFields(TMemoryData& record) override;
    bool saveOwnFields(TMemoryData& record) override;
};
