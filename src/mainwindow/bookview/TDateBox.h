#pragma once

#include <QLineEdit>

class QCalendarWidget;

// A date typed as digits into "__.__.____" (01012025 is 01.01.2025), or chosen in a calendar that
// drops down from the box's button.
class TDateBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TDateBox(QWidget* parent = nullptr);

    // What was typed, or empty when nothing was: the mask's dots alone are no date.
    QString dateText() const;
    // Drops the calendar down under the box, on the box's date (today when it has none).
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar = nullptr;
};
